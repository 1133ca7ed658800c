#pragma once

#include "scene/geometryrecord.h"
#include "vrml/coinref.h"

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
