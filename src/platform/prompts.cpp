/*
 * Answers the Prompts interface with Qt's own dialogs, each carrying the same caption and showing
 * the program's CR LF texts with LF alone. Questions map the clicked button back to an Answer,
 * with any other way of closing giving Cancel or No. Both file dialogs pass their answer through
 * reachableAnswer, which turns a name unreachableFileLike objects to into a warning and the empty
 * text, as on cancel. The save dialog asks before replacing a file and, without a given suffix,
 * keeps its default suffix in step with the filter the user picks.
 */
#include "platform/prompts.h"

#include "scene/filenames.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace {

const QString kCaption = QStringLiteral("Plovera");

// The program's texts separate lines with CR LF; a label wants LF alone.
QString forDisplay(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

QString filterSuffix(const QString &filter)
{
    // Takes the first "(*.x" of the filter: "glTFバイナリ(*.glb)" gives "glb", "(*.obj *.mtl)" gives
    // "obj" as the space ends it, "(*.tar.gz)" gives "tar.gz", and "(*)" has no dot after the
    // star, so no match and the empty text.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^ ;)*?]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString QtPrompts::inputBox(QWidget *parent, const QString &prompt, const QString &title, const QString &defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, forDisplay(prompt), QLineEdit::Normal, defaultText, &ok);
    // A cancel and an accepted empty entry both give the empty text.
    return ok ? text : QString();
}

Prompts::Answer QtPrompts::question(QWidget *parent, const QString &text, Buttons buttons)
{
    // Built without buttons so they can be added in order, Yes first and made the default.
    QMessageBox box(QMessageBox::Question, kCaption, forDisplay(text), QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QMessageBox::Yes);
    box.addButton(QMessageBox::No);
    if (buttons == Buttons::YesNoCancel)
        box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(yes);
    box.setEscapeButton(buttons == Buttons::YesNoCancel ? QMessageBox::Cancel : QMessageBox::No);
    box.exec();
    // A box closed without a button click has no clicked button, whose standard button is
    // NoButton, so it falls to the default case.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return buttons == Buttons::YesNoCancel ? Answer::Cancel : Answer::No;
    }
}

void QtPrompts::message(QWidget *parent, const QString &text, Icon icon)
{
    // The empty details mean the unfoldable part is never added.
    detailedMessage(parent, text, icon, QString());
}

void QtPrompts::detailedMessage(QWidget *parent, const QString &text, Icon icon, const QString &details)
{
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    switch (icon) {
    case Icon::None:
        break;
    case Icon::Information:
        boxIcon = QMessageBox::Information;
        break;
    case Icon::Warning:
        boxIcon = QMessageBox::Warning;
        break;
    case Icon::Critical:
        boxIcon = QMessageBox::Critical;
        break;
    }
    QMessageBox box(boxIcon, kCaption, forDisplay(text), QMessageBox::Ok, parent);
    if (!details.isEmpty())
        box.setDetailedText(forDisplay(details));
    box.exec();
}

namespace {

// The context of these texts in the translations.
struct PromptsText
{
    // Gives the texts below a translation context of their own.
    Q_DECLARE_TR_FUNCTIONS(PromptsText)
};

// A dialog of the desktop's may show a file whose name is not UTF-8, and answer with a name that
// reaches another file (or none): such an answer is refused, naming the file.
QString reachableAnswer(Prompts &prompts, QWidget *parent, const QString &path)
{
    const QByteArray meant = unreachableFileLike(path);
    // An empty result from unreachableFileLike lets the path through unchanged.
    if (meant.isEmpty())
        return path;
    prompts.message(parent,
                    PromptsText::tr("「%1」は名前が UTF-8 ではないため使えません。名前を UTF-8 に変えてください。")
                        .arg(printableBytes(meant)),
                    Prompts::Icon::Warning);
    // The empty text makes the refusal look to the caller like a cancel, after the user has been
    // told why.
    return QString();
}

} // namespace

QString QtPrompts::openFileName(QWidget *parent, const FileDialogSetup &dialog)
{
    return reachableAnswer(*this, parent,
                           QFileDialog::getOpenFileName(parent, dialog.title, dialog.folder, dialog.filter));
}

QString QtPrompts::saveFileName(QWidget *parent, const FileDialogSetup &setup, QString *selectedFilter)
{
    QFileDialog dialog(parent, setup.title, setup.folder, setup.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (setup.defaultSuffix.isEmpty()) {
        // A name typed without a suffix takes the chosen filter's, before the dialog asks about
        // replacing a file of that name.
        const auto follow = [&dialog](const QString &filter) { dialog.setDefaultSuffix(filterSuffix(filter)); };
        // The connection lives as long as the dialog, so the lambda's reference to it cannot
        // outlive it; the call below sets the suffix for the filter selected at the start, before
        // any change is signalled.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
        follow(dialog.selectedNameFilter());
    } else {
        dialog.setDefaultSuffix(setup.defaultSuffix);
    }
    // On rejection selectedFilter is left as the caller gave it.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return reachableAnswer(*this, parent, dialog.selectedFiles().constFirst());
}
