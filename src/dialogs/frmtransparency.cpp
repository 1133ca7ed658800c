/*
 * Builds the transparency dialog: a text box and a slider kept in step by two handlers. The
 * handlers are connected only after both controls exist and already agree ("0.5" and position
 * 100), so construction fires neither. Moving the slider writes position × 0.005 into the box, and
 * editing the box moves the slider when the text reads as a number from 0 to 1. A slider signals
 * only on a real change, so each round of updates stops after one pass instead of looping.
 */
#include "dialogs/frmtransparency.h"

#include "dialogs/dialogsupport.h"
#include "dialogs/numbers.h"
#include "dialogs/slider.h"
#include "platform/language.h"
#include "platform/units.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

frmTransparency::frmTransparency(QWidget *parent) : QDialog(parent)
{
    makeFixedDialog(this);
    setWindowTitle(tr("透明度の入力"));
    txtTransparency = new QLineEdit(QStringLiteral("0.5"), this);
    txtTransparency->setFixedWidth(twips(this, 975));
    // Positions 0 to 200 are 0 to 1 in steps of 0.005; 100 matches the box's starting "0.5".
    hscTransparency = newSlider(this, 0, 200, 100, 4335, true); // the text follows a drag
    chkEnabled = new QCheckBox(tr("有効(&E)"), this);
    addOkCancel(this, cmdOK, cmdCancel, Canceled, 1695);
    nameControls(
        {{txtTransparency, "txtTransparency"}, {hscTransparency, "hscTransparency"}, {chkEnabled, "chkEnabled"}});
    chainTabOrder({txtTransparency, hscTransparency, chkEnabled, cmdCancel, cmdOK});
    selectTextOnEntry(this, {txtTransparency});

    auto *grid = new QGridLayout(this);
    const int gap = twips(this, 120);
    grid->setContentsMargins(gap, gap, gap, gap);
    grid->setHorizontalSpacing(gap);
    // The Japanese dialog keeps its design, a box without a caption; in English the box says what it
    // holds.
    int row = 0;
    if (currentLanguage() == Language::English) {
        auto *lblTransparency = new QLabel(tr("透明度(&T)："), this);
        lblTransparency->setBuddy(txtTransparency);
        lblTransparency->setObjectName(QStringLiteral("lblTransparency"));
        grid->addWidget(lblTransparency, row++, 0, 1, 4);
    }
    grid->addWidget(txtTransparency, row, 0);
    grid->addWidget(hscTransparency, row, 1, 1, 3);
    grid->addWidget(chkEnabled, row + 1, 0);
    grid->addWidget(cmdCancel, row + 1, 2);
    grid->addWidget(cmdOK, row + 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(hscTransparency, &QScrollBar::valueChanged, this, &frmTransparency::hscTransparency_Change);
    connect(txtTransparency, &QLineEdit::textChanged, this, &frmTransparency::txtTransparency_Change);
}

void frmTransparency::showEvent(QShowEvent *event)
{
    // QDialog's own handler would centre the dialog on its owner.
    QWidget::showEvent(event);
}

void frmTransparency::hscTransparency_Change(int value)
{
    txtTransparency->setText(stepText(value));
}

void frmTransparency::txtTransparency_Change()
{
    // An emptied box is refilled with "0". That setText fires this handler again, which then moves
    // the slider to 0.
    if (txtTransparency->text().isEmpty()) {
        txtTransparency->setText(QStringLiteral("0"));
        return;
    }
    // A value between steps snaps to one: "0.503" gives position 101, the slider moves, and its
    // handler rewrites the box as "0.505". Text that is no number, or lies outside 0 to 1, leaves
    // the slider where it is.
    if (const std::optional<int> position = stepPosition(txtTransparency->text()))
        hscTransparency->setValue(*position);
}
