#pragma once

#include <QByteArray>
#include <QString>

// How much the viewer takes from a file before it refuses or leaves something out. The defaults
// suit the preview and the converter (no real scene comes near them, and a file that asks for more
// is cut down in a few seconds and well under a gigabyte); tests ask for less.
struct VrmlLimits
{
    qint64 maxTextBytes = qint64(1) << 30;    // a VRML file, after inflating it
    qint64 maxImageBytes = qint64(256) << 20; // a texture file
    int maxDepth = 256;                       // nodes inside nodes, through prototypes and inlines
    qint64 maxCost = qint64(256) << 20;       // bytes (roughly) that Coin takes for the copies of prototype
                                              // bodies that instances make, over one read and its files
    int maxInlineFiles = 1000;                // distinct files inlined by one read
    int maxRetries = 8;                       // reads again after cutting what the reader refused
    qint64 maxShapes = 250'000;               // shapes drawn, each use of a shared node or file counted
    qint64 maxTriangles = 20'000'000;         // triangles those shapes make (known from the nodes' fields
                                              // before Coin makes them)
    qint64 maxMadeTriangles = 2'000'000;      // triangles that Extrusion and Text nodes make out of a few
                                              // numbers or letters, each node once
    int maxEvents = 100'000;                  // events sent along a file's routes as its scene starts
    qint64 maxEventValues = 20'000'000;       // values those events carry and interpolators look at
};

struct FileBytes; // io/regularfile.h

// VRML text ready for the reader from the bytes of a .wrl file: inflated when gzip-compressed (at most
// maxBytes after inflating), a byte order mark dropped and the header line checked to be VRML 2.0
// and written as the reader expects it.
FileBytes vrmlTextOf(const QByteArray &bytes, qint64 maxBytes);

// True when bytes start like a gzip stream.
bool isGzip(const QByteArray &bytes);
