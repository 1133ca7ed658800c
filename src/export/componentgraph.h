#pragma once

#include "files/vrmlwriter.h"
#include "scene/geometryrecord.h"
#include "vrml/coinref.h"
#include "vrml/vrmlwarning.h"

#include <QString>
#include <QStringList>

#include <Inventor/nodes/SoSeparator.h>

#include <vector>

// A scene read into Coin as the viewer reads it, with each top-level node assigned to a named
// component.
struct ComponentGraph
{
    CoinRef<SoSeparator> root;    // the top-level nodes; null when the scene cannot be read
    std::vector<int> componentOf; // per child of root: its index into names
    QStringList names;            // one per component, in scene order
    QString folder;               // the folder that the top file's relative addresses resolve against
    QStringList warnings;         // what the reader left out
    QString detail;               // "<name> (line N): what" when the scene cannot be read
    bool ok() const { return detail.isEmpty(); }
};

// The scene's VRML text (as the preview writes it) read into Coin; each component's nodes belong to
// that component, whatever its texts hold. name stands for the scene in messages; relative
// addresses resolve against folder. A component without a name is called "部品 N" (N from 1).
ComponentGraph sceneComponents(const Scene &scene, const QString &name, const QString &folder);

// A VRML file and what it inlines; each top-level node is a component, named by its DEF name, by
// the comment line right before it ("# name", as Plovera writes it), or else "node N" (N from 1).
ComponentGraph vrmlComponents(const QString &path);

// The warnings of a read of text, the VRML written from scene (VrmlText, which told lines), read
// under name: a problem of the scene's own names its component and property, as the scene file's
// English texts do ("a.qln: component 1 (部品 2), Position: bad value for field …"), instead of a
// line of text the user never wrote; every other one is as the reader tells it.
QStringList sceneWarningTexts(const Scene &scene, const QByteArray &text, const VrmlLineMap &lines, const QString &name,
                              const VrmlWarnings &warnings);
