#include "editor/commandline.h"
#include "editor/editorsettings.h"
#include "editor/errortext.h"
#include "editor/frmmain.h"
#include "editor/workspace.h"
#include "platform/language.h"
#include "platform/memoryreturn.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "preview/previewcontroller.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace {

// --help, --version and wrong usage are answered without a window, and without a display.
int answerWithoutWindow(const CommandLine &line)
{
    switch (line.action) {
    case CommandLine::Action::ShowHelp:
        std::fputs(qPrintable(commandLineHelp()), stdout);
        return 0;
    case CommandLine::Action::ShowVersion:
        std::fputs(qPrintable(versionLine() + QLatin1Char('\n')), stdout);
        return 0;
    default:
        std::fputs(qPrintable(QStringLiteral("plovera: %1\n").arg(line.error)), stderr);
        std::fputs(qPrintable(commandLineHelp()), stderr);
        return 2;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine line = parseCommandLine(argc, argv);
    // Japanese for a Japanese locale, C or none; English for every other; --lang chooses.
    const Language language = line.language.value_or(systemLanguage());
    if (line.action != CommandLine::Action::Run) {
        QCoreApplication app(argc, argv);
        useLanguage(language);
        // Read again in that language: the help and the messages are made while reading.
        return answerWithoutWindow(parseCommandLine(arguments));
    }

    returnLargeBuffersToSystem();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plovera"));
    QGuiApplication::setDesktopFileName(QStringLiteral("plovera"));
    useLanguage(language);
    // Checked before it is read: a settings file that is no regular file of sensible size is left alone.
    const SettingsFile settings = openSettingsFile(settingsFilePath());
    QtPrompts prompts;
    PreviewController preview(prompts, programFolder);
    frmMain window(prompts, preview, settings.settings.get());
    preview.setEditorWindow(&window);
    // Unsaved work is kept in the user's own data folder, never beside the user's files.
    window.enableRecovery(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                          QStringLiteral("/recovery"));
    // The classic window or the workspace around the 3D view: as chosen last, or as the command line
    // asks for this run.
    WorkspaceSwitch ways(window, prompts, settings.settings.get(), programFolder,
                         [&preview](QWidget *editor) { preview.setEditorWindow(editor); });
    if (line.workspace.value_or(WorkspaceSwitch::remembered(settings.settings.get())))
        ways.setWorkspace(true, false);
    ways.show();
    if (!settings.problem.isEmpty()) {
        QTimer::singleShot(0, &window, [&] {
            prompts.detailedMessage(&window, settingsUnreadableText(), Prompts::Icon::Warning, settings.problem);
        });
    }
    QTimer::singleShot(0, &window,
                       [&window, file = line.file, unusable = line.unusableFile] { window.startUp(file, unusable); });
    return app.exec();
}
