/*
 * Builds a web page that needs nothing else: it finds and reads the viewer script, turns the scene
 * into one binary glTF, and writes a page whose head holds the escaped title, help text and
 * component list. The page's first script element holds the glTF as base64 and its second holds
 * the viewer script. The names and title are taken before the scene is moved into binaryGltf.
 */
#include "export/htmlwriter.h"

#include "export/gltfwriter.h"
#include "io/atomicfile.h"
#include "io/regularfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The viewer script is about 650 KB; anything far larger is not it.
constexpr qint64 kMaxViewerBytes = qint64(64) << 20;

// Escapes &, <, > and quotes so that names show as text and cannot open tags, then encodes as
// UTF-8 to match the page's charset.
QByteArray htmlText(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// A script inside a page ends at the first "</script": inside the script's strings and regular
// expressions, "<\/" means the same.
QByteArray asScriptElementText(QByteArray script)
{
    // Matches "</script" in any letter case and captures the word, so the replacement keeps its
    // case: "</SCRIPT" becomes "<\/SCRIPT".
    static const QRegularExpression end(QStringLiteral("</(script)"), QRegularExpression::CaseInsensitiveOption);
    // A script with neither sequence, the usual case, is returned as it is, with no decoding and
    // re-encoding.
    if (!script.contains("</") && !script.contains("<!--"))
        return script;
    QString text = QString::fromUtf8(script);
    text.replace(end, QStringLiteral("<\\/\\1"));
    text.replace(QStringLiteral("<!--"), QStringLiteral("<\\!--"));
    return text.toUtf8();
}

// The running program's folder (the converter makes no QCoreApplication).
QString programFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Falls back to the folder of the file that the /proc/self/exe link resolves to.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

} // namespace

QString viewerScriptPath()
{
    const QString programFolder = ::programFolder();
    const QString installed =
        QDir::cleanPath(programFolder + QStringLiteral("/" PLOVERA_DATA_DIR_FROM_BIN "/plovera-viewer.js"));
    if (QFileInfo(installed).isFile())
        return installed;
    // A program of the build uses the build's script, never one installed elsewhere.
    const QString build = QDir::cleanPath(QStringLiteral(PLOVERA_BUILD_DIR));
    // Appending '/' makes this a folder test: a build at /src/build accepts /src/build/bin but not
    // /src/build2/bin.
    if (QDir::cleanPath(programFolder).startsWith(build + QLatin1Char('/')) &&
        QFileInfo(QStringLiteral(PLOVERA_VIEWER_SCRIPT)).isFile())
        return QStringLiteral(PLOVERA_VIEWER_SCRIPT);
    return QString();
}

MeshWriteResult writeHtml(MeshScene &&scene, const QString &path)
{
    const QString viewerPath = viewerScriptPath();
    if (viewerPath.isEmpty())
        return {QStringLiteral("%1: the web page viewer (plovera-viewer.js) is not installed").arg(path)};
    const FileBytes viewer = readRegularFile(viewerPath, kMaxViewerBytes);
    if (!viewer.ok())
        return {QStringLiteral("%1: the web page viewer cannot be read: %2").arg(path, viewer.detail)};

    // The names and title must be built here, because the scene is moved into binaryGltf below.
    QByteArray names;
    for (const MeshComponent &component : scene.components)
        names += "<li>" + htmlText(component.name) + "</li>\n";
    const QByteArray title = htmlText(scene.name);
    QString error;
    const QByteArray glb = binaryGltf(std::move(scene), QFileInfo(path).absolutePath(), &error);
    // binaryGltf returns empty bytes and sets error when the scene is too large for one .glb, so
    // the error decides failure, not the size of the bytes.
    if (!error.isEmpty())
        return {QStringLiteral("%1: %2").arg(path, error)};
    const QByteArray help = htmlText(QCoreApplication::translate(
        "MeshExport", "ドラッグで回転、ホイールで拡大・縮小、右ドラッグ (Shift+ドラッグ) で移動"));

    // The scene's script element has a type other than JavaScript, so the browser keeps its base64
    // text without running it. The element is left open here and closed by tail.
    const QByteArray head =
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"generator\" content=\"Plovera\">\n<title>" +
        title +
        "</title>\n<style>\n"
        "html,body{margin:0;height:100%;overflow:hidden;background:#000;color:#ddd;font:13px sans-serif}\n"
        "body{display:flex}\n"
        "#view{position:relative;flex:1;min-width:0}\n"
        "#view canvas{display:block;width:100%;height:100%;touch-action:none}\n"
        "#label{position:absolute;pointer-events:none;background:rgba(0,0,0,.8);color:#fff;padding:2px 6px;"
        "border-radius:3px;white-space:pre}\n"
        "#side{width:240px;flex:none;overflow:auto;background:#1c1c1c;box-sizing:border-box;padding:8px}\n"
        "#side h1{font-size:14px;margin:0 0 4px;overflow-wrap:anywhere}\n"
        "#help{color:#999;font-size:12px;margin:0 0 8px}\n"
        "#parts{margin:0;padding-left:3em}\n"
        "#parts li{cursor:default;white-space:pre;overflow:hidden;text-overflow:ellipsis}\n"
        "#parts li.lit{background:#444;color:#fff}\n"
        "</style>\n</head>\n<body>\n"
        "<div id=\"view\"><div id=\"label\" hidden></div></div>\n"
        "<div id=\"side\"><h1>" +
        title + "</h1>\n<p id=\"help\">" + help + "</p>\n<ol id=\"parts\">\n" + names +
        "</ol></div>\n<script id=\"plovera-scene\" type=\"application/octet-stream\">";
    // The viewer goes through asScriptElementText so that no "</script" inside it ends its element
    // early.
    const QByteArray tail =
        "</script>\n<script>\n" + asScriptElementText(viewer.bytes) + "\n</script>\n</body>\n</html>\n";
    // The scene's base64 goes to the file a piece at a time: no second copy of the scene is held.
    const FileWriteResult written = writeFileAtomically(path, [&](FileSink &sink) {
        if (!sink.write(head.constData(), head.size()))
            return false;
        // Each piece is a multiple of three bytes, so its base64 has no "=" padding and the pieces
        // join into the same text as the whole scene encoded at once. With a kFilePiece of 4096, a
        // piece would be 3072 bytes and 4096 characters. Only the last piece may be shorter and
        // padded.
        constexpr qsizetype kPiece = kFilePiece / 4 * 3; // whole groups of three bytes
        for (qsizetype at = 0; at < glb.size(); at += kPiece) {
            const QByteArray text =
                QByteArray::fromRawData(glb.constData() + at, std::min(kPiece, glb.size() - at)).toBase64();
            // Each write that fails returns false at once, so nothing is written after a failure.
            if (!sink.write(text.constData(), text.size()))
                return false;
        }
        return sink.write(tail.constData(), tail.size());
    });
    // An empty message means the page was written.
    return {written.ok() ? QString() : QStringLiteral("%1: %2").arg(path, written.detail)};
}
