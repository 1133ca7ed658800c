#pragma once

class QScrollBar;
class QWidget;

// A horizontal slider of a dialog, as a scroll bar that Tab and a click give the keyboard focus to,
// and that shows the focus around its thumb. Left and Up lower it by the small step, Right and Down
// raise it; Page Up and Page Down do the same by the large step; Home and End go to its ends. Enter
// is left to the dialog, so it presses the default button. A slider without tracking reports a drag of its thumb
// once, when the thumb is let go.
QScrollBar *newSlider(QWidget *parent, int minimum, int maximum, int value, int widthTwips, bool tracking);
