/*
 * Builds the three-value input dialog: an axes picture on the left and, beside it, a caption and a
 * text box for each of X, Y and Z, an "有効" box, and Cancel above OK. Two local helpers give every
 * caption and box the same look. Each box starts as "0", and its caption's shortcut letter focuses
 * it. The window title and the captions are defaults that the caller replaces.
 */
#include "dialogs/frmxyz.h"

#include "dialogs/axespicture.h"
#include "dialogs/dialogsupport.h"
#include "platform/units.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmXYZ::frmXYZ(QWidget *parent) : QDialog(parent)
{
    makeFixedDialog(this);
    setWindowTitle(tr("座標の入力：図形 1 - 位置"));
    Picture1 = new QLabel(this);
    Picture1->setPixmap(axesPicture(false));

    const auto caption = [this](const QString &text) {
        auto *label = new QLabel(text, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setMinimumSize(twips(this, 975), twips(this, 255));
        return label;
    };
    const auto box = [this] {
        auto *edit = new QLineEdit(QStringLiteral("0"), this);
        edit->setMinimumWidth(twips(this, 1215));
        return edit;
    };
    lblCapX = caption(tr("X(&X)："));
    lblCapY = caption(tr("Y(&Y)："));
    lblCapZ = caption(tr("Z(&Z)："));
    txtX = box();
    txtY = box();
    txtZ = box();
    lblCapX->setBuddy(txtX);
    lblCapY->setBuddy(txtY);
    lblCapZ->setBuddy(txtZ);
    chkEnabled = new QCheckBox(tr("有効(&E)"), this);
    // Calceled is the flag given to addOkCancel; it has the same role that Canceled has in the
    // other dialogs.
    addOkCancel(this, cmdOK, cmdCancel, Calceled, 2175);
    nameControls({{Picture1, "Picture1"},
                  {lblCapX, "lblCapX"},
                  {lblCapY, "lblCapY"},
                  {lblCapZ, "lblCapZ"},
                  {txtX, "txtX"},
                  {txtY, "txtY"},
                  {txtZ, "txtZ"},
                  {chkEnabled, "chkEnabled"}});
    chainTabOrder({txtX, txtY, txtZ, chkEnabled, cmdCancel, cmdOK});
    selectTextOnEntry(this, {txtX, txtY, txtZ});

    auto *grid = new QGridLayout(this);
    const int gap = twips(this, 120);
    grid->setContentsMargins(gap, gap, gap, gap);
    grid->setHorizontalSpacing(gap);
    // The picture spans all six rows, so the captions, boxes and buttons stack in columns 1 and 2.
    // Cancel and OK each take both of those columns.
    grid->addWidget(Picture1, 0, 0, 6, 1, Qt::AlignTop);
    grid->addWidget(lblCapX, 0, 1);
    grid->addWidget(txtX, 0, 2);
    grid->addWidget(lblCapY, 1, 1);
    grid->addWidget(txtY, 1, 2);
    grid->addWidget(lblCapZ, 2, 1);
    grid->addWidget(txtZ, 2, 2);
    grid->addWidget(chkEnabled, 3, 2);
    grid->addWidget(cmdCancel, 4, 1, 1, 2);
    grid->addWidget(cmdOK, 5, 1, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}
