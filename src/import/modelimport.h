#pragma once

#include "export/meshexport.h"
#include "export/meshscene.h"
#include "formats/modelformats.h"
#include "formats/outputformats.h"

#include <QString>
#include <QStringList>

#include <functional>

// Other programs' models (formats/modelformats.h) read through assimp into meshes, and written as
// VRML 2.0 of IndexedFaceSets (export/vrmlmeshwriter.h) that an external-file component places, or
// as any mesh output. Each node that places meshes is one component named after the node, its
// meshes' vertices taken through the node's whole transform to world coordinates; each mesh is a
// part with its material's colours and its texture.

struct ModelLimits
{
    qint64 maxBytes = kMaxModelBytes;
    std::size_t maxTriangles = kMaxModelTriangles;
};

struct ModelMeshes
{
    MeshScene meshes;
    QStringList written; // images the read wrote out of the file (embedded ones) into the image folder
    QString detail;      // why the model cannot be read: "chair.obj: assimp's reason"
    bool ok() const { return detail.isEmpty(); }
};

// Told the path of each file an import is about to make (an image read out of the model, a copied
// image, the output) before anything of it is on the disk: one who watches an import from outside
// can take back a write that was cut short (the file, or the temporary ".name.XXXXXX" beside it).
using WriteNotice = std::function<void(const QString &path)>;

// Reads the model at path. Textures that are files of their own are addressed where they are;
// images held in the file (glTF's, FBX's) are written into imageFolder, named after the model
// ("chair_0.png"), never over a file that is there. A file assimp cannot read, one larger than
// limits allow, or one of no triangles is refused with nothing written.
ModelMeshes readModel(const QString &path, const QString &imageFolder, const ModelLimits &limits = {},
                      const WriteNotice &notice = {});

struct ModelWriteResult
{
    QStringList written; // every file made: the output last
    QStringList warnings;
    QString detail; // why nothing was written, naming the file
    bool ok() const { return detail.isEmpty(); }
};

// The model's meshes as VRML written to output, its textures copied beside it (a file of the same
// name and other bytes already there is kept: the copy takes "wood (2).png"). On failure nothing is
// left behind.
ModelWriteResult writeModelVrml(const QString &input, const QString &output, const ModelLimits &limits = {},
                                const WriteNotice &notice = {});

// The model's meshes written to output in format, as the mesh export writes a scene.
ModelWriteResult writeModelMeshes(const QString &input, const QString &output, MeshFormat format,
                                  const MeshExportOptions &options = {}, const ModelLimits &limits = {},
                                  const WriteNotice &notice = {});

// A free name in folder for a file named name: name itself, or "base (2).suffix", "base (3).suffix"…
QString freeFileName(const QString &folder, const QString &name);
