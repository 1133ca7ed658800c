#pragma once

#include "scene/geometryrecord.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollBar;

// "透明度の入力": a transparency from 0 to 1 in a box and a slider of 0.005 steps that follow each
// other; a value above 1 leaves the slider where it is and is kept as typed. Unlike the other
// dialogs, it opens where the window system puts new windows, not centred on its owner.
class frmTransparency : public QDialog
{
    Q_OBJECT
public:
    explicit frmTransparency(QWidget *parent = nullptr);

    Flag Canceled = kTrue;

    QLineEdit *txtTransparency = nullptr;
    QScrollBar *hscTransparency = nullptr;
    QCheckBox *chkEnabled = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void hscTransparency_Change(int value);
    void txtTransparency_Change();
};
