#pragma once

#include <QString>

class QWidget;

// Everything that asks the user something or tells the user something in a box: the one-line input
// box, message boxes and the file dialogs. Windows use this interface, never the Qt classes
// directly, so tests can answer in place of a user. Every box carries the caption "Plovera".
class Prompts
{
public:
    enum class Answer { Yes, No, Cancel };
    enum class Buttons { YesNo, YesNoCancel };
    enum class Icon { None, Information, Warning, Critical };

    virtual ~Prompts() = default;

    // The text typed, or the empty text when the user cancels.
    virtual QString inputBox(QWidget *parent, const QString &prompt, const QString &title,
                             const QString &defaultText) = 0;

    // A question with the question icon; the first button is the default. Closing the box answers
    // No (Yes/No) or Cancel (Yes/No/Cancel).
    virtual Answer question(QWidget *parent, const QString &text, Buttons buttons) = 0;

    // A message with an OK button only.
    virtual void message(QWidget *parent, const QString &text, Icon icon) = 0;

    // filter: "description(*.x);;description(*)". The chosen path, or the empty text on cancel.
    virtual QString openFileName(QWidget *parent, const QString &title, const QString &filter) = 0;

    // As openFileName for saving: asks before an existing file is replaced, and adds defaultSuffix to
    // a name typed without one.
    virtual QString saveFileName(QWidget *parent, const QString &title, const QString &filter,
                                 const QString &defaultSuffix) = 0;
};

// The prompts a user sees: QInputDialog, QMessageBox and QFileDialog.
class QtPrompts : public Prompts
{
public:
    QString inputBox(QWidget *parent, const QString &prompt, const QString &title, const QString &defaultText) override;
    Answer question(QWidget *parent, const QString &text, Buttons buttons) override;
    void message(QWidget *parent, const QString &text, Icon icon) override;
    QString openFileName(QWidget *parent, const QString &title, const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &title, const QString &filter,
                         const QString &defaultSuffix) override;
};
