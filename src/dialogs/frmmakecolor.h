#pragma once

#include "dialogs/livepreview.h"
#include "scene/geometryrecord.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

// "色の作成": mixes a colour slot from red, green and blue between 0 and 1. Each component's box and
// slider follow each other in steps of 0.005 (a value above 1 leaves its slider); a swatch shows the
// colour. With the preview window visible, every change shows the colour in the preview at once.
class frmMakeColor : public QDialog
{
    Q_OBJECT
public:
    explicit frmMakeColor(LivePreview preview, QWidget *parent = nullptr);

    std::int32_t SelectedObj = 0;
    std::int32_t ColorType = 0; // 1, 2 or 3: Color1, Color2, Color3
    Flag Canceled = kTrue;

    QLineEdit *txtRed = nullptr;
    QLineEdit *txtGreen = nullptr;
    QLineEdit *txtBlue = nullptr;
    QScrollBar *hscRed = nullptr;
    QScrollBar *hscGreen = nullptr;
    QScrollBar *hscBlue = nullptr;
    QFrame *picMakedColor = nullptr;
    QCheckBox *chkEnabled = nullptr;
    QCheckBox *chkRealTimePreview = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

    // The swatch's colour from the three texts (×255, halves to even, at most 255), then the
    // real-time preview.
    void MakeColor();
    QColor swatchColor() const;

public slots:
    void chkRealTimePreview_Click();

private:
    void sliderToText(QLineEdit *box, int value);
    void textToSlider(QLineEdit *box, QScrollBar *slider);

    LivePreview m_preview;
    bool m_sliderWriting = false;
};
