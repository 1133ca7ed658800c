#include "scene/paths.h"

#include <QUrl>

namespace {

bool isDriveLetter(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool isWindowsSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/') || c == QLatin1Char(':');
}

// PathFindFileName: the part after the last separator that is followed by something other than a
// separator; the whole path when there is none.
qsizetype windowsFileNameStart(const QString &path)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        const QChar next = path.at(i + 1);
        if (isWindowsSeparator(path.at(i)) && next != QLatin1Char('\\') && next != QLatin1Char('/'))
            start = i + 1;
    }
    return start;
}

// PathRemoveFileSpec: the folder part, or the empty text when it removed nothing.
QString windowsFolderOf(const QString &path)
{
    qsizetype i = 0;
    qsizetype fileSpec = 0;
    // A leading "\" or "\\" (a root or a UNC name) is never cut away.
    for (int n = 0; n < 2 && i < path.size() && path.at(i) == QLatin1Char('\\'); ++n)
        fileSpec = ++i;
    while (i < path.size()) {
        const QChar c = path.at(i);
        if (c == QLatin1Char('\\')) {
            fileSpec = i;
        } else if (c == QLatin1Char(':')) {
            fileSpec = ++i; // skip the drive; its root backslash stays
            if (i < path.size() && path.at(i) == QLatin1Char('\\'))
                ++fileSpec;
        }
        ++i;
    }
    if (fileSpec >= path.size())
        return QString();
    return path.left(fileSpec);
}

QString posixFolderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString(); // a bare file name has no folder
    if (slash == 0)
        return path.size() == 1 ? QString() : QStringLiteral("/");
    return path.left(slash);
}

} // namespace

bool IsWindowsStylePath(const QString &path)
{
    if (path.contains(QLatin1Char('\\')))
        return true;
    return path.size() >= 2 && isDriveLetter(path.at(0)) && path.at(1) == QLatin1Char(':');
}

QString AddBackslash(const QString &path)
{
    const QChar sep = (path.isEmpty() || IsWindowsStylePath(path)) ? QLatin1Char('\\') : QLatin1Char('/');
    if (path.endsWith(sep))
        return path;
    return path + sep;
}

QString FileNameOf(const QString &path)
{
    if (IsWindowsStylePath(path))
        return path.mid(windowsFileNameStart(path));
    // As the shell function: a trailing slash stays with the last component.
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < path.size(); ++i) {
        if (path.at(i) == QLatin1Char('/') && path.at(i + 1) != QLatin1Char('/'))
            start = i + 1;
    }
    return path.mid(start);
}

QString FolderOf(const QString &path)
{
    return IsWindowsStylePath(path) ? windowsFolderOf(path) : posixFolderOf(path);
}

QString ToFileUrl(const QString &path)
{
    if (!IsWindowsStylePath(path))
        return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QString url = path;
    url.replace(QLatin1Char('\\'), QLatin1Char('/'));
    url.prepend(QStringLiteral("file:///"));
    url.replace(QStringLiteral("////"), QStringLiteral("//"));
    url.replace(QLatin1Char(' '), QStringLiteral("%20"));
    return url;
}
