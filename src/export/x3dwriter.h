#pragma once

#include "export/meshscene.h"

// Writes the meshes as an X3D 3.3 document (XML encoding, Interchange profile), taking the scene's
// arrays as it goes. Each part is a Shape of one IndexedFaceSet, DEF'd NAME_IDX_n after its
// component (what an XML ID cannot hold becomes "_"); parts that look the same share one
// Appearance, DEF'd once and USEd after. Every DEF in the file is unique.
MeshWriteResult writeX3d(MeshScene &&scene, const QString &path);
