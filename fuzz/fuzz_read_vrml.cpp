// VRML reading on arbitrary bytes: reading, checking, fitting the camera and walking every shape of
// whatever is read must neither crash nor hang nor trip a sanitizer. Any refusal is fine. The reader
// of the program's own written form must read exactly as the full reader does: the same refusal,
// warnings and graph.
#include "coingraphtext.h"
#include "render/sceneview.h"
#include "vrml/vrmlfastread.h"
#include "vrml/vrmlloader.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/actions/SoCallbackAction.h>

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

SoCallbackAction::Response count(void *data, SoCallbackAction *, const SoNode *)
{
    ++*static_cast<long *>(data);
    return SoCallbackAction::CONTINUE;
}

QStringList texts(const VrmlWarnings &warnings)
{
    QStringList lines;
    for (const VrmlWarning &w : warnings)
        lines << w.toString() + QStringLiteral(" [%1 %2 %3]").arg(w.nodeLine).arg(w.topLevel).arg(w.depth);
    return lines;
}

void differ(const char *what)
{
    std::fprintf(stderr, "the written-form reader and the full reader differ: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // Relative addresses lead nowhere; absolute ones (/dev/zero, /etc/passwd…) are tried as in use.
    static const QString folder = QDir::tempPath() + QStringLiteral("/plovera-fuzz-nowhere");
    // The program's own limits: what a file expands to is bounded as it is for the user.
    const VrmlLoadResult result = loadVrmlText(bytes, QStringLiteral("fuzz.wrl"), folder);
    setWrittenReaderEnabled(false);
    const VrmlLoadResult full = loadVrmlText(bytes, QStringLiteral("fuzz.wrl"), folder);
    setWrittenReaderEnabled(true);
    if (result.detail != full.detail)
        differ("refusal");
    if (texts(result.warnings) != texts(full.warnings))
        differ("warnings");
    if (bool(result.root) != bool(full.root))
        differ("graph");
    if (result.root) {
        const QByteArray quick = coinGraphText(result.root.get());
        const QByteArray whole = coinGraphText(full.root.get());
        if (quick != whole) {
            std::fprintf(stderr, "%s\n----\n%s\n", quick.constData(), whole.constData());
            differ("graph");
        }
    }
    if (!result.ok())
        return 0;
    const SbViewportRegion viewport(64, 48);
    SceneView view;
    view.setScene(result.root, viewport, true);
    view.clipToScene(viewport);
    // Shapes make their triangles, lines and points the way drawing them does.
    long primitives = 0;
    SoCallbackAction action(viewport);
    action.addTriangleCallback(
        SoNode::getClassTypeId(),
        [](void *data, SoCallbackAction *, const SoPrimitiveVertex *, const SoPrimitiveVertex *,
           const SoPrimitiveVertex *) { ++*static_cast<long *>(data); },
        &primitives);
    action.addLineSegmentCallback(
        SoNode::getClassTypeId(),
        [](void *data, SoCallbackAction *, const SoPrimitiveVertex *, const SoPrimitiveVertex *) {
            ++*static_cast<long *>(data);
        },
        &primitives);
    action.addPointCallback(
        SoNode::getClassTypeId(),
        [](void *data, SoCallbackAction *, const SoPrimitiveVertex *) { ++*static_cast<long *>(data); }, &primitives);
    action.addPreCallback(SoNode::getClassTypeId(), count, &primitives);
    action.apply(view.top());
    return 0;
}
