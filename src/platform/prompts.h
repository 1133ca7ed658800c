#pragma once

#include <QString>

class QWidget;

// How a file dialog is set up.
struct FileDialogSetup
{
    QString title;
    QString filter;        // "description(*.x);;description(*)"
    QString defaultSuffix; // saving: added to a name typed without one; empty: the chosen filter's
    QString folder;        // where the dialog starts; empty: the current folder
};

// Where the file dialogs start: the folder of the file chosen last, kept by whoever owns it.
class FolderMemory
{
public:
    virtual ~FolderMemory() = default;
    virtual QString lastFolder() const = 0;
    // The folder of a file chosen in a file dialog.
    virtual void setLastFolderOf(const QString &path) = 0;
};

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

    // A message with an OK button and details that the user may unfold (say, a reader's own words,
    // which are English). Prompts without room for details show the message alone.
    virtual void detailedMessage(QWidget *parent, const QString &text, Icon icon, const QString &details)
    {
        Q_UNUSED(details);
        message(parent, text, icon);
    }

    // The chosen path, or the empty text on cancel.
    virtual QString openFileName(QWidget *parent, const FileDialogSetup &dialog) = 0;

    // As openFileName for saving: asks before an existing file is replaced. selectedFilter, when
    // given, receives the filter the user chose.
    virtual QString saveFileName(QWidget *parent, const FileDialogSetup &dialog, QString *selectedFilter) = 0;

    // The folder the file dialogs of every window asking through these prompts start in: where the
    // user chose a file last (empty: none is known). rememberFolderOf records a chosen file's folder.
    void setFolderMemory(FolderMemory *memory) { m_folders = memory; }
    FolderMemory *folderMemory() const { return m_folders; }
    QString lastFolder() const { return m_folders ? m_folders->lastFolder() : QString(); }
    void rememberFolderOf(const QString &path)
    {
        if (m_folders)
            m_folders->setLastFolderOf(path);
    }

private:
    FolderMemory *m_folders = nullptr;
};

// The prompts a user sees: QInputDialog, QMessageBox and QFileDialog.
class QtPrompts : public Prompts
{
public:
    QString inputBox(QWidget *parent, const QString &prompt, const QString &title, const QString &defaultText) override;
    Answer question(QWidget *parent, const QString &text, Buttons buttons) override;
    void message(QWidget *parent, const QString &text, Icon icon) override;
    void detailedMessage(QWidget *parent, const QString &text, Icon icon, const QString &details) override;
    QString openFileName(QWidget *parent, const FileDialogSetup &dialog) override;
    QString saveFileName(QWidget *parent, const FileDialogSetup &dialog, QString *selectedFilter) override;
};

// The suffix of a file-dialog filter's first pattern, without the dot: "glb" for
// "glTFバイナリ(*.glb)"; empty for "(*)".
QString filterSuffix(const QString &filter);
