#pragma once

#include "export/meshscene.h"
#include "formats/outputformats.h"

// Writes the meshes to path through assimp's exporter for format (STL, OBJ, X3D or PLY), taking the
// scene's arrays as it goes. OBJ and X3D keep one mesh and material per part, named after its
// component; STL and PLY hold one mesh for the whole scene (PLY with each component's colour on
// its vertices).
MeshWriteResult writeWithAssimp(MeshScene &&scene, const QString &path, MeshFormat format);
