#pragma once

#include "export/meshscene.h"

#include <QByteArray>

// The meshes as VRML 2.0 text with no primitive nodes: per component a "# name" comment and a
// Group (DEF'd by the name made a VRML identifier) of Shapes with IndexedFaceSets; tab indentation,
// CR LF line ends, UTF-8. Texture addresses are relative to folder where they can be.
QByteArray vrmlMeshText(const MeshScene &scene, const QString &folder);

// The same text written to path (whole or not at all), a piece at a time: each component's arrays
// go once written.
MeshWriteResult writeVrmlMeshes(MeshScene &&scene, const QString &path);
