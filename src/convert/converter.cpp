#include "convert/converter.h"

#include "convert/drawing.h"
#include "convert/usage.h"
#include "files/jsonscene.h"
#include "files/scenefile.h"
#include "files/vrmlwriter.h"
#include "formats/modelformats.h"
#include "formats/outputformats.h"
#include "io/atomicfile.h"
#include "io/regularfile.h"
#include "scene/filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QScopeGuard>

#include <cerrno>
#include <optional>
#include <span>

#include <sys/stat.h>

namespace {

// "a, b or c"
QString listed(const QStringList &items)
{
    return items.size() < 2
               ? items.join(QString())
               : items.first(items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + items.last();
}

// The suffixes the converter writes, as its messages list them: "wrl, qln, … or ply", each after
// dot.
QString outputList(const QString &dot = QString())
{
    QStringList suffixes = outputSuffixes();
    for (QString &suffix : suffixes)
        suffix.prepend(dot);
    return listed(suffixes);
}

bool isInput(const OutputFormat *format)
{
    return format && (format->kind == OutputKind::Scene || format->kind == OutputKind::JsonScene ||
                      format->kind == OutputKind::Vrml);
}

// The suffixes of gzip-compressed VRML, which the reader inflates.
const QLatin1StringView kGzipVrmlSuffixes[] = {QLatin1StringView(".wrz"), QLatin1StringView(".wrl.gz")};

// What an INPUT holds, by its suffix: a scene file, a JSON scene or VRML (gzip-compressed too).
const OutputFormat *inputFormatOfPath(const QString &path)
{
    for (const QLatin1StringView suffix : kGzipVrmlSuffixes)
        if (path.endsWith(suffix, Qt::CaseInsensitive))
            return outputFormatOfPath(QStringLiteral("x.wrl"));
    return outputFormatOfPath(path);
}

// The name of an INPUT without its suffix: "a" for "a.qln" and for "a.wrl.gz".
QString inputBaseName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    for (const QLatin1StringView suffix : kGzipVrmlSuffixes)
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return name.chopped(suffix.size());
    return QFileInfo(path).completeBaseName();
}

// Why a scene file cannot be read, as the editor says it: a file that does not start as a scene
// file does is named so before the reader's detail.
QString sceneReadText(const SceneReadResult &result)
{
    return result.error == SceneFileError::BadDescriptor
               ? QStringLiteral("not a Plovera scene file: %1").arg(result.detail)
               : result.detail;
}

// The file a name leads to (links followed), by device and inode; nothing when there is none.
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &) const = default;
};

std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

bool is(const OutputFormat *format, OutputKind kind)
{
    return format && format->kind == kind;
}

class Run
{
public:
    Run(QIODevice &out, QIODevice &err) : m_out(out), m_err(err) {}

    // Wrong usage: what is wrong, on one line, and where the help is.
    int usage(const QString &problem)
    {
        say(QStringLiteral("plovera-convert: %1\nTry 'plovera-convert --help'.\n").arg(problem));
        return 2;
    }

    // A run refused before anything is written, for a reason the line says: exit 2 as for usage.
    int refuse(const QString &file, const QString &what)
    {
        say(QStringLiteral("plovera-convert: %1: %2\n").arg(file, what));
        return 2;
    }

    int failure(const QString &file, const QString &what)
    {
        say(QStringLiteral("plovera-convert: %1: %2\n").arg(file, what));
        return 1;
    }

    int main(const QStringList &arguments)
    {
        Options options;
        QStringList files;
        // An option's value follows it, or follows "=" in the same argument.
        struct Valued
        {
            const char *name;
            QString Options::*value;
            const char *missing;
        };
        static const Valued valued[] = {
            {"--size", &Options::size, "--size needs WxH"},
            {"--detail", &Options::detail, "--detail needs low, normal or high"},
            {"--unit", &Options::unit, "--unit needs micron, millimeter, centimeter, inch, foot or meter"},
            {"--view", &Options::view, "--view needs fit, front, back, left, right, top, bottom or iso"},
            {"--background", &Options::background, "--background needs R,G,B"},
            {"--samples", &Options::samples, "--samples needs N"},
            {"--thumbnail", &Options::thumbnail, "--thumbnail needs SIZE"},
            {"--turntable", &Options::turntable, "--turntable needs N"},
            {"--to", &Options::to, "--to needs FORMAT"},
            {"--out-dir", &Options::outDir, "--out-dir needs DIR"},
        };
        for (qsizetype i = 0; i < arguments.size(); ++i) {
            const QString &arg = arguments.at(i);
            if (arg == QLatin1String("--help"))
                return print(kConvertUsage);
            if (arg == QLatin1String("--version"))
                return print(kConvertVersion);
            if (arg == QLatin1String("--meshes")) {
                options.meshes = true;
                continue;
            }
            if (arg == QLatin1String("--axes")) {
                options.axes = true;
                continue;
            }
            const Valued *option = nullptr;
            for (const Valued &v : valued) {
                const QLatin1StringView name(v.name);
                if (arg == name) {
                    if (++i == arguments.size())
                        return usage(QString::fromUtf8(v.missing));
                    options.*v.value = arguments.at(i);
                    option = &v;
                } else if (arg.startsWith(name) && arg.mid(name.size()).startsWith(QLatin1Char('='))) {
                    options.*v.value = arg.mid(name.size() + 1);
                    option = &v;
                }
            }
            if (option)
                continue;
            if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-"))
                return usage(QStringLiteral("unknown option %1").arg(arg));
            files << arg;
        }
        if (options.to.isEmpty() && options.outDir.isEmpty()) {
            if (files.size() != 2)
                return usage(QStringLiteral("expected INPUT and OUTPUT"));
            Job job;
            if (const int status = plan(files.at(0), files.at(1), options, job))
                return status;
            if (const int status = refuseToReplaceInputs({&job, 1}))
                return status;
            return run(job);
        }
        return batch(files, options);
    }

private:
    struct Options
    {
        QString size, detail, unit, view, background, samples, to, outDir, thumbnail, turntable;
        bool meshes = false;
        bool axes = false;
    };

    // One conversion, checked and ready to run.
    struct Job
    {
        const OutputFormat *in = nullptr;  // a scene file, a JSON scene or VRML; nullptr for a model
        const OutputFormat *out = nullptr; // nullptr for standard output
        bool toStdout = false;
        bool thumbnail = false; // a file manager's: none for a large input
        DrawingRequest request;
    };

    // Checks one conversion as asked: 0, or the usage error's exit code (said already).
    int plan(const QString &input, const QString &output, const Options &options, Job &job)
    {
        job.in = inputFormatOfPath(input);
        job.toStdout = output == QLatin1String("-");
        // Another program's model is read through assimp by the drawing module: it becomes VRML of its
        // meshes (.wrl), a picture of them or other meshes.
        const bool model = !isInput(job.in) && isModelPath(input);
        if (model)
            job.in = nullptr;
        if (!isInput(job.in) && !model)
            return usage(QStringLiteral("%1: INPUT must end in .qln, .json, .wrl, .wrz or .wrl.gz, or be a model "
                                        "(.stl, .obj, .gltf, .glb, .ply, .3mf, .dae, .fbx, .3ds, …)")
                             .arg(input));
        // --meshes asks for the meshes of the OUTPUT's suffix (.wrl: VRML of IndexedFaceSets alone).
        if (options.meshes) {
            const std::optional<MeshFormat> mesh = job.toStdout ? std::nullopt : meshFormatOfPath(output);
            if (!mesh)
                return usage(QStringLiteral("--meshes applies only to a .wrl OUTPUT"));
            job.out = &outputFormatOf(*mesh);
        } else if (!job.toStdout) {
            job.out = outputFormatOfPath(output);
            if (model && is(job.out, OutputKind::Vrml))
                job.out = &outputFormatOf(MeshFormat::VrmlMeshes);
        }
        const bool toMeshes = is(job.out, OutputKind::Meshes);
        if (!options.detail.isEmpty() && !toMeshes)
            return usage(QStringLiteral("--detail applies only to meshes"));
        DrawingRequest &request = job.request;
        request.input = input;
        request.output = output;
        request.format = job.out;
        request.model = model;
        if (!options.detail.isEmpty() && !parseName(options.detail, kMeshDetailNames, &request.detail))
            return usage(QStringLiteral("--detail %1: expected low, normal or high").arg(options.detail));
        if (!options.unit.isEmpty() && !(job.out && job.out->mesh == MeshFormat::ThreeMf))
            return usage(QStringLiteral("--unit applies only to a .3mf OUTPUT"));
        if (!options.unit.isEmpty() && !parseName(options.unit, kMeshUnitNames, &request.unit) &&
            !parseName(options.unit, kMeshUnitShortNames, &request.unit))
            return usage(
                QStringLiteral("--unit %1: expected micron, millimeter, centimeter, inch, foot or meter (um, mm, cm, "
                               "in, ft, m)")
                    .arg(options.unit));
        if (!job.out && !job.toStdout)
            return usage(
                QStringLiteral("%1: OUTPUT must end in %2, or be -").arg(output, outputList(QStringLiteral("."))));
        if (is(job.in, OutputKind::Vrml) && !(job.out && job.out->drawn()))
            return usage(
                QStringLiteral("%1: a VRML file can only be drawn (OUTPUT .png) or written as meshes").arg(input));
        if (model && !(job.out && job.out->drawn()))
            return usage(
                QStringLiteral("%1: a model can only be written as VRML (.wrl), drawn (.png) or written as meshes")
                    .arg(input));
        const bool toPicture = is(job.out, OutputKind::Picture);
        const auto pictureOnly = [&](const QString &value, const char *name) {
            return !value.isEmpty() && !toPicture
                       ? usage(QStringLiteral("%1 applies only to a .png OUTPUT").arg(QLatin1StringView(name)))
                       : 0;
        };
        if (const int status = pictureOnly(options.size, "--size"))
            return status;
        if (!options.size.isEmpty() && !parseSize(options.size, &request.width, &request.height))
            return usage(QStringLiteral("--size %1: expected WxH, each from 1 to %2").arg(options.size).arg(kMaxSide));
        if (const int status = pictureOnly(options.thumbnail, "--thumbnail"))
            return status;
        if (!options.thumbnail.isEmpty()) {
            bool number = false;
            const int side = options.thumbnail.toInt(&number);
            if (!options.size.isEmpty())
                return usage(QStringLiteral("--thumbnail and --size exclude each other"));
            if (!number || side < 1 || side > kMaxThumbnail)
                return usage(QStringLiteral("--thumbnail %1: expected a number from 1 to %2")
                                 .arg(options.thumbnail)
                                 .arg(kMaxThumbnail));
            request.width = request.height = side;
            job.thumbnail = true;
        }
        if (const int status = pictureOnly(options.view, "--view"))
            return status;
        if (!options.view.isEmpty() && !parseName(options.view, kViewDirectionNames, &request.view))
            return usage(QStringLiteral("--view %1: expected fit, front, back, left, right, top, bottom or iso")
                             .arg(options.view));
        if (const int status = pictureOnly(options.background, "--background"))
            return status;
        if (!options.background.isEmpty() && !parseColour(options.background, request.background))
            return usage(QStringLiteral("--background %1: expected R,G,B, each from 0 to 1").arg(options.background));
        request.backgroundGiven = !options.background.isEmpty();
        if (const int status = pictureOnly(options.samples, "--samples"))
            return status;
        if (!options.samples.isEmpty()) {
            bool number = false;
            request.samples = options.samples.toInt(&number);
            if (!number || request.samples < 1 || request.samples > kMaxSamples)
                return usage(QStringLiteral("--samples %1: expected a number from 1 to %2")
                                 .arg(options.samples)
                                 .arg(kMaxSamples));
        }
        if (const int status = pictureOnly(options.axes ? QStringLiteral("on") : QString(), "--axes"))
            return status;
        request.axes = options.axes;
        if (const int status = pictureOnly(options.turntable, "--turntable"))
            return status;
        if (!options.turntable.isEmpty()) {
            bool number = false;
            request.turntable = options.turntable.toInt(&number);
            if (!number || request.turntable < 1 || request.turntable > kMaxTurntable)
                return usage(QStringLiteral("--turntable %1: expected a number from 1 to %2")
                                 .arg(options.turntable)
                                 .arg(kMaxTurntable));
            if (job.thumbnail)
                return usage(QStringLiteral("--thumbnail and --turntable exclude each other"));
        }
        return 0;
    }

    // Runs a planned conversion: 0 done, 1 failed (said already).
    int run(Job &job)
    {
        DrawingRequest &request = job.request;
        const QString &input = request.input;
        const QString &output = request.output;
        const bool drawn = job.out && job.out->drawn();
        // A file manager asks for thumbnails as it lists a folder: a large file gets none rather
        // than a slow one.
        if (job.thumbnail && QFileInfo(input).size() > kMaxThumbnailInputBytes)
            return failure(
                input,
                QStringLiteral("larger than %1: no thumbnail is drawn").arg(byteSizeText(kMaxThumbnailInputBytes)));
        if (is(job.in, OutputKind::Vrml) || request.model)
            return draw(request);
        if (is(job.in, OutputKind::Scene) && (job.toStdout || is(job.out, OutputKind::Vrml)))
            return sceneFileToVrml(input, output);

        Scene scene;
        if (is(job.in, OutputKind::Scene)) {
            const SceneReadResult read = LoadSceneFile(input, scene);
            if (!read.ok())
                return failure(input, sceneReadText(read));
        } else {
            const FileBytes file = readRegularFile(input, kMaxJsonSceneBytes);
            if (!file.ok())
                return failure(input, file.detail);
            const JsonReadResult read = readJsonScene(file.bytes, scene);
            if (!read.ok())
                return failure(input, read.detail);
        }

        request.scene = &scene;
        const auto done = qScopeGuard([&request] { request.scene = nullptr; });
        if (drawn)
            return draw(request);
        if (job.toStdout)
            return print(VrmlText(scene));
        switch (job.out->kind) {
        case OutputKind::Vrml:
            return written(output, WriteVrml(output, scene));
        case OutputKind::JsonScene:
            return written(output, writeFileAtomically(output, jsonSceneText(scene)));
        case OutputKind::Scene: {
            const SceneWriteResult saved = SaveSceneFile(output, scene, Unencodable::Refuse);
            return saved.ok() ? 0 : failure(output, saved.detail);
        }
        default:
            return 2;
        }
    }

    // --to FORMAT --out-dir DIR IN...: DIR/NAME.FORMAT for each input, one after another in this
    // process (pictures in one OpenGL context). Every input is checked before anything is written;
    // then each failure is said on its line and the others go on. 1 when any failed.
    int batch(const QStringList &inputs, const Options &options)
    {
        if (options.to.isEmpty())
            return usage(QStringLiteral("--out-dir needs --to FORMAT"));
        if (options.outDir.isEmpty())
            return usage(QStringLiteral("--to needs --out-dir DIR"));
        if (inputs.isEmpty())
            return usage(QStringLiteral("expected INPUT files after --to and --out-dir"));
        QString suffix = options.to.toLower();
        if (suffix.startsWith(QLatin1Char('.')))
            suffix.remove(0, 1);
        if (suffix.isEmpty() || suffix.contains(QLatin1Char('/')) || !outputFormatOfPath(QStringLiteral("x.") + suffix))
            return usage(QStringLiteral("--to %1: expected %2").arg(options.to, outputList()));
        const QDir folder(options.outDir);
        std::vector<Job> jobs(size_t(inputs.size()));
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            const QString name = inputBaseName(inputs.at(i)) + QLatin1Char('.') + suffix;
            if (const int status = plan(inputs.at(i), folder.filePath(name), options, jobs[size_t(i)]))
                return status;
        }
        if (const int status = refuseToReplaceInputs(jobs))
            return status;
        if (!folder.exists() && !QDir().mkpath(options.outDir))
            return failure(options.outDir, QStringLiteral("cannot make the folder"));
        int status = 0;
        QHash<QString, QString> madeFrom; // each output and the input that made it
        for (Job &job : jobs) {
            const QString output = QFileInfo(job.request.output).absoluteFilePath();
            if (const auto it = madeFrom.constFind(output); it != madeFrom.constEnd()) {
                status = failure(
                    job.request.input,
                    QStringLiteral("not converted: %1 is the output of %2 already").arg(job.request.output, *it));
                continue;
            }
            madeFrom.insert(output, job.request.input);
            if (run(job) != 0)
                status = 1;
        }
        return status;
    }

    // An output that is one of the inputs (by its name, through a link, or as the output folder
    // lies) would destroy it, in a batch even before it is read: refused before anything is
    // written, naming both. Names are compared by the files they lead to.
    int refuseToReplaceInputs(std::span<const Job> jobs)
    {
        std::vector<std::pair<FileIdentity, const QString *>> inputs;
        for (const Job &job : jobs)
            if (const std::optional<FileIdentity> id = identityOf(job.request.input))
                inputs.emplace_back(*id, &job.request.input);
        for (const Job &job : jobs) {
            if (job.toStdout)
                continue;
            QStringList files = outputFiles(job.request.output, *job.out);
            if (job.request.turntable > 0) {
                files.clear();
                for (int i = 0; i < job.request.turntable; ++i)
                    files << turntablePicturePath(job.request.output, i, job.request.turntable);
            }
            for (const QString &file : std::as_const(files)) {
                const std::optional<FileIdentity> id = identityOf(file);
                if (!id)
                    continue;
                for (const auto &[inputId, input] : inputs)
                    if (*id == inputId)
                        return refuse(file, QStringLiteral("the output is the same file as the input %1; nothing was "
                                                           "written")
                                                .arg(*input));
            }
        }
        return 0;
    }

    static constexpr int kMaxSide = 8192;
    static constexpr int kMaxSamples = 16;
    static constexpr int kMaxThumbnail = 1024;
    static constexpr int kMaxTurntable = 3600;
    static constexpr qint64 kMaxThumbnailInputBytes = qint64(8) << 20;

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

    // One of an option's names, the value of the enum in the same place.
    template <typename Enum, size_t N>
    static bool parseName(const QString &text, const char *const (&names)[N], Enum *value)
    {
        for (size_t i = 0; i < N; ++i) {
            if (text == QLatin1StringView(names[i])) {
                *value = Enum(i);
                return true;
            }
        }
        return false;
    }

    // "R,G,B", each a number from 0 to 1.
    static bool parseColour(const QString &text, float colour[3])
    {
        const QStringList parts = text.split(QLatin1Char(','));
        if (parts.size() != 3)
            return false;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            const double value = parts.at(i).trimmed().toDouble(&ok);
            if (!ok || !(value >= 0 && value <= 1))
                return false;
            colour[i] = float(value);
        }
        return true;
    }

    // Pictures and meshes, by the drawing module. Warnings go before the outcome: what was left out
    // of a file that was written.
    int draw(const DrawingRequest &request)
    {
        DrawingResult result;
        const DrawingFunctionResult found = drawingFunction(*request.format);
        if (found.ok())
            found.function(request, result);
        else
            result.detail = found.detail;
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
            return failure(input, sceneReadText(opened));
        SceneFileReader reader(bytes);
        const auto convert = [&reader](VrmlWriter &writer) {
            GeometryRecord record;
            while (reader.next(record))
                writer.append(record);
            return reader.result().ok();
        };
        if (output == QLatin1String("-")) {
            VrmlWriter writer(VrmlWriter::boundForSceneFile(bytes.size(), reader.count()));
            return convert(writer) ? print(writer.take()) : failure(input, sceneReadText(reader.result()));
        }
        const FileWriteResult result = writeFileAtomically(output, [&](FileSink &sink) {
            VrmlWriter writer(kFilePiece, &sink);
            return convert(writer) && writer.finish();
        });
        return reader.result().ok() ? written(output, result) : failure(input, sceneReadText(reader.result()));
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

int runConverter(const QList<QByteArray> &arguments, QIODevice &out, QIODevice &err)
{
    // A name is used only when its text reaches the very file the system named.
    QStringList texts;
    for (const QByteArray &argument : arguments) {
        const std::optional<QString> text = fileNameFromBytes(argument);
        if (!text) {
            err.write(QStringLiteral("plovera-convert: %1: the name is not UTF-8 and cannot be used; rename the "
                                     "file (Shift_JIS names: convmv -f sjis -t utf8 --notest NAME)\n")
                          .arg(printableBytes(argument))
                          .toUtf8());
            return 2;
        }
        texts << *text;
    }
    return runConverter(texts, out, err);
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
