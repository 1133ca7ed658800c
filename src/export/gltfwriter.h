#pragma once

#include "export/meshscene.h"

// Writes the meshes as glTF 2.0: binary (.glb, one file), or JSON (.gltf) with its data in a .bin
// file of the same base name beside it, written first. The root node is named after the scene;
// each component is a node with one mesh holding one primitive per part, or a node that places a
// shared shape's mesh (one mesh per shape and material, the shape's arrays written once) by its
// matrix; equal materials are written once; flat-coloured parts use KHR_materials_unlit.
MeshWriteResult writeGltf(MeshScene &&scene, const QString &path, bool binary);

// The same scene as the bytes of one .glb file that stands alone (inside a web page): its images
// inside it, PNG and JPEG as they are, other images as PNG. Empty, with error saying why, when the
// scene is too large for one.
QByteArray binaryGltf(MeshScene &&scene, const QString &folder, QString *error);
