#pragma once

#include "export/meshexport.h"
#include "export/meshscene.h"

// Writes the meshes to path through assimp's exporter for format (STL, OBJ, X3D or PLY), taking the
// scene's arrays as it goes. OBJ and X3D keep one mesh and material per part, named after its
// component; STL and PLY hold one mesh for the whole scene (PLY with each component's colour on
// its vertices). Returns why it failed, naming the file; empty when every file is written.
QString writeWithAssimp(MeshScene &&scene, const QString &path, MeshFormat format);
