#include "scene/filenames.h"

#include <QFile>

#include <dirent.h>

namespace {

// The length of the valid UTF-8 character at bytes[at], or 0 when none starts there.
qsizetype utf8Length(const QByteArray &bytes, qsizetype at)
{
    const auto lead = uchar(bytes.at(at));
    const qsizetype length = lead < 0x80                   ? 1
                             : lead >= 0xc2 && lead < 0xe0 ? 2
                             : lead >= 0xe0 && lead < 0xf0 ? 3
                             : lead >= 0xf0 && lead < 0xf5 ? 4
                                                           : 0;
    if (length == 0 || at + length > bytes.size())
        return 0;
    // Overlong forms, surrogates and continuation bytes out of place do not come back the same.
    const QByteArray character = bytes.mid(at, length);
    return QString::fromUtf8(character).toUtf8() == character ? length : 0;
}

} // namespace

std::optional<QString> fileNameFromBytes(const QByteArray &bytes)
{
    QString name = QFile::decodeName(bytes);
    if (QFile::encodeName(name) != bytes)
        return std::nullopt;
    return name;
}

QString printableBytes(const QByteArray &bytes)
{
    QString text;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype length = utf8Length(bytes, at);
        const auto byte = uchar(bytes.at(at));
        if (length == 0 || byte < 0x20 || byte == 0x7f) {
            text += QStringLiteral("\\x%1").arg(uint(byte), 2, 16, QLatin1Char('0'));
            ++at;
        } else {
            text += QString::fromUtf8(bytes.mid(at, length));
            at += length;
        }
    }
    return text;
}

QByteArray unreachableFileLike(const QString &path)
{
    // Only a name with a replacement character can have come from bytes that are not UTF-8.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = path.mid(slash + 1);
    if (!name.contains(QChar::ReplacementCharacter))
        return QByteArray();
    const QByteArray folder = QFile::encodeName(slash < 0 ? QStringLiteral(".") : path.left(qMax<qsizetype>(slash, 1)));
    const QByteArray reached = QFile::encodeName(name);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return QByteArray();
    QByteArray found;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray bytes(entry->d_name);
        if (bytes != reached && QFile::decodeName(bytes) == name) {
            found = bytes;
            break;
        }
    }
    ::closedir(dir);
    return found;
}
