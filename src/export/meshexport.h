#pragma once

#include "export/meshscene.h"
#include "formats/outputformats.h"
#include "scene/geometryrecord.h"

#include <QString>
#include <QStringList>

// Scenes written as triangle meshes for other programs: glTF 2.0, STL, 3MF, OBJ, X3D, PLY, and VRML
// 2.0 made of IndexedFaceSets alone. The triangles are the ones the viewer draws (Coin tessellates
// the scene's VRML, inlined files included); each component becomes one node or mesh named after
// it, with its colours, transparency and texture where the format holds them. Metres, Y up (3MF:
// the unit chosen, Z up, as printers have it). The formats, their suffixes and file-dialog filters
// are rows of formats/outputformats.h.

struct MeshExportOptions
{
    MeshDetail detail = MeshDetail::Normal;
    MeshUnit unit = MeshUnit::Millimetre; // a scene unit in a 3MF file
    // Triangles written at most: the shapes past them are left out with a warning (the reader has
    // bounded the scene at its drawing detail; a finer detail makes more).
    qint64 maxTriangles = 20'000'000;
};

struct MeshExportResult
{
    QString detail;       // why the export failed, naming the file ("a.glb: no space left on the device")
    QStringList warnings; // what was left out, each once ("FILE:LINE: text", or "FILE: text" without a line)
    bool ok() const { return detail.isEmpty(); }
};

// Writes the scene to path in format. A scene that needs more memory than there is fails as too
// large (no exception leaves). Relative addresses of textures and inlined files resolve
// against folder (the scene file's folder); name stands for the scene in messages and names the
// scene in the output. Texture addresses in the output are relative to the output's folder where
// they can be. Every file is written whole or not at all (see writeFileAtomically); the files of a
// format of two (.gltf with .bin, .obj with .mtl) are both written before either takes its name, so
// a failure leaves both old files as they were.
MeshExportResult exportScene(const Scene &scene, const QString &name, const QString &folder, const QString &path,
                             MeshFormat format, const MeshExportOptions &options = {});

// Writes meshes made elsewhere (an imported model's) to path in format (any but VrmlMeshes).
MeshWriteResult writeMeshes(MeshScene &&meshes, const QString &path, MeshFormat format,
                            const MeshExportOptions &options = {});

// The same for a VRML file: each top-level node is a component.
MeshExportResult exportVrmlFile(const QString &input, const QString &path, MeshFormat format,
                                const MeshExportOptions &options = {});
