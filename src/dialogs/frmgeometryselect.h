#pragma once

#include "scene/geometryrecord.h"

#include <QDialog>

class QPushButton;
class QRadioButton;

// "図形の選択": the kind of a new component, or the new kind of one. Follows the dialog protocol:
// Canceled is true from creation until OK; OK and Cancel hide the dialog, and the close box and Esc
// count as Cancel.
class frmGeometrySelect : public QDialog
{
    Q_OBJECT
public:
    explicit frmGeometrySelect(QWidget *parent = nullptr);

    // The kind whose option is selected (the options are read box, cone, cylinder, sphere, file).
    std::int16_t selectedKind() const;
    // Selects the option of the kind; other codes leave the selection as it is.
    void selectKind(std::int16_t kind);

    Flag Canceled = kTrue;

    QRadioButton *optCone = nullptr;
    QRadioButton *optCylinder = nullptr;
    QRadioButton *optSphere = nullptr;
    QRadioButton *optBox = nullptr;
    QRadioButton *optInport = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
};
