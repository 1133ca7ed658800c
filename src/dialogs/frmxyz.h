#pragma once

#include "scene/geometryrecord.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "座標の入力": three values with their captions and an "有効" box, for a position, a scale or a
// box's size. The caller sets the captions and texts; the dialog checks and converts nothing.
// Calceled stays true unless OK is pressed.
class frmXYZ : public QDialog
{
    Q_OBJECT
public:
    explicit frmXYZ(QWidget *parent = nullptr);

    Flag Calceled = kTrue;

    QLabel *Picture1 = nullptr;
    QLabel *lblCapX = nullptr;
    QLabel *lblCapY = nullptr;
    QLabel *lblCapZ = nullptr;
    QLineEdit *txtX = nullptr;
    QLineEdit *txtY = nullptr;
    QLineEdit *txtZ = nullptr;
    QCheckBox *chkEnabled = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
};
