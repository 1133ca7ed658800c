#include "editor/commandline.h"

#include "platform/version.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// Options QGuiApplication and QApplication take themselves: -platform NAME, -reverse…
const char *const kQtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme",   "plugin",       "style",       "stylesheet",       "session",
    "display",  "geometry",           "qwindowgeometry", "qwindowtitle", "qwindowicon", "qdevicepixelratio"};
const char *const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("このヘルプを表示します。")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("バージョンを表示します。")};

    Parser()
    {
        parser.setApplicationDescription(QStringLiteral("Plovera: 基本形状で 3D シーンを作るエディタ"));
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(help);
        parser.addOption(version);
        for (const char *name : kQtValueOptions) {
            QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        for (const char *name : kQtFlagOptions) {
            QCommandLineOption option(QString::fromLatin1(name));
            option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
        parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("開くシーンファイル (.qln)"),
                                     QStringLiteral("[FILE]"));
    }
};

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    Parser p;
    CommandLine line;
    if (!p.parser.parse(arguments)) {
        line.action = CommandLine::Action::Refuse;
        line.error = p.parser.errorText();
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
    const QStringList files = p.parser.positionalArguments();
    if (files.size() > 1) {
        line.action = CommandLine::Action::Refuse;
        line.error = QStringLiteral("開けるファイルは 1 つだけです。");
        return line;
    }
    if (!files.isEmpty() && !files.constFirst().isEmpty())
        line.file = QFileInfo(files.constFirst()).absoluteFilePath();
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
