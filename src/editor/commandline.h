#pragma once

#include "platform/language.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// plovera [--lang ja|en] [--workspace | --classic] [FILE] | --help | --version: what the arguments ask for.
struct CommandLine
{
    enum class Action { Run, ShowHelp, ShowVersion, Refuse };
    Action action = Action::Run;
    QString file;                     // the scene file to open, made absolute; empty for none
    std::optional<Language> language; // --lang; nothing: the locale's
    std::optional<bool> workspace;    // --workspace (true) or --classic (false); nothing: as last time
    QString error;                    // with Refuse: what is wrong, one line
    QByteArray unusableFile;          // a FILE whose name is not UTF-8, as its bytes: Qt would open
                                      // another file under it (file stays empty)
};

// Reads the program's arguments, its own name first. Qt's own options (-platform, -style, -reverse…)
// are let through for the application object, which takes them. The texts (the error) are in the
// language in use.
CommandLine parseCommandLine(const QStringList &arguments);

// The same for the arguments as the system gave them (argv).
CommandLine parseCommandLine(int argc, char **argv);

// The text of --help.
QString commandLineHelp();

// The text of --version, which the converter prints too: "Plovera Version 0.01.0000".
QString versionLine();
