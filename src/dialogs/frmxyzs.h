#pragma once

#include "dialogs/livepreview.h"
#include "scene/geometryrecord.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

// "回転方向・倍率の入力": a rotation's axis and angle, each in a box with a slider (axis 0 to 1,
// angle -3.14 to 3.14, in steps of 0.01). Enter in a box, or leaving it, moves its slider to the
// typed value; a slider writes its value into its box. With the preview window visible, every slider
// change shows the dialog's values in the preview before they are confirmed.
class frmXYZS : public QDialog
{
    Q_OBJECT
public:
    explicit frmXYZS(LivePreview preview, QWidget *parent = nullptr);

    std::int32_t SelectedObj = 0;
    Flag Calceled = kTrue;

    QLabel *Picture1 = nullptr;
    QLineEdit *txtX = nullptr;
    QLineEdit *txtY = nullptr;
    QLineEdit *txtZ = nullptr;
    QLineEdit *txtS = nullptr;
    QScrollBar *hscX = nullptr;
    QScrollBar *hscY = nullptr;
    QScrollBar *hscZ = nullptr;
    QScrollBar *hscS = nullptr;
    QCheckBox *chkEnabled = nullptr;
    QCheckBox *chkRealTimePreview = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    // Applies a box's text to its slider (Enter in the box, or leaving it).
    void TextToSlider(QLineEdit *box);

public slots:
    void chkRealTimePreview_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollBar *sliderOf(QLineEdit *box) const;
    LivePreview m_preview;
};
