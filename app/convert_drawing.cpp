// The converter's drawing module: every output that needs Coin or OpenGL, loaded by plovera-convert
// only when such an output is asked for (see convert/drawing.h).
#include "convert/drawing.h"
#include "export/componentgraph.h"
#include "export/meshexport.h"
#include "export/vrmlmeshwriter.h"
#include "files/vrmlwriter.h"
#include "import/modelimport.h"
#include "io/atomicfile.h"
#include "render/offscreen.h"
#include "vrml/vrmlloader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <stdexcept>

namespace {

QString folderOf(const DrawingRequest &request)
{
    return QFileInfo(request.input).absolutePath();
}

// The editor imports models through the converter in a process of its own and asks, through
// PLOVERA_ANNOUNCE_WRITES, to be told every file before it is made: a line "writing\tPATH" on
// standard output (the path percent-encoded, so that any name stays one line), there at once, so that what a crash or a
// limit cut short can be taken back.
WriteNotice writeNotice()
{
    if (!qEnvironmentVariableIsSet("PLOVERA_ANNOUNCE_WRITES"))
        return {};
    return [](const QString &path) {
        std::fputs(("writing\t" + path.toUtf8().toPercentEncoding("/") + '\n').constData(), stdout);
        std::fflush(stdout);
    };
}

// One context for every picture of the run. It stays to the end of the process: Coin and the GL
// driver keep state until then.
OffscreenRenderer &renderer()
{
    static auto *const renderer = new OffscreenRenderer;
    return *renderer;
}

// Reads the input and writes its picture.
void drawPicture(const DrawingRequest &request, DrawingResult &result)
{
    VrmlLineMap lines;
    QByteArray text = request.scene ? VrmlText(*request.scene, &lines) : QByteArray();
    // A model is drawn as the VRML of its meshes, its embedded images written out for the while.
    std::optional<QTemporaryDir> images;
    ModelMeshes model;
    if (request.model) {
        images.emplace();
        if (!images->isValid()) {
            result.detail =
                QStringLiteral("%1: cannot make a temporary folder: %2").arg(request.input, images->errorString());
            return;
        }
        model = readModel(request.input, images->path());
        if (!model.ok()) {
            result.detail = model.detail;
            return;
        }
        text = vrmlMeshText(model.meshes, images->path());
        model.meshes.components.clear();
    }
    const VrmlLoadResult scene =
        request.scene || request.model
            ? loadVrmlText(text, request.input, request.model ? images->path() : folderOf(request))
            : loadVrml(request.input);
    if (!scene.ok()) {
        result.detail = scene.detail; // it names the file and the line
        return;
    }
    PictureOptions options;
    options.view = request.view;
    std::copy(std::begin(request.background), std::end(request.background), options.background);
    options.axes = request.axes;
    options.samples = request.samples;
    options.fileBackground = !request.backgroundGiven;
    // Each picture is encoded and written as soon as it is drawn; a turntable's pictures share one
    // view of the scene.
    const int count = std::max(1, request.turntable);
    const auto write = [&](int index, const QImage &image) {
        const QString path =
            request.turntable > 0 ? turntablePicturePath(request.output, index, count) : request.output;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG")) {
            result.detail = QStringLiteral("%1: cannot encode the picture").arg(path);
            return false;
        }
        const FileWriteResult written = writeFileAtomically(path, png);
        if (!written.ok())
            result.detail = QStringLiteral("%1: %2").arg(path, written.detail);
        return written.ok();
    };
    const QString drawn = renderer().renderTurntable(scene.root, request.width, request.height, options, count, write);
    if (!drawn.isEmpty())
        result.detail = drawn;
    if (!result.ok())
        return;
    // What was left out of a picture that was drawn: in a scene, by component and property.
    if (request.model) {
        result.warnings = model.meshes.warnings;
    } else if (request.scene) {
        result.warnings = sceneWarningTexts(*request.scene, text, lines, request.input, scene.warnings);
    } else {
        for (const VrmlWarning &warning : scene.warnings)
            result.warnings << warning.toString();
    }
}

} // namespace

// What a file asks for is counted before it is built; where Coin or a library still runs out of
// memory, the input is too large: exit 1, never an abort.
extern "C" Q_DECL_EXPORT void plovera_draw_picture(const DrawingRequest &request, DrawingResult &result)
{
    try {
        drawPicture(request, result);
        return;
    } catch (const std::bad_alloc &) {
    } catch (const std::length_error &) {
    }
    result.warnings.clear();
    result.detail = QStringLiteral("%1: too large to draw, not enough memory").arg(request.input);
}

extern "C" Q_DECL_EXPORT void plovera_write_meshes(const DrawingRequest &request, DrawingResult &result)
{
    if (!request.format || !request.format->mesh) {
        result.detail = QStringLiteral("%1: not a mesh format").arg(request.output);
        return;
    }
    const MeshFormat format = *request.format->mesh;
    const MeshExportOptions options{request.detail, request.unit};
    if (request.model) {
        const ModelWriteResult written =
            writeModelMeshes(request.input, request.output, format, options, {}, writeNotice());
        result.detail = written.detail;
        result.warnings = written.warnings;
        return;
    }
    const MeshExportResult exported =
        request.scene ? exportScene(*request.scene, request.input, folderOf(request), request.output, format, options)
                      : exportVrmlFile(request.input, request.output, format, options);
    result.detail = exported.detail;
    result.warnings = exported.warnings;
}
