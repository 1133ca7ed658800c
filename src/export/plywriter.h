#pragma once

#include "export/meshscene.h"

// Writes the meshes as one ASCII PLY mesh for the whole scene, each vertex with its normal and its
// component's colour (red, green, blue and alpha as bytes), taking the scene's arrays as it goes.
MeshWriteResult writePly(MeshScene &&scene, const QString &path);
