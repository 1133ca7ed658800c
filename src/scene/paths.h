#pragma once

#include <QString>

// Path helpers for the two kinds of path the program meets. A path is Windows-style when it holds a
// backslash or starts with a drive letter and a colon (scene files made on Windows name textures and
// inlined files that way); any other path is a POSIX path. Windows-style paths follow the rules of
// the Windows shell functions PathStripPath and PathRemoveFileSpec; POSIX paths the usual ones.

bool IsWindowsStylePath(const QString &path);

// The folder path ending with one separator ("\" for Windows-style paths and the empty text, "/" else).
QString AddBackslash(const QString &path);

// The last component: "C:\Scenes\a.qln" → "a.qln", "/home/a/b.qln" → "b.qln"; a path without a
// folder part is returned as it is.
QString FileNameOf(const QString &path);

// The folder part: "C:\Scenes\a.qln" → "C:\Scenes", "C:\a.qln" → "C:\", "/b.qln" → "/"; the empty
// text when nothing can be removed (the empty text, a bare root such as "C:\" or "/").
QString FolderOf(const QString &path);

// A file address for the path. Windows-style: backslashes become slashes, "file:///" goes in front,
// "////" becomes "//" and spaces become "%20", nothing else is escaped. POSIX: the fully encoded
// file URL ("/a b/x.wrl" → "file:///a%20b/x.wrl").
QString ToFileUrl(const QString &path);
