/*
 * Gives the program's version from numbers set in the build, and formats a version as text with
 * the minor and revision padded with zeros.
 */
#include "platform/version.h"

ProgramVersion programVersion()
{
    return {PLOVERA_VERSION_MAJOR, PLOVERA_VERSION_MINOR, PLOVERA_VERSION_PATCH};
}

QString versionText(const ProgramVersion &version)
{
    return QStringLiteral("Version %1.%2.%3")
        .arg(version.major)
        .arg(version.minor, 2, 10, QLatin1Char('0'))
        .arg(version.revision, 4, 10, QLatin1Char('0'));
}
