#pragma once

#include "scene/geometryrecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Scenes written as triangle meshes for other programs: glTF 2.0, STL, OBJ, X3D, PLY, and VRML 2.0
// made of IndexedFaceSets alone. The triangles are the ones the viewer draws (Coin tessellates
// the scene's VRML, inlined files included); each component becomes one node or mesh named after
// it, with its colours, transparency and texture where the format holds them. Metres, Y up.

enum class MeshFormat { Glb, Gltf, Stl, Obj, X3d, Ply, VrmlMeshes };

// How finely curved shapes are divided: Normal is Coin's default complexity.
enum class MeshDetail { Low, Normal, High };

struct MeshFormatInfo
{
    MeshFormat format;
    QString suffix; // without the dot: "glb"
    QString filter; // one file-dialog filter: "glTFバイナリ(*.glb)"
};

// Every format, in the order a file dialog lists them; the filters in the program's language.
QList<MeshFormatInfo> meshFormats();

// The filters of every format for one file dialog, separated by ";;", all files last.
QString meshFormatFilters();

// The format of a file-dialog filter from meshFormatFilters(); nothing for another filter.
std::optional<MeshFormat> meshFormatOfFilter(const QString &filter);

// The format that path's suffix names (any letter case); ".wrl" is VrmlMeshes.
std::optional<MeshFormat> meshFormatOfPath(const QString &path);

struct MeshExportOptions
{
    MeshDetail detail = MeshDetail::Normal;
};

struct MeshExportResult
{
    QString detail;       // why the export failed, naming the file ("a.glb: no space left on the device")
    QStringList warnings; // what was left out, each once ("FILE:LINE: text", or "FILE: text" without a line)
    bool ok() const { return detail.isEmpty(); }
};

// Writes the scene to path in format. Relative addresses of textures and inlined files resolve
// against folder (the scene file's folder); name stands for the scene in messages and names the
// scene in the output. Texture addresses in the output are relative to the output's folder where
// they can be. Every file is written whole or not at all (see writeFileAtomically); a format of
// two files (.gltf with .bin, .obj with .mtl) writes the main file last.
MeshExportResult exportScene(const Scene &scene, const QString &name, const QString &folder, const QString &path,
                             MeshFormat format, const MeshExportOptions &options = {});

// The same for a VRML file: each top-level node is a component.
MeshExportResult exportVrmlFile(const QString &input, const QString &path, MeshFormat format,
                                const MeshExportOptions &options = {});
