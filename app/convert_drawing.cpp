// The converter's drawing module: every output that needs Coin or OpenGL, loaded by plovera-convert
// only when such an output is asked for (see convert/drawing.h).
#include "convert/drawing.h"
#include "render/offscreen.h"
#include "render/vrmlloader.h"

#include <QBuffer>

extern "C" Q_DECL_EXPORT void plovera_draw_png(const DrawingRequest &request, DrawingResult &result)
{
    const VrmlLoadResult scene =
        request.vrml.isEmpty() ? loadVrml(request.path) : loadVrmlText(request.vrml, request.path, request.folder);
    if (!scene.ok()) {
        result.detail = scene.detail; // it names the file and the line
        return;
    }
    const OffscreenImage picture = renderOffscreen(scene.root, request.width, request.height);
    if (!picture.ok()) {
        result.detail = picture.detail;
        return;
    }
    QBuffer buffer(&result.bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.image.save(&buffer, "PNG"))
        result.detail = QStringLiteral("%1: cannot encode the picture").arg(request.output);
}
