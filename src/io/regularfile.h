#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a file, or why none were read.
struct FileBytes
{
    QByteArray bytes;
    QString detail; // why nothing was read (without the file's name)
    bool ok() const { return detail.isEmpty(); }
};

// Reads a regular file of at most maxBytes. Anything else (a folder, a device such as /dev/zero, a
// named pipe, a link to one) is refused after a stat, without opening it; the file is opened without
// blocking and only the size stat gave is read, so no file can hold the caller up or fill its memory.
FileBytes readRegularFile(const QString &path, qint64 maxBytes);

// A size as messages give it: "1 GiB", "32 MiB" when it is a whole number of them, else "70000 bytes".
QString byteSizeText(qint64 bytes);
