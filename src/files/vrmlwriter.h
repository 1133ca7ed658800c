#pragma once

#include "scene/geometryrecord.h"

#include <QByteArray>
#include <QString>

// The VRML 2.0 text of a scene: a header line and one Transform per component, tab indentation,
// CR LF after every line, UTF-8. Values are written as their slots hold them, never reformatted.
// Components of kind -1, and external files without an address, are left out.
QByteArray VrmlText(const Scene &scene);

struct VrmlWriteResult
{
    QString errorText; // the system's error text; empty on success
    bool ok() const { return errorText.isEmpty(); }
};

// Writes the scene's VRML text (UTF-8) to path in one step, creating or replacing the file.
VrmlWriteResult WriteVrml(const QString &path, const Scene &scene);
