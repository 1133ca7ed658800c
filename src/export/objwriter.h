#pragma once

#include "export/meshscene.h"

// Writes the meshes as a Wavefront OBJ file and its material library (NAME.mtl beside it, named on
// the OBJ's "mtllib" line), taking the scene's arrays as it goes. Each component is a group named
// after it, each of its parts a material of its own; names are made unique, as OBJ readers join
// groups and materials of one name. Both files take their names together, or neither does.
MeshWriteResult writeObj(MeshScene &&scene, const QString &path);
