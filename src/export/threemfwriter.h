#pragma once

#include "export/meshscene.h"
#include "formats/outputformats.h"

// Writes the meshes as a 3MF package for 3D printing (a 3MF core model in a zip with its content
// types and relationship), taking the scene's arrays as it goes. Each component is one
// object named after it; each part's colour (its diffuse colour, with its transparency) is an entry
// of the file's base materials, the object's own or its triangles'. A scene unit is one unit; the
// scene's Y up becomes 3MF's Z up.
MeshWriteResult writeThreeMf(MeshScene &&scene, const QString &path, MeshUnit unit);
