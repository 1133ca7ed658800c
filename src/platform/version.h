#pragma once

#include <QString>

struct ProgramVersion
{
    int major = 0;
    int minor = 0;
    int revision = 0;
};

// The program's own version, from the project's version in the build (major.minor.patch).
ProgramVersion programVersion();

// "Version 1.02.0003": the major number, the minor number with at least two digits and the revision
// with at least four.
QString versionText(const ProgramVersion &version);
