#include "dialogs/frmverinfo.h"

#include "dialogs/dialogsupport.h"
#include "platform/programicon.h"
#include "platform/units.h"
#include "platform/version.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

// Builds the about dialog: the program icon beside the name in a bold italic font, the version
// text under the name, and a single OK button. OK is the default button and accepts the dialog.
// The grid's fixed size constraint holds the dialog at the size of its layout.
frmVerinfo::frmVerinfo(QWidget *parent) : QDialog(parent)
{
    makeFixedDialog(this);
    setWindowTitle(tr("バージョン情報"));

    Image1 = new QLabel(this);
    // The icon is requested at the same size the label is then fixed to.
    const int iconSize = twips(this, 480);
    Image1->setPixmap(programIconPixmap(iconSize));
    Image1->setFixedSize(iconSize, iconSize);

    Label1 = new QLabel(QStringLiteral("Plovera"), this);
    QFont title(QStringLiteral("IPAPGothic"));
    title.setPointSizeF(14.25);
    title.setBold(true);
    title.setItalic(true);
    Label1->setFont(title);
    Label1->setMinimumSize(twips(this, 3975), twips(this, 375));

    lblVer = new QLabel(QStringLiteral("Version 0.00.0000"), this);
    lblVer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblVer->setMinimumSize(twips(this, 2775), twips(this, 255));
    lblVer->setText(versionText(programVersion()));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    cmdOK->setMinimumSize(twips(this, 1335), twips(this, 375));
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    nameControls({{Image1, "Image1"}, {Label1, "Label1"}, {lblVer, "lblVer"}, {cmdOK, "cmdOK"}});

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(twips(this, 120), twips(this, 120), twips(this, 120), twips(this, 120));
    // The icon spans both the name row and the version row and is held to their top.
    grid->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(Label1, 0, 1);
    grid->addWidget(lblVer, 1, 1, Qt::AlignRight);
    grid->addWidget(cmdOK, 2, 1, Qt::AlignRight);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}
