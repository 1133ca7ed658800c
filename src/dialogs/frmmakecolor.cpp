/*
 * Builds the colour-making dialog: three rows of caption, text box and slider for red, green and
 * blue, a swatch beside them, and the enabled and live-preview check boxes. Text and slider follow
 * each other both ways, and each change ends in MakeColor, which repaints the swatch and, when the
 * preview box is checked and the caller gave showChanged, sends the colour into the slot of
 * SelectedObj that ColorType names. The record is changed in this dialog only through that
 * callback.
 */
#include "dialogs/frmmakecolor.h"

#include "dialogs/dialogsupport.h"
#include "dialogs/numbers.h"
#include "dialogs/slider.h"
#include "platform/units.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace {

// Unreadable text counts as 0; the value is scaled to 255, rounded half to even and clamped, so
// 0.5 gives 127.5, rounded to 128, and 1.7 gives 255.
int component(const QString &text)
{
    const double value = readNumber(text).value_or(0);
    return int(std::clamp(roundHalfEven(value * 255), 0.0, 255.0));
}

} // namespace

frmMakeColor::frmMakeColor(LivePreview preview, QWidget *parent) : QDialog(parent), m_preview(std::move(preview))
{
    makeFixedDialog(this);
    setWindowTitle(tr("色の作成"));
    auto *grid = new QGridLayout(this);
    const int gap = twips(this, 120);
    grid->setContentsMargins(gap, gap, gap, gap);
    grid->setHorizontalSpacing(gap);

    // addRow hands the new box and slider back through its reference parameters, filling the
    // member pointers before they are named and linked below.
    const auto addRow = [&](int row, const QString &caption, QLineEdit *&box, QScrollBar *&slider) {
        auto *label = new QLabel(caption, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumSize(twips(this, 615), twips(this, 255));
        box = new QLineEdit(QStringLiteral("0.5"), this);
        box->setFixedWidth(twips(this, 975));
        label->setBuddy(box);
        slider = newSlider(this, 0, 200, 100, 3615, true); // the swatch follows a drag
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(slider, row, 2, 1, 2);
    };
    addRow(0, tr("赤(&R)："), txtRed, hscRed);
    addRow(1, tr("緑(&G)："), txtGreen, hscGreen);
    addRow(2, tr("青(&B)："), txtBlue, hscBlue);

    picMakedColor = new QFrame(this);
    picMakedColor->setFrameShape(QFrame::Box);
    picMakedColor->setFixedSize(twips(this, 975), twips(this, 975));
    picMakedColor->setAutoFillBackground(true);
    grid->addWidget(picMakedColor, 0, 4, 3, 1);

    chkEnabled = new QCheckBox(tr("有効(&E)"), this);
    chkRealTimePreview = new QCheckBox(tr("リアルタイムプレビュー(&R)"), this);
    addOkCancel(this, cmdOK, cmdCancel, Canceled, 1455);
    grid->addWidget(chkEnabled, 3, 0, 1, 2);
    grid->addWidget(chkRealTimePreview, 3, 2);
    grid->addWidget(cmdCancel, 3, 3);
    grid->addWidget(cmdOK, 3, 4);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    nameControls({{txtRed, "txtRed"},
                  {txtGreen, "txtGreen"},
                  {txtBlue, "txtBlue"},
                  {hscRed, "hscRed"},
                  {hscGreen, "hscGreen"},
                  {hscBlue, "hscBlue"},
                  {picMakedColor, "picMakedColor"},
                  {chkEnabled, "chkEnabled"},
                  {chkRealTimePreview, "chkRealTimePreview"}});
    chainTabOrder(
        {txtRed, txtGreen, txtBlue, hscRed, hscGreen, hscBlue, cmdOK, cmdCancel, chkEnabled, chkRealTimePreview});
    selectTextOnEntry(this, {txtRed, txtGreen, txtBlue});

    // Each pair is linked both ways: the slider rewrites its box, and an edit moves its slider;
    // m_sliderWriting keeps the two handlers from running each other in a loop.
    for (auto [box, slider] : {std::pair{txtRed, hscRed}, {txtGreen, hscGreen}, {txtBlue, hscBlue}}) {
        connect(slider, &QScrollBar::valueChanged, this, [this, box](int value) { sliderToText(box, value); });
        connect(box, &QLineEdit::textChanged, this, [this, box, slider] { textToSlider(box, slider); });
    }
    connect(chkRealTimePreview, &QCheckBox::clicked, this, &frmMakeColor::chkRealTimePreview_Click);

    // Load.
    const bool visible = m_preview.isVisible && m_preview.isVisible();
    chkRealTimePreview->setEnabled(visible);
    if (visible) {
        chkRealTimePreview->setChecked(true);
        chkRealTimePreview_Click();
    }
    // The dialog starts canceled until OK clears the flag; MakeColor then paints the swatch for
    // the starting values of 0.5.
    Canceled = kTrue;
    MakeColor();
}

void frmMakeColor::sliderToText(QLineEdit *box, int value)
{
    // The flag brackets setText so that textToSlider, run by textChanged during it, leaves the
    // slider alone; the swatch is then redrawn once here.
    m_sliderWriting = true;
    box->setText(stepText(value));
    m_sliderWriting = false;
    MakeColor();
}

void frmMakeColor::textToSlider(QLineEdit *box, QScrollBar *slider)
{
    // An emptied box is refilled with 0; that setText fires textChanged again, and the second pass
    // moves the slider.
    if (box->text().isEmpty()) {
        box->setText(QStringLiteral("0"));
        return;
    }
    // Text that stepPosition cannot place leaves the slider where it is.
    const std::optional<int> position = stepPosition(box->text());
    // While the slider writes this very text, it redraws the swatch itself afterwards.
    if (!position || m_sliderWriting)
        return;
    // A slider already at the position emits no valueChanged, so the swatch must be redrawn here.
    if (*position == slider->value())
        MakeColor();
    else
        slider->setValue(*position); // its change handler rewrites the text and the swatch
}

QColor frmMakeColor::swatchColor() const
{
    return QColor(component(txtRed->text()), component(txtGreen->text()), component(txtBlue->text()));
}

void frmMakeColor::MakeColor()
{
    QPalette palette = picMakedColor->palette();
    palette.setColor(QPalette::Window, swatchColor());
    picMakedColor->setPalette(palette);
    chkRealTimePreview_Click();
}

void frmMakeColor::chkRealTimePreview_Click()
{
    if (!chkRealTimePreview->isChecked() || !m_preview.showChanged)
        return;
    // Slots 1 to 3 take the boxes' texts as they stand, not the rounded swatch values, with the
    // enabled box as the colour's flag; any other ColorType still calls showChanged, with a change
    // that does nothing.
    if (ColorType >= 1 && ColorType <= 3) {
        const Vector3Setting color{SettingValue(txtRed->text()), SettingValue(txtGreen->text()),
                                   SettingValue(txtBlue->text()), chkEnabled->isChecked() ? kTrue : kFalse};
        const int slot = ColorType;
        // The lambda holds color by reference, so showChanged must use it before it returns.
        m_preview.showChanged(SelectedObj, [&color, slot](GeometryRecord &record) {
            (slot == 1 ? record.Color1 : slot == 2 ? record.Color2 : record.Color3) = color;
        });
    } else {
        m_preview.showChanged(SelectedObj, [](GeometryRecord &) {});
    }
    // The dialog is activated again after each preview call; since the opening mark is already
    // cleared, TextEntry leaves the boxes' selections as they were.
    activateWindow();
}
