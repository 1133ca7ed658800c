#include "convert/converter.h"

#include "export/meshexport.h"
#include "files/atomicfile.h"
#include "files/jsonscene.h"
#include "files/scenefile.h"
#include "files/vrmlwriter.h"
#include "render/offscreen.h"
#include "render/vrmlloader.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <cerrno>

namespace {

const char kUsage[] =
    "Usage: plovera-convert INPUT OUTPUT [--size WxH] [--meshes] [--detail low|normal|high]\n"
    "       plovera-convert --help | --version\n"
    "\n"
    "Converts a Plovera scene, draws it, or writes it as triangle meshes.\n"
    "  INPUT   a scene file (.qln), a JSON scene (.json) or a VRML file (.wrl)\n"
    "  OUTPUT  a VRML 2.0 file (.wrl), a scene file (.qln), a JSON scene (.json),\n"
    "          - to write VRML to standard output, a picture (.png), or meshes:\n"
    "          glTF 2.0 (.glb, .gltf), STL (.stl), OBJ (.obj and .mtl), X3D (.x3d),\n"
    "          PLY (.ply), VRML 2.0 of IndexedFaceSets alone (.wrl with --meshes);\n"
    "          a VRML INPUT can be drawn or written as meshes\n"
    "  --size WxH  the picture's size in pixels (default 800x600)\n"
    "  --meshes    write a .wrl OUTPUT as meshes instead of primitive shapes\n"
    "  --detail D  how finely meshes follow curved shapes: low, normal (default) or high\n"
    "\n"
    "Exit status: 0 done; 1 the input cannot be read or the output cannot be written;\n"
    "2 wrong usage.\n";

enum class Format { Unknown, Scene, Json, Vrml, Png, Stdout };

Format formatOf(const QString &path)
{
    if (path == QLatin1String("-"))
        return Format::Stdout;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("qln"))
        return Format::Scene;
    if (suffix == QLatin1String("json"))
        return Format::Json;
    if (suffix == QLatin1String("wrl"))
        return Format::Vrml;
    if (suffix == QLatin1String("png"))
        return Format::Png;
    return Format::Unknown;
}

class Run
{
public:
    Run(QIODevice &out, QIODevice &err) : m_out(out), m_err(err) {}

    int usage(const QString &problem)
    {
        say(QStringLiteral("plovera-convert: ") + problem + QLatin1Char('\n'));
        m_err.write(kUsage);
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
                return print(kUsage);
            if (arg == QLatin1String("--version"))
                return print("plovera-convert " PLOVERA_VERSION "\n");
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
        const std::optional<MeshFormat> meshFormat = meshFormatOfPath(output);
        const bool toMeshes = meshFormat && (meshFormat != MeshFormat::VrmlMeshes || meshes);
        if (meshes && !toMeshes)
            return usage(QStringLiteral("--meshes applies only to a .wrl OUTPUT"));
        if (!detail.isEmpty() && !toMeshes)
            return usage(QStringLiteral("--detail applies only to meshes"));
        MeshExportOptions options;
        if (detail == QLatin1String("low"))
            options.detail = MeshDetail::Low;
        else if (detail == QLatin1String("high"))
            options.detail = MeshDetail::High;
        else if (!detail.isEmpty() && detail != QLatin1String("normal"))
            return usage(QStringLiteral("--detail %1: expected low, normal or high").arg(detail));
        if (outFormat == Format::Unknown && !toMeshes)
            return usage(QStringLiteral("%1: OUTPUT must end in .wrl, .qln, .json, .png, .glb, .gltf, .stl, .obj, "
                                        ".x3d or .ply, or be -")
                             .arg(output));
        if (in == Format::Vrml && outFormat != Format::Png && !toMeshes)
            return usage(
                QStringLiteral("%1: a VRML file can only be drawn (OUTPUT .png) or written as meshes").arg(input));
        int width = 800;
        int height = 600;
        if (!size.isEmpty()) {
            if (outFormat != Format::Png)
                return usage(QStringLiteral("--size applies only to a .png OUTPUT"));
            if (!parseSize(size, &width, &height))
                return usage(QStringLiteral("--size %1: expected WxH, each from 1 to %2").arg(size).arg(kMaxSide));
        }
        if (in == Format::Vrml && toMeshes)
            return exported(exportVrmlFile(input, output, *meshFormat, options));
        if (in == Format::Vrml)
            return draw(loadVrml(input), output, width, height);

        Scene scene;
        if (in == Format::Scene) {
            const SceneReadResult read = LoadSceneFile(input, scene);
            if (!read.ok())
                return failure(input, read.detail);
        } else {
            QFile file(input);
            if (!file.open(QIODevice::ReadOnly))
                return failure(input, file.errorString());
            const JsonReadResult read = readJsonScene(file.readAll(), scene);
            if (!read.ok())
                return failure(input, read.detail);
        }

        if (toMeshes) // relative addresses in the scene resolve against the input's folder
            return exported(exportScene(scene, input, QFileInfo(input).absolutePath(), output, *meshFormat, options));
        switch (outFormat) {
        case Format::Png:
            // Relative addresses in the scene resolve against the input's folder.
            return draw(loadVrmlText(VrmlText(scene), input, QFileInfo(input).absolutePath()), output, width, height);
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

    // Warnings go before the outcome: what was left out of a file that was written.
    int exported(const MeshExportResult &result)
    {
        for (const QString &warning : result.warnings)
            say(QStringLiteral("plovera-convert: warning: %1\n").arg(warning));
        if (!result.ok()) {
            say(QStringLiteral("plovera-convert: %1\n").arg(result.detail));
            return 1;
        }
        return 0;
    }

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

    int draw(const VrmlLoadResult &scene, const QString &output, int width, int height)
    {
        if (!scene.ok()) {
            // The reader's message names the file and the line.
            say(QStringLiteral("plovera-convert: %1\n").arg(scene.detail));
            return 1;
        }
        const OffscreenImage picture = renderOffscreen(scene.root, width, height);
        if (!picture.ok()) {
            say(QStringLiteral("plovera-convert: %1\n").arg(picture.detail));
            return 1;
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.image.save(&buffer, "PNG"))
            return failure(output, QStringLiteral("cannot encode the picture"));
        return written(output, writeFileAtomically(output, png));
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
        const int error = errno;
        // A reader that stopped reading (head, a closed pager) wants no more, not even a message.
        if (error == EPIPE)
            return 1;
        return failure(QStringLiteral("-"), error != 0 ? systemErrorText(error) : m_out.errorString());
    }

    void say(const QString &text) { m_err.write(text.toUtf8()); }

    QIODevice &m_out;
    QIODevice &m_err;
};

} // namespace

int runConverter(const QStringList &arguments, QIODevice &out, QIODevice &err)
{
    return Run(out, err).main(arguments);
}
