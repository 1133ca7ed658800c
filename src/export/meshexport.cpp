#include "export/meshexport.h"

#include "export/assimpwriter.h"
#include "export/componentgraph.h"
#include "export/gltfwriter.h"
#include "export/tessellate.h"
#include "export/vrmlmeshwriter.h"
#include "files/atomicfile.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

float complexityOf(MeshDetail detail)
{
    switch (detail) {
    case MeshDetail::Low:
        return 0.25f;
    case MeshDetail::High:
        return 1.0f;
    case MeshDetail::Normal:
        break;
    }
    return 0.5f; // Coin's own default
}

MeshExportResult write(ComponentGraph &&graph, const QString &name, const QString &path, MeshFormat format,
                       const MeshExportOptions &options)
{
    MeshExportResult result;
    result.warnings = graph.warnings;
    result.warnings.removeDuplicates();
    if (!graph.ok()) {
        result.detail = graph.detail;
        return result;
    }
    MeshScene meshes = tessellate(graph, complexityOf(options.detail));
    meshes.name = name;
    graph = ComponentGraph(); // Coin's scene is no longer needed: its memory goes before the files are made

    if (format == MeshFormat::VrmlMeshes) {
        const FileWriteResult written = writeFileAtomically(path, vrmlMeshText(meshes, QFileInfo(path).absolutePath()));
        if (!written.ok())
            result.detail = QStringLiteral("%1: %2").arg(path, written.detail);
        return result;
    }
    if (format == MeshFormat::Glb || format == MeshFormat::Gltf)
        result.detail = writeGltf(std::move(meshes), path, format == MeshFormat::Glb);
    else
        result.detail = writeWithAssimp(std::move(meshes), path, format);
    return result;
}

} // namespace

QList<MeshFormatInfo> meshFormats()
{
    const auto filter = [](const char *text) { return QCoreApplication::translate("MeshExport", text); };
    return {
        {MeshFormat::Glb, QStringLiteral("glb"), filter(QT_TRANSLATE_NOOP("MeshExport", "glTFバイナリ(*.glb)"))},
        {MeshFormat::Gltf, QStringLiteral("gltf"), filter(QT_TRANSLATE_NOOP("MeshExport", "glTFファイル(*.gltf)"))},
        {MeshFormat::Stl, QStringLiteral("stl"), filter(QT_TRANSLATE_NOOP("MeshExport", "STLファイル(*.stl)"))},
        {MeshFormat::Obj, QStringLiteral("obj"), filter(QT_TRANSLATE_NOOP("MeshExport", "OBJファイル(*.obj)"))},
        {MeshFormat::X3d, QStringLiteral("x3d"), filter(QT_TRANSLATE_NOOP("MeshExport", "X3Dファイル(*.x3d)"))},
        {MeshFormat::Ply, QStringLiteral("ply"), filter(QT_TRANSLATE_NOOP("MeshExport", "PLYファイル(*.ply)"))},
        {MeshFormat::VrmlMeshes, QStringLiteral("wrl"),
         filter(QT_TRANSLATE_NOOP("MeshExport", "メッシュのVRMLファイル(*.wrl)"))},
    };
}

QString meshFormatFilters()
{
    QStringList filters;
    for (const MeshFormatInfo &info : meshFormats())
        filters << info.filter;
    filters << QCoreApplication::translate("MeshExport", "すべてのファイル(*)");
    return filters.join(QStringLiteral(";;"));
}

std::optional<MeshFormat> meshFormatOfFilter(const QString &filter)
{
    for (const MeshFormatInfo &info : meshFormats())
        if (info.filter == filter)
            return info.format;
    return std::nullopt;
}

std::optional<MeshFormat> meshFormatOfPath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const MeshFormatInfo &info : meshFormats())
        if (info.suffix == suffix)
            return info.format;
    return std::nullopt;
}

MeshExportResult exportScene(const Scene &scene, const QString &name, const QString &folder, const QString &path,
                             MeshFormat format, const MeshExportOptions &options)
{
    return write(sceneComponents(scene, name, folder), QFileInfo(name).completeBaseName(), path, format, options);
}

MeshExportResult exportVrmlFile(const QString &input, const QString &path, MeshFormat format,
                                const MeshExportOptions &options)
{
    return write(vrmlComponents(input), QFileInfo(input).completeBaseName(), path, format, options);
}
