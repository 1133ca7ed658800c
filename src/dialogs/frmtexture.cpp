/*
 * Builds the texture dialog: a line for the image address, two drop-downs that share one list of
 * three choices for horizontal and vertical repeat, an "有効" box, and Cancel and OK. The
 * constructor only creates, names, orders and lays out the controls. The public fields are there
 * for the caller to fill before the dialog opens and to read afterwards; Canceled is the flag
 * handed to addOkCancel.
 */
#include "dialogs/frmtexture.h"

#include "dialogs/dialogsupport.h"
#include "platform/units.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmTexture::frmTexture(QWidget *parent) : QDialog(parent)
{
    makeFixedDialog(this);
    setWindowTitle(tr("テクスチャの設定"));
    auto *lblTextureUrl = new QLabel(tr("画像ファイルのアドレス(&U)："), this);
    txtUrl = new QLineEdit(this);
    txtUrl->setMinimumWidth(twips(this, 3975));
    lblTextureUrl->setBuddy(txtUrl);
    auto *lblRepeatS = new QLabel(tr("水平方向への繰り返し(repeat&S)："), this);
    auto *Label1 = new QLabel(tr("垂直方向への繰り返し(repeat&T)："), this);
    const QStringList choices{tr("無効"), QStringLiteral("False"), QStringLiteral("True")};
    cboRepeatS = new QComboBox(this);
    cboRepeatT = new QComboBox(this);
    for (QComboBox *box : {cboRepeatS, cboRepeatT}) {
        box->addItems(choices);
        // Index -1 shows no choice in either box until the caller sets one, which is the "none
        // chosen" value.
        box->setCurrentIndex(-1);
        box->setMinimumWidth(twips(this, 1575));
    }
    lblRepeatS->setBuddy(cboRepeatS);
    Label1->setBuddy(cboRepeatT);
    chkEnabled = new QCheckBox(tr("有効(&E)"), this);
    addOkCancel(this, cmdOK, cmdCancel, Canceled, 1695);
    nameControls(
        {{txtUrl, "txtUrl"}, {cboRepeatS, "cboRepeatS"}, {cboRepeatT, "cboRepeatT"}, {chkEnabled, "chkEnabled"}});
    // Tab reaches Cancel before OK, matching the layout, where Cancel sits to the left of OK.
    chainTabOrder({txtUrl, cboRepeatS, cboRepeatT, chkEnabled, cmdCancel, cmdOK});
    selectTextOnEntry(this, {txtUrl});

    auto *grid = new QGridLayout(this);
    const int gap = twips(this, 120);
    grid->setContentsMargins(gap, gap, gap, gap);
    grid->addWidget(lblTextureUrl, 0, 0, 1, 3);
    grid->addWidget(txtUrl, 1, 0, 1, 3);
    grid->addWidget(lblRepeatS, 2, 0, 1, 2);
    grid->addWidget(cboRepeatS, 2, 2);
    grid->addWidget(Label1, 3, 0, 1, 2);
    grid->addWidget(cboRepeatT, 3, 2);
    grid->addWidget(chkEnabled, 4, 2, Qt::AlignRight);
    grid->addWidget(cmdCancel, 5, 1);
    grid->addWidget(cmdOK, 5, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}
