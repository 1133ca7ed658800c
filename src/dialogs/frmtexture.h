#pragma once

#include "scene/geometryrecord.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "テクスチャの設定": an image's address, the two repeat choices (0 "無効", 1 "False", 2 "True",
// -1 none chosen) and the texture's "有効" box. It checks nothing.
class frmTexture : public QDialog
{
    Q_OBJECT
public:
    explicit frmTexture(QWidget *parent = nullptr);

    Flag Canceled = kTrue;

    QLineEdit *txtUrl = nullptr;
    QComboBox *cboRepeatS = nullptr;
    QComboBox *cboRepeatT = nullptr;
    QCheckBox *chkEnabled = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
};
