#include "export/meshexport.h"

#include "export/assimpwriter.h"
#include "export/componentgraph.h"
#include "export/gltfwriter.h"
#include "export/tessellate.h"
#include "export/vrmlmeshwriter.h"
#include "io/atomicfile.h"

#include <QFileInfo>

#include <new>
#include <stdexcept>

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
    MeshScene meshes = tessellate(graph, complexityOf(options.detail), options.maxTriangles);
    meshes.name = name;
    result.warnings << meshes.warnings;
    result.warnings.removeDuplicates();
    graph = ComponentGraph(); // Coin's scene is no longer needed: its memory goes before the files are made

    if (format == MeshFormat::VrmlMeshes) {
        const FileWriteResult written = writeFileAtomically(path, vrmlMeshText(meshes, QFileInfo(path).absolutePath()));
        if (!written.ok())
            result.detail = QStringLiteral("%1: %2").arg(path, written.detail);
        return result;
    }
    const MeshWriteResult written = format == MeshFormat::Glb || format == MeshFormat::Gltf
                                        ? writeGltf(std::move(meshes), path, format == MeshFormat::Glb)
                                        : writeWithAssimp(std::move(meshes), path, format);
    result.detail = written.detail;
    return result;
}

// Runs an export; what asks for more memory than there is (in Coin or a library, past every count
// made before) fails as too large instead of ending the program.
template <typename Export>
MeshExportResult guarded(const QString &input, Export run)
{
    MeshExportResult result;
    try {
        return run();
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    result.detail = QStringLiteral("%1: too large to export, not enough memory").arg(input);
    return result;
}

} // namespace

MeshExportResult exportScene(const Scene &scene, const QString &name, const QString &folder, const QString &path,
                             MeshFormat format, const MeshExportOptions &options)
{
    return guarded(name, [&] {
        return write(sceneComponents(scene, name, folder), QFileInfo(name).completeBaseName(), path, format, options);
    });
}

MeshExportResult exportVrmlFile(const QString &input, const QString &path, MeshFormat format,
                                const MeshExportOptions &options)
{
    return guarded(input, [&] {
        return write(vrmlComponents(input), QFileInfo(input).completeBaseName(), path, format, options);
    });
}
