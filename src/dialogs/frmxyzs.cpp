/*
 * Builds the rotation dialog and keeps its four boxes and sliders in step. addRow makes each row:
 * a caption and a box on an even grid row, the slider under the box, and two links between them. A
 * slider change writes value ÷ 100 into the box and asks for a preview. Enter in a box, or the box
 * losing focus, sends it through TextToSlider. While a box has focus, the event filter takes the
 * default role away from OK. Previews go through the LivePreview passed in, using SelectedObj and
 * the four texts.
 */
#include "dialogs/frmxyzs.h"

#include "dialogs/axespicture.h"
#include "dialogs/dialogsupport.h"
#include "dialogs/numbers.h"
#include "dialogs/slider.h"
#include "platform/units.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

frmXYZS::frmXYZS(LivePreview preview, QWidget *parent) : QDialog(parent), m_preview(std::move(preview))
{
    makeFixedDialog(this);
    setWindowTitle(tr("回転方向・倍率の入力"));
    Picture1 = new QLabel(this);
    Picture1->setPixmap(axesPicture(true));

    auto *grid = new QGridLayout(this);
    const int gap = twips(this, 120);
    grid->setContentsMargins(gap, gap, gap, gap);
    grid->setHorizontalSpacing(gap);
    grid->addWidget(Picture1, 0, 0, 6, 1, Qt::AlignTop);

    // box and slider are reference parameters, so the new widgets land straight in the member
    // fields; grid is captured by reference.
    const auto addRow = [&](int row, const QString &caption, QLineEdit *&box, QScrollBar *&slider, int minimum,
                            int maximum) {
        auto *label = new QLabel(caption, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumSize(twips(this, 975), twips(this, 255));
        box = new QLineEdit(QStringLiteral("0"), this);
        box->setFixedWidth(twips(this, 1215));
        label->setBuddy(box);
        // The sliders report a drag once, when the thumb is let go.
        slider = newSlider(this, minimum, maximum, 0, 2175, false);
        grid->addWidget(label, row * 2, 1);
        grid->addWidget(box, row * 2, 2);
        grid->addWidget(slider, row * 2 + 1, 2);
        box->installEventFilter(this);
        connect(box, &QLineEdit::returnPressed, this, [this, box] { TextToSlider(box); });
        // Slider position 157 on the angle row writes "1.57". The preview reads all four boxes, so
        // the box is written before it is called.
        connect(slider, &QScrollBar::valueChanged, this, [this, box](int value) {
            box->setText(numberText(value / 100.0));
            chkRealTimePreview_Click();
        });
    };
    addRow(0, tr("X(&X)："), txtX, hscX, 0, 100);
    addRow(1, tr("Y(&Y)："), txtY, hscY, 0, 100);
    addRow(2, tr("Z(&Z)："), txtZ, hscZ, 0, 100);
    // Positions -314 to 314, at a hundredth each, give the angle from -3.14 to 3.14.
    addRow(3, tr("回転率(&S)："), txtS, hscS, -314, 314);

    chkEnabled = new QCheckBox(tr("有効(&E)"), this);
    chkRealTimePreview = new QCheckBox(tr("リアルタイムプレビュー(&R)"), this);
    addOkCancel(this, cmdOK, cmdCancel, Calceled, 2175);
    nameControls({{Picture1, "Picture1"},
                  {txtX, "txtX"},
                  {txtY, "txtY"},
                  {txtZ, "txtZ"},
                  {txtS, "txtS"},
                  {hscX, "hscX"},
                  {hscY, "hscY"},
                  {hscZ, "hscZ"},
                  {hscS, "hscS"},
                  {chkEnabled, "chkEnabled"},
                  {chkRealTimePreview, "chkRealTimePreview"}});
    chainTabOrder({txtX, hscX, txtY, hscY, txtZ, hscZ, txtS, hscS, chkEnabled, chkRealTimePreview, cmdCancel, cmdOK});
    selectTextOnEntry(this, {txtX, txtY, txtZ, txtS});
    grid->addWidget(chkEnabled, 8, 0);
    grid->addWidget(chkRealTimePreview, 9, 0);
    grid->addWidget(cmdCancel, 10, 0, Qt::AlignRight);
    grid->addWidget(cmdOK, 10, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Load: the real-time preview is offered while the preview window is visible; ticking it here
    // shows nothing yet.
    const bool visible = m_preview.isVisible && m_preview.isVisible();
    chkRealTimePreview->setEnabled(visible);
    chkRealTimePreview->setChecked(visible);
    // Only a user click calls the handler. Unticking calls it too, and it then returns at once.
    connect(chkRealTimePreview, &QCheckBox::clicked, this, &frmXYZS::chkRealTimePreview_Click);
}

QScrollBar *frmXYZS::sliderOf(QLineEdit *box) const
{
    if (box == txtX)
        return hscX;
    if (box == txtY)
        return hscY;
    if (box == txtZ)
        return hscZ;
    // Every box other than the first three, txtS included, maps to the angle slider.
    return hscS;
}

void frmXYZS::TextToSlider(QLineEdit *box)
{
    std::optional<double> number = readNumber(box->text());
    if (!number)
        return;
    // An axis is never negative; the angle may be.
    if (box != txtS && *number < 0) {
        box->setText(QStringLiteral("0"));
        number = 0;
    }
    // "0.257" gives 25.7, which rounds to 26; the slider then writes "0.26" back. If the slider
    // already stands at that position, setValue signals nothing and the typed text stays.
    const double position = roundHalfEven(*number * 100);
    QScrollBar *slider = sliderOf(box);
    // A value past the slider's ends, such as "2" on an axis (200 > 100), leaves both the box and
    // the slider as they are.
    if (position < slider->minimum() || position > slider->maximum())
        return;
    slider->setValue(int(position));
}

bool frmXYZS::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box && event->type() == QEvent::FocusIn) {
        // Enter in a box moves its slider instead of confirming the dialog.
        cmdOK->setDefault(false);
    } else if (box && event->type() == QEvent::FocusOut) {
        cmdOK->setDefault(true);
        TextToSlider(box);
    }
    // The base result is returned, so the box still receives its focus events.
    return QDialog::eventFilter(watched, event);
}

void frmXYZS::chkRealTimePreview_Click()
{
    if (!chkRealTimePreview->isChecked() || !m_preview.showChanged)
        return;
    const RotationSetting rotation{SettingValue(txtX->text()), SettingValue(txtY->text()), SettingValue(txtZ->text()),
                                   SettingValue(txtS->text()), chkEnabled->isChecked() ? kTrue : kFalse};
    // The change replaces only the record's Rotation, with the enabled box as its flag;
    // SelectedObj picks which record.
    m_preview.showChanged(SelectedObj, [&rotation](GeometryRecord &record) { record.Rotation = rotation; });
    // Activation returns to this dialog after the preview is shown.
    activateWindow();
}
