/*
 * Builds the shape-kind dialog: five exclusive radio options in one column with OK and Cancel to
 * their right, sized in twips through the shared dialog helpers. selectKind and selectedKind
 * translate between a ShapeKind code and the checked option, so a caller sets the current kind
 * before showing the dialog and reads the answer after it closes, once Canceled has been cleared
 * by OK.
 */
#include "dialogs/frmgeometryselect.h"

#include "dialogs/dialogsupport.h"
#include "platform/units.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>

frmGeometrySelect::frmGeometrySelect(QWidget *parent) : QDialog(parent)
{
    makeFixedDialog(this);
    setWindowTitle(tr("図形の選択"));

    optCone = new QRadioButton(tr("円錐(&C)"), this);
    optCylinder = new QRadioButton(tr("円柱(&Y)"), this);
    optSphere = new QRadioButton(tr("球(&S)"), this);
    optBox = new QRadioButton(tr("箱(&B)"), this);
    optInport = new QRadioButton(tr("別ファイル(&F)"), this);
    // Cone is checked from the start so one option is always selected, even when selectKind is
    // given a code it does not handle.
    optCone->setChecked(true);
    auto *group = new QButtonGroup(this);
    for (QRadioButton *option : {optCone, optCylinder, optSphere, optBox, optInport}) {
        group->addButton(option);
        option->setMinimumSize(twips(this, 975), twips(this, 255));
    }
    // The file option's longer caption needs more width than the 975 twips given to all five.
    optInport->setMinimumWidth(twips(this, 1455));

    addOkCancel(this, cmdOK, cmdCancel, Canceled, 1695);
    nameControls({{optCone, "optCone"},
                  {optCylinder, "optCylinder"},
                  {optSphere, "optSphere"},
                  {optBox, "optBox"},
                  {optInport, "optInport"}});
    chainTabOrder({optCone, optCylinder, optSphere, optBox, optInport, cmdOK, cmdCancel});

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(twips(this, 120), twips(this, 120), twips(this, 120), twips(this, 120));
    grid->setVerticalSpacing(twips(this, 105));
    grid->setHorizontalSpacing(twips(this, 120));
    grid->addWidget(optCone, 0, 0);
    grid->addWidget(optCylinder, 1, 0);
    grid->addWidget(optSphere, 2, 0);
    grid->addWidget(optBox, 3, 0);
    // The file option spans both columns, so its caption may run under the buttons.
    grid->addWidget(optInport, 4, 0, 1, 2);
    grid->addWidget(cmdOK, 0, 1, Qt::AlignTop);
    grid->addWidget(cmdCancel, 1, 1, 2, 1, Qt::AlignTop);
    // SetFixedSize keeps the dialog at its layout's size, matching the fixed frame set by
    // makeFixedDialog.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

std::int16_t frmGeometrySelect::selectedKind() const
{
    // The exclusive group checks exactly one option, so the order of these tests does not change
    // the answer; External is what is left when none of the four shapes is checked.
    if (optBox->isChecked())
        return ShapeKind::Box;
    if (optCone->isChecked())
        return ShapeKind::Cone;
    if (optCylinder->isChecked())
        return ShapeKind::Cylinder;
    if (optSphere->isChecked())
        return ShapeKind::Sphere;
    return ShapeKind::External;
}

void frmGeometrySelect::selectKind(std::int16_t kind)
{
    switch (kind) {
    case ShapeKind::Sphere:
        optSphere->setChecked(true);
        break;
    case ShapeKind::Cylinder:
        optCylinder->setChecked(true);
        break;
    case ShapeKind::Cone:
        optCone->setChecked(true);
        break;
    case ShapeKind::Box:
        optBox->setChecked(true);
        break;
    case ShapeKind::External:
        optInport->setChecked(true);
        break;
    default:
        break;
    }
}
