/*
 * Makes the dialogs' horizontal sliders from a QScrollBar subclass. The subclass takes focus from
 * Tab and from clicks, maps the Left and Right keys to the direction they point, and paints a
 * focus frame on the thumb. newSlider creates one and sets its range, steps, starting value,
 * tracking and minimum width.
 */
#include "dialogs/slider.h"

#include "platform/units.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>
#include <QStylePainter>

namespace {

class DialogSlider : public QScrollBar
{
public:
    explicit DialogSlider(QWidget *parent) : QScrollBar(Qt::Horizontal, parent) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // A scroll bar inverts its controls so that Page Down moves a vertical bar down; on a
        // horizontal one that would make Right move the thumb to the left.
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
            // In right-to-left layouts the two keys swap, so there Right lowers the value.
            const bool right = (event->key() == Qt::Key_Right) != isRightToLeft();
            triggerAction(right ? SliderSingleStepAdd : SliderSingleStepSub);
            event->accept();
            return;
        }
        QScrollBar::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent *event) override
    {
        QScrollBar::paintEvent(event);
        if (!hasFocus())
            return;
        QStyleOptionSlider bar;
        initStyleOption(&bar);
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame is the thumb's rectangle inset by one pixel on each side, drawn over the
        // normal painting.
        focus.rect = style()
                         ->subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider, this)
                         .adjusted(1, 1, -1, -1);
        QStylePainter painter(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
};

} // namespace

QScrollBar *newSlider(QWidget *parent, int minimum, int maximum, int value, int widthTwips, bool tracking)
{
    auto *slider = new DialogSlider(parent);
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    // The arrow keys move one position, and the page keys move ten.
    slider->setPageStep(10);
    slider->setValue(value);
    slider->setTracking(tracking);
    slider->setMinimumWidth(twips(parent, widthTwips));
    return slider;
}
