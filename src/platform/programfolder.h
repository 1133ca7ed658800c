#pragma once

#include <QString>

// The folder for the program's own files (the preview file): the executable's folder when it can be
// written, otherwise a folder of the user's own. Empty when neither can be had.
QString programFolder();
// The same choice for a given executable folder.
QString programFolderFor(const QString &executableFolder);
