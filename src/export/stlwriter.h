#pragma once

#include "export/meshscene.h"

// Writes the meshes as one binary STL solid, taking the scene's arrays as it goes. Each facet's
// normal is the one its winding gives (unit length, counter-clockwise seen from the side it points
// to), as slicers and mesh checkers expect; a facet of no area gets a zero normal.
MeshWriteResult writeStl(MeshScene &&scene, const QString &path);
