/*
 * Turns a component graph, built from a scene or read from a VRML file, into meshes and writes
 * them in the chosen format, returning one result with an error and warnings. exportScene and
 * exportVrmlFile each build the graph inside guarded, which turns a failed allocation into an
 * error message. write tessellates the graph, frees it, and passes the meshes to writeVrmlMeshes
 * or to writeMeshes, which picks the writer by format.
 */
#include "export/meshexport.h"

#include "export/componentgraph.h"
#include "export/gltfwriter.h"
#include "export/htmlwriter.h"
#include "export/objwriter.h"
#include "export/plywriter.h"
#include "export/stlwriter.h"
#include "export/tessellate.h"
#include "export/threemfwriter.h"
#include "export/vrmlmeshwriter.h"
#include "export/x3dwriter.h"
#include "io/atomicfile.h"

#include <QFileInfo>

#include <new>
#include <stdexcept>

namespace {

float complexityOf(MeshDetail detail)
{
    // Maps the detail setting to the complexity given to tessellate; any value not listed here
    // gets Normal's 0.5.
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
    // The graph's warnings are kept even when the graph failed, with repeats dropped.
    result.warnings = graph.warnings;
    result.warnings.removeDuplicates();
    if (!graph.ok()) {
        result.detail = graph.detail;
        return result;
    }
    // glTF (and the web page, a glTF file inside) draws one mesh wherever it is placed.
    const bool share = format == MeshFormat::Glb || format == MeshFormat::Gltf || format == MeshFormat::WebPage;
    // share is true only for glTF and the web page, because writeMeshes asserts that no other
    // format receives shared shapes.
    MeshScene meshes = tessellate(graph, complexityOf(options.detail), options.maxTriangles, share);
    meshes.name = name;
    result.warnings << meshes.warnings;
    result.warnings.removeDuplicates();
    graph = ComponentGraph(); // Coin's scene is no longer needed: its memory goes before the files are made

    // VRML meshes have their own writer, because writeMeshes rejects that format.
    if (format == MeshFormat::VrmlMeshes) {
        result.detail = writeVrmlMeshes(std::move(meshes), path).detail;
        return result;
    }
    result.detail = writeMeshes(std::move(meshes), path, format, options).detail;
    return result;
}

// Runs an export; what asks for more memory than there is (in Coin or a library, past every count
// made before) fails as too large instead of ending the program.
template <typename Export>
MeshExportResult guarded(const QString &input, Export run)
{
    MeshExportResult result;
    try {
        // run covers building the graph, tessellating and writing, so allocation failures in any
        // of these reach the handlers below.
        return run();
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    // Only std::bad_alloc and std::length_error end up here; any other exception passes on to the
    // caller.
    result.detail = QStringLiteral("%1: too large to export, not enough memory").arg(input);
    return result;
}

} // namespace

MeshWriteResult writeMeshes(MeshScene &&meshes, const QString &path, MeshFormat format,
                            const MeshExportOptions &options)
{
    Q_ASSERT(meshes.shapes.empty() || format == MeshFormat::Glb || format == MeshFormat::Gltf ||
             format == MeshFormat::WebPage);
    switch (format) {
    case MeshFormat::Glb:
    case MeshFormat::Gltf:
        return writeGltf(std::move(meshes), path, format == MeshFormat::Glb);
    case MeshFormat::Stl:
        return writeStl(std::move(meshes), path);
    case MeshFormat::X3d:
        return writeX3d(std::move(meshes), path);
    case MeshFormat::ThreeMf:
        return writeThreeMf(std::move(meshes), path, options.unit);
    case MeshFormat::WebPage:
        return writeHtml(std::move(meshes), path);
    case MeshFormat::Obj:
        return writeObj(std::move(meshes), path);
    case MeshFormat::Ply:
        return writePly(std::move(meshes), path);
    default:
        break;
    }
    // VRML meshes are written by writeVrmlMeshes.
    return {QStringLiteral("%1: not a format of meshes in one go").arg(path)};
}

MeshExportResult exportScene(const Scene &scene, const QString &name, const QString &folder, const QString &path,
                             MeshFormat format, const MeshExportOptions &options)
{
    return guarded(name, [&] {
        // The scene is named after the input without its last suffix, for example "arm.part.iv"
        // gives "arm.part".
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
