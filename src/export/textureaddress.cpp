/*
 * Tells an output file in folder how to name an image, relative when the two share a folder below
 * the root and absolute otherwise, and gives that address as a URI reference.
 */
#include "export/textureaddress.h"

#include <QDir>
#include <QUrl>

QString textureAddress(const QString &path, const QString &folder)
{
    const QString image = QDir::cleanPath(path);
    const QString base = QDir::cleanPath(folder);
    const QStringList a = image.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList b = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    qsizetype common = 0;
    // Counts shared leading folders but never the image's file name; for /home/u/tex/wood.jpg in
    // /home/u/out, common is 2, giving ../tex/wood.jpg.
    while (common < a.size() - 1 && common < b.size() && a.at(common) == b.at(common))
        ++common;
    if (common == 0)
        return image;
    return QDir(base).relativeFilePath(image);
}

QString textureUri(const QString &path, const QString &folder)
{
    const QString address = textureAddress(path, folder);
    if (QDir::isAbsolutePath(address))
        return QUrl::fromLocalFile(address).toString(QUrl::FullyEncoded);
    QStringList segments;
    // Each segment is encoded by itself, so the slashes between segments stay as they are.
    for (const QString &segment : address.split(QLatin1Char('/')))
        segments << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return segments.join(QLatin1Char('/'));
}
