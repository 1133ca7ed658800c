#pragma once

#include <QByteArray>
#include <QString>

// How much the viewer takes from a file before it refuses or leaves something out. The defaults
// suit the preview and the converter; the fuzzer asks for less.
struct VrmlLimits
{
    qint64 maxTextBytes = qint64(1) << 30;   // a VRML file, after inflating it
    qint64 maxImageBytes = qint64(256) << 20; // a texture file
    int maxDepth = 256;                      // nodes inside nodes, through prototypes and inlines
    qint64 maxCost = qint64(512) << 20;      // bytes (roughly) the nodes and values of a file take once
                                             // its prototypes are expanded
    int maxInlineFiles = 1000;               // distinct files inlined by one read
    int maxRetries = 8;                      // reads again after cutting what the reader refused
};

struct FileBytes
{
    QByteArray bytes;
    QString detail; // why nothing was read (without the file's name)
    bool ok() const { return detail.isEmpty(); }
};

// Reads a regular file of at most maxBytes. Anything else (a folder, a device such as /dev/zero, a
// named pipe, a link to one) is refused after a stat, without opening it; the file is opened without
// blocking and only the size stat gave is read.
FileBytes readRegularFile(const QString &path, qint64 maxBytes);

// VRML text ready for the reader from the bytes of a .wrl file: inflated when gzip-compressed (at most
// maxBytes after inflating), a byte order mark dropped and the header line checked to be VRML 2.0
// and written as the reader expects it.
FileBytes vrmlTextOf(const QByteArray &bytes, qint64 maxBytes);

// True when bytes start like a gzip stream.
bool isGzip(const QByteArray &bytes);
