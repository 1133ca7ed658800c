#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// File names are bytes to the system and text to Qt, which hands the system a name's UTF-8
// (QFile::encodeName) whatever the locale. A name that is not UTF-8 (Shift_JIS from a Windows disk
// or archive) decodes with replacement characters, and those encode back to other bytes: the
// name of another file, or of none. Such a name is refused with its bytes shown, never used.

// The text of a file name the system gave as bytes (a program argument), or nothing when that text
// would name another file.
std::optional<QString> fileNameFromBytes(const QByteArray &bytes);

// The bytes of a name as a message shows them: UTF-8 characters as they are, every other byte (a
// control character too) as \xHH: "\x95\x94\x95i.wrl".
QString printableBytes(const QByteArray &bytes);

// For a path that Qt made from a name (a file dialog's answer): the bytes of a file in its folder
// whose name is not UTF-8 but reads as the same text, the file that was meant and that the path
// does not reach; empty when there is none.
QByteArray unreachableFileLike(const QString &path);
