#include "convert/converter.h"

#include "convert/drawing.h"
#include "convert/usage.h"
#include "files/atomicfile.h"
#include "files/jsonscene.h"
#include "files/scenefile.h"
#include "files/vrmlwriter.h"
#include "scene/regularfile.h"

#include <QFileInfo>
#include <QIODevice>

#include <cerrno>

namespace {

enum class Format { Unknown, Scene, Json, Vrml, Png, Stdout };

const DrawnOutput *drawnOutput(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const DrawnOutput &output : kDrawnOutputs) {
        if (suffix == QLatin1StringView(output.suffix))
            return &output;
    }
    return nullptr;
}

Format formatOf(const QString &path)
{
    if (path == QLatin1String("-"))
        return Format::Stdout;
    if (const DrawnOutput *drawn = drawnOutput(path); drawn && drawn->kind == DrawnKind::Picture)
        return Format::Png;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("qln"))
        return Format::Scene;
    if (suffix == QLatin1String("json"))
        return Format::Json;
    if (suffix == QLatin1String("wrl"))
        return Format::Vrml;
    return Format::Unknown;
}

class Run
{
public:
    Run(QIODevice &out, QIODevice &err) : m_out(out), m_err(err) {}

    int usage(const QString &problem)
    {
        say(QStringLiteral("plovera-convert: ") + problem + QLatin1Char('\n'));
        m_err.write(kConvertUsage);
        return 2;
    }

    int failure(const QString &file, const QString &what)
    {
        say(QStringLiteral("plovera-convert: %1: %2\n").arg(file, what));
        return 1;
    }

    int main(const QStringList &arguments)
    {
        QStringList files;
        QString size;
        QString detail;
        bool meshes = false;
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            const QString &arg = arguments.at(i);
            if (arg == QLatin1String("--help"))
                return print(kConvertUsage);
            if (arg == QLatin1String("--version"))
                return print(kConvertVersion);
            if (arg == QLatin1String("--size")) {
                if (++i == arguments.size())
                    return usage(QStringLiteral("--size needs WxH"));
                size = arguments.at(i);
                continue;
            }
            if (arg.startsWith(QLatin1String("--size="))) {
                size = arg.mid(7);
                continue;
            }
            if (arg == QLatin1String("--meshes")) {
                meshes = true;
                continue;
            }
            if (arg == QLatin1String("--detail")) {
                if (++i == arguments.size())
                    return usage(QStringLiteral("--detail needs low, normal or high"));
                detail = arguments.at(i);
                continue;
            }
            if (arg.startsWith(QLatin1String("--detail="))) {
                detail = arg.mid(9);
                continue;
            }
            if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-"))
                return usage(QStringLiteral("unknown option %1").arg(arg));
            files << arg;
        }
        if (files.size() != 2)
            return usage(QStringLiteral("expected INPUT and OUTPUT"));
        const QString &input = files.at(0);
        const QString &output = files.at(1);
        const Format in = formatOf(input);
        const Format outFormat = formatOf(output);
        if (in != Format::Scene && in != Format::Json && in != Format::Vrml)
            return usage(QStringLiteral("%1: INPUT must end in .qln, .json or .wrl").arg(input));
        // Meshes: .glb .gltf .stl .obj .x3d .ply, and .wrl with --meshes.
        const DrawnOutput *drawn = drawnOutput(output);
        const bool toMeshes = (drawn && drawn->kind == DrawnKind::Meshes) || (meshes && outFormat == Format::Vrml);
        if (meshes && !toMeshes)
            return usage(QStringLiteral("--meshes applies only to a .wrl OUTPUT"));
        if (!detail.isEmpty() && !toMeshes)
            return usage(QStringLiteral("--detail applies only to meshes"));
        DrawingRequest request;
        request.input = input;
        request.output = output;
        if (detail == QLatin1String("low"))
            request.detail = DrawingDetail::Low;
        else if (detail == QLatin1String("high"))
            request.detail = DrawingDetail::High;
        else if (!detail.isEmpty() && detail != QLatin1String("normal"))
            return usage(QStringLiteral("--detail %1: expected low, normal or high").arg(detail));
        if (outFormat == Format::Unknown && !toMeshes)
            return usage(QStringLiteral("%1: OUTPUT must end in .wrl, .qln, .json, .png, .glb, .gltf, .stl, .obj, "
                                        ".x3d or .ply, or be -")
                             .arg(output));
        if (in == Format::Vrml && outFormat != Format::Png && !toMeshes)
            return usage(
                QStringLiteral("%1: a VRML file can only be drawn (OUTPUT .png) or written as meshes").arg(input));
        if (!size.isEmpty()) {
            if (outFormat != Format::Png)
                return usage(QStringLiteral("--size applies only to a .png OUTPUT"));
            if (!parseSize(size, &request.width, &request.height))
                return usage(QStringLiteral("--size %1: expected WxH, each from 1 to %2").arg(size).arg(kMaxSide));
        }
        // What makes a picture or meshes: a .wrl OUTPUT is drawn only as meshes.
        const DrawnOutput &maker = drawn ? *drawn : kVrmlMeshes;
        if (in == Format::Vrml)
            return draw(maker, request);
        if (!toMeshes && in == Format::Scene && (outFormat == Format::Vrml || outFormat == Format::Stdout))
            return sceneFileToVrml(input, output);

        Scene scene;
        if (in == Format::Scene) {
            const SceneReadResult read = LoadSceneFile(input, scene);
            if (!read.ok())
                return failure(input, read.detail);
        } else {
            const FileBytes file = readRegularFile(input, kMaxJsonBytes);
            if (!file.ok())
                return failure(input, file.detail);
            const JsonReadResult read = readJsonScene(file.bytes, scene);
            if (!read.ok())
                return failure(input, read.detail);
        }

        request.scene = &scene;
        if (toMeshes)
            return draw(maker, request);
        switch (outFormat) {
        case Format::Png:
            return draw(maker, request);
        case Format::Stdout:
            return print(VrmlText(scene));
        case Format::Vrml:
            return written(output, WriteVrml(output, scene));
        case Format::Json:
            return written(output, writeFileAtomically(output, jsonSceneText(scene)));
        case Format::Scene: {
            const SceneWriteResult saved = SaveSceneFile(output, scene, Unencodable::Refuse);
            return saved.ok() ? 0 : failure(output, saved.detail);
        }
        default:
            return 2;
        }
    }

private:
    static constexpr int kMaxSide = 8192;
    static constexpr qint64 kMaxJsonBytes = qint64(256) << 20;

    static bool parseSize(const QString &text, int *width, int *height)
    {
        const QStringList parts = text.split(QLatin1Char('x'));
        if (parts.size() != 2)
            return false;
        bool okW = false;
        bool okH = false;
        *width = parts.at(0).toInt(&okW);
        *height = parts.at(1).toInt(&okH);
        return okW && okH && *width >= 1 && *height >= 1 && *width <= kMaxSide && *height <= kMaxSide;
    }

    // Pictures and meshes, by the drawing module. Warnings go before the outcome: what was left out
    // of a file that was written.
    int draw(const DrawnOutput &maker, const DrawingRequest &request)
    {
        DrawingResult result;
        if (const DrawingFunction function = drawingFunction(maker, &result.detail))
            function(request, result);
        for (const QString &warning : result.warnings)
            say(QStringLiteral("plovera-convert: warning: %1\n").arg(warning));
        if (!result.ok()) {
            say(QStringLiteral("plovera-convert: %1\n").arg(result.detail));
            return 1;
        }
        return 0;
    }

    // A record at a time, with no scene built: the text is the one VrmlText gives for the scene,
    // written to the file as it is made (for standard output, in a buffer reserved from the
    // input's size, so that a damaged input writes nothing).
    int sceneFileToVrml(const QString &input, const QString &output)
    {
        QByteArray bytes;
        const SceneReadResult opened = readSceneFileBytes(input, bytes);
        if (!opened.ok())
            return failure(input, opened.detail);
        SceneFileReader reader(bytes);
        const auto convert = [&reader](VrmlWriter &writer) {
            GeometryRecord record;
            while (reader.next(record))
                writer.append(record);
            return reader.result().ok();
        };
        if (output == QLatin1String("-")) {
            VrmlWriter writer(VrmlWriter::boundForSceneFile(bytes.size(), reader.count()));
            return convert(writer) ? print(writer.take()) : failure(input, reader.result().detail);
        }
        const FileWriteResult result = writeFileAtomically(output, [&](FileSink &sink) {
            VrmlWriter writer(kFilePiece, &sink);
            return convert(writer) && writer.finish();
        });
        return reader.result().ok() ? written(output, result) : failure(input, reader.result().detail);
    }

    int written(const QString &output, const FileWriteResult &result)
    {
        return result.ok() ? 0 : failure(output, result.detail);
    }

    // Standard output may be a full disk or a pipe whose reader has gone: every byte must arrive.
    int print(const QByteArray &text)
    {
        errno = 0;
        if (m_out.write(text) == text.size())
            return 0;
        return standardOutputFailed(errno, m_out.errorString(), m_err);
    }

    void say(const QString &text) { m_err.write(text.toUtf8()); }

    QIODevice &m_out;
    QIODevice &m_err;
};

} // namespace

int standardOutputFailed(int error, const QString &what, QIODevice &err)
{
    // A reader that stopped reading (head, a closed pager) wants no more, not even a message.
    if (error == EPIPE)
        return 1;
    err.write(QStringLiteral("plovera-convert: -: %1\n").arg(error != 0 ? systemErrorText(error) : what).toUtf8());
    return 1;
}

int runConverter(const QStringList &arguments, QIODevice &out, QIODevice &err)
{
    // Qt's own log lines (its image plugins' among them) are not the converter's output: what
    // matters of them reaches the user as the reader's warnings.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    const int status = Run(out, err).main(arguments);
    qInstallMessageHandler(previous);
    return status;
}
