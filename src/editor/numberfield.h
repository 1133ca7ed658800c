#pragma once

#include <QLineEdit>
#include <QWidget>

class QLabel;

// A field of text that takes all its text when it gets the focus, so that what is typed replaces it.
class WholeTextEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_selectOnClick = false; // the click that gave the focus keeps the whole text selected
};

// A number to edit: a caption to drag left or right (scrubbing the value), and a field that takes
// typing, the arrow keys and the mouse wheel. Its text is kept as it is when it is no number: the
// arrows, the wheel and a scrub then start from 0. An empty field marked mixed stands for several
// values.
class NumberField : public QWidget
{
    Q_OBJECT
public:
    NumberField(const QString &caption, double step, QWidget *parent = nullptr);

    // Shows the value without telling anyone.
    void setText(const QString &text);
    void setMixed();
    QString text() const;
    bool isMixed() const { return m_mixed; }
    WholeTextEdit *edit() const { return m_edit; }
    QLabel *caption() const { return m_caption; }
    double step() const { return m_step; }

    // One change of the value by steps (arrows, wheel): edited follows.
    void stepBy(double steps);
    // A scrub as the mouse does it: pressed, moved by pixels to the right (several moves), released.
    void beginScrub();
    void scrubTo(int pixels);
    void endScrub();

signals:
    // The user set this text (Enter, leaving the field, an arrow or the wheel): one change.
    void edited(const QString &text);
    // While the caption is dragged: the value now (not yet a change).
    void scrubbing(const QString &text);
    // The drag ended at this value: one change (none when it ended where it began).
    void scrubbed(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void commitTyped();
    double base() const;

    QLabel *m_caption;
    WholeTextEdit *m_edit;
    double m_step;
    QString m_shown; // the text as last shown or set
    bool m_mixed = false;
    bool m_scrubbing = false;
    double m_scrubStart = 0;
    QString m_scrubStartText;
    int m_pressX = 0;
};
