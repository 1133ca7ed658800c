#pragma once

#include "export/meshscene.h"
#include "formats/outputformats.h"

// Writes the meshes to path through assimp's exporter for format (OBJ or PLY), taking the scene's
// arrays as it goes. OBJ keeps one mesh and material per part, named after its component; PLY holds one mesh for the
// whole scene, with each component's colour on its vertices.
MeshWriteResult writeWithAssimp(MeshScene &&scene, const QString &path, MeshFormat format);
