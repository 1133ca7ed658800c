#pragma once

#include "files/atomicfile.h"
#include "scene/geometryrecord.h"

#include <QByteArray>
#include <QString>

// The VRML 2.0 text of a scene: a header line and one Transform per component, tab indentation,
// CR LF after every line, UTF-8. Values are written as their slots hold them, never reformatted.
// Components of kind -1, and external files without an address, are left out.
QByteArray VrmlText(const Scene &scene);

// Writes the scene's VRML text (UTF-8) to path, creating or replacing the file through a new file
// that takes the name only when complete (see writeFileAtomically), so a failure leaves the old
// file whole.
FileWriteResult WriteVrml(const QString &path, const Scene &scene, LinkPolicy links = LinkPolicy::Follow,
                          Durability durability = Durability::Synced);
