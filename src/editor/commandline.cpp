/*
 * Turns the program's arguments into a CommandLine: the action to take, an error text, the
 * language, the window style and at most one scene file. A Parser bundles a QCommandLineParser
 * with the program's own options and with Qt's; a fresh one is built for each parse and for the
 * help text. parseCommandLine checks the results in a fixed order and returns at the first
 * refusal, or at help or version. The argc/argv form decodes the arguments, then looks for a file
 * argument whose bytes fileNameFromBytes rejects.
 */
#include "editor/commandline.h"

#include "platform/version.h"
#include "scene/filenames.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// The context of these texts in the translations.
struct CommandLineText
{
    Q_DECLARE_TR_FUNCTIONS(CommandLineText)
};

// Options QGuiApplication and QApplication take themselves: -platform NAME, -reverse…
const char *const kQtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme",   "plugin",       "style",       "stylesheet",       "session",
    "display",  "geometry",           "qwindowgeometry", "qwindowtitle", "qwindowicon", "qdevicepixelratio"};
const char *const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            CommandLineText::tr("このヘルプを表示します。")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               CommandLineText::tr("バージョンを表示します。")};
    QCommandLineOption lang{QStringLiteral("lang"), CommandLineText::tr("言語: ja (日本語) または en (英語)"),
                            QStringLiteral("ja|en")};
    QCommandLineOption workspace{QStringLiteral("workspace"),
                                 CommandLineText::tr("3D ビューを囲むワークスペースで始めます。")};
    QCommandLineOption classic{QStringLiteral("classic"), CommandLineText::tr("従来のウィンドウで始めます。")};

    Parser()
    {
        parser.setApplicationDescription(CommandLineText::tr("Plovera: 基本形状で 3D シーンを作るエディタ"));
        // One dash is enough for a long name: "-lang en" is read as "--lang en", which is also how
        // Qt's own options are written.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(help);
        parser.addOption(version);
        parser.addOption(lang);
        parser.addOption(workspace);
        parser.addOption(classic);
        for (const char *name : kQtValueOptions) {
            QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
            // These options are hidden and never read; they only keep the parser from refusing
            // arguments that Qt takes.
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        for (const char *name : kQtFlagOptions) {
            QCommandLineOption option(QString::fromLatin1(name));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        parser.addPositionalArgument(QStringLiteral("FILE"), CommandLineText::tr("開くシーンファイル (.qln)"),
                                     QStringLiteral("[FILE]"));
    }
};

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    Parser p;
    CommandLine line;
    const bool parsed = p.parser.parse(arguments);
    // The language first: every other answer speaks it.
    if (p.parser.isSet(p.lang))
        line.language = languageNamed(p.parser.value(p.lang));
    if (!parsed) {
        line.action = CommandLine::Action::Refuse;
        line.error = p.parser.errorText();
        return line;
    }
    // A --lang value that languageNamed does not know leaves language empty and is refused here.
    if (p.parser.isSet(p.lang) && !line.language) {
        line.action = CommandLine::Action::Refuse;
        line.error = CommandLineText::tr("--lang には ja か en を指定してください。");
        return line;
    }
    if (p.parser.isSet(p.help)) {
        line.action = CommandLine::Action::ShowHelp;
        return line;
    }
    if (p.parser.isSet(p.version)) {
        line.action = CommandLine::Action::ShowVersion;
        return line;
    }
    if (p.parser.isSet(p.workspace) && p.parser.isSet(p.classic)) {
        line.action = CommandLine::Action::Refuse;
        line.error = CommandLineText::tr("--workspace と --classic は一緒に指定できません。");
        return line;
    }
    // workspace stays unset unless one of the two options was given; it is then true for
    // --workspace and false for --classic.
    if (p.parser.isSet(p.workspace) || p.parser.isSet(p.classic))
        line.workspace = p.parser.isSet(p.workspace);
    const QStringList files = p.parser.positionalArguments();
    if (files.size() > 1) {
        line.action = CommandLine::Action::Refuse;
        line.error = CommandLineText::tr("開けるファイルは 1 つだけです。");
        return line;
    }
    // An empty argument counts as no file, and a relative path is made absolute against the
    // current directory.
    if (!files.isEmpty() && !files.constFirst().isEmpty())
        line.file = QFileInfo(files.constFirst()).absoluteFilePath();
    return line;
}

CommandLine parseCommandLine(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QFile::decodeName(argv[i]);
    CommandLine line = parseCommandLine(arguments);
    if (line.file.isEmpty())
        return line;
    // The file is the argument that reads as the name the parser kept; its bytes must come back.
    const QString given = QFileInfo(line.file).fileName();
    // Index 0, the program itself, is skipped. Only the last path component is compared, and the
    // first match wins.
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        if (!fileNameFromBytes(bytes) && QFileInfo(QFile::decodeName(bytes)).fileName() == given) {
            // The raw bytes are kept and the decoded name is dropped.
            line.unusableFile = bytes;
            line.file.clear();
            break;
        }
    }
    return line;
}

QString commandLineHelp()
{
    return Parser().parser.helpText();
}

QString versionLine()
{
    return QStringLiteral("Plovera ") + versionText(programVersion());
}
