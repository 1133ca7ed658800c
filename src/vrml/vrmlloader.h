#pragma once

#include "vrml/coinref.h"
#include "vrml/vrmlinput.h"
#include "vrml/vrmlwarning.h"

#include <QString>

#include <Inventor/nodes/SoSeparator.h>

struct VrmlLoadResult
{
    CoinRef<SoSeparator> root; // the file's scene, with its inlines and textures; null when refused
    QString detail;            // why the file was refused: "FILE:LINE: text"
    VrmlWarnings warnings;     // every problem met, in order; for a refused file the last is why
    bool ok() const { return detail.isEmpty(); }
};

// Reads a VRML 2.0 file (gzip-compressed or not) and what it inlines. What the reader cannot take
// is left out with a warning and the rest is drawn; only a file that cannot be read at all, or
// holds nothing readable, is refused.
VrmlLoadResult loadVrml(const QString &path, const VrmlLimits &limits = {});

// Reads VRML bytes held in memory, as loadVrml reads a file: name stands for them in messages (their
// line numbers shifted by lineOffset), and their addresses resolve against folder.
VrmlLoadResult loadVrmlText(const QByteArray &bytes, const QString &name, const QString &folder, int lineOffset = 0,
                            const VrmlLimits &limits = {});
