/*
 * Converts one scene, read from a scene file or a JSON scene, into VRML, a scene file or a JSON
 * scene, and reports through an exit status. Run keeps the two devices: results go to the output
 * device and messages to the error device. Its main works in a fixed order: it checks the
 * arguments one at a time, stopping at the first that decides the run, then checks that there are
 * exactly two files and that their suffixes fit. Only then does it read the input and write the
 * output. The status is 0 when done, 1 when reading or writing fails, and 2 for wrong usage.
 */
#include "converter.h"

#include "files/jsonscene.h"
#include "files/scenefile.h"
#include "files/vrmlwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

namespace {

const char kUsage[] =
    "Usage: plovera-convert INPUT OUTPUT\n"
    "       plovera-convert --help | --version\n"
    "\n"
    "Converts a Plovera scene.\n"
    "  INPUT   a scene file (.qln) or a JSON scene (.json)\n"
    "  OUTPUT  a VRML 2.0 file (.wrl), a scene file (.qln), a JSON scene (.json),\n"
    "          or - to write VRML to standard output\n"
    "\n"
    "Exit status: 0 done; 1 the input cannot be read or the output cannot be written;\n"
    "2 wrong usage.\n";

// Png is recognised only so that a .png output can be refused with its own message; Stdout stands
// for the name "-".
enum class Format { Unknown, Scene, Json, Vrml, Png, Stdout };

Format formatOf(const QString &path)
{
    if (path == QLatin1String("-"))
        return Format::Stdout;
    // The suffix is lowercased, so "A.QLN" counts as a scene file; it is what follows the last
    // dot, so "a.tar.json" counts as JSON.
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

    // Prints the problem, then the whole usage text, to the error device.
    int usage(const QString &problem)
    {
        say(QStringLiteral("plovera-convert: ") + problem + QLatin1Char('\n'));
        m_err.write(kUsage);
        return 2;
    }

    // The message reads "plovera-convert: FILE: WHAT".
    int failure(const QString &file, const QString &what)
    {
        say(QStringLiteral("plovera-convert: %1: %2\n").arg(file, what));
        return 1;
    }

    int main(const QStringList &arguments)
    {
        QStringList files;
        for (const QString &arg : arguments) {
            if (arg == QLatin1String("--help")) {
                m_out.write(kUsage);
                return 0;
            }
            if (arg == QLatin1String("--version")) {
                m_out.write("plovera-convert " PLOVERA_VERSION "\n");
                return 0;
            }
            // Matched by prefix so that "--size=320x240" is caught too, before the general check
            // for unknown options.
            if (arg.startsWith(QLatin1String("--size")))
                return usage(QStringLiteral("--size applies only to images, which this build cannot draw"));
            // A lone "-" is kept as a file name. As INPUT it is refused later, because formatOf
            // gives Stdout for it.
            if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-"))
                return usage(QStringLiteral("unknown option %1").arg(arg));
            files << arg;
        }
        // Counts only the file names. The options have either returned already or were refused.
        if (files.size() != 2)
            return usage(QStringLiteral("expected INPUT and OUTPUT"));
        const QString &input = files.at(0);
        const QString &output = files.at(1);
        const Format in = formatOf(input);
        const Format outFormat = formatOf(output);
        if (in != Format::Scene && in != Format::Json)
            return usage(QStringLiteral("%1: INPUT must end in .qln or .json").arg(input));
        if (outFormat == Format::Unknown || outFormat == Format::Png)
            return usage(QStringLiteral("%1: OUTPUT must end in .wrl, .qln or .json, or be -").arg(output));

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
                return failure(input, read.error);
        }

        switch (outFormat) {
        case Format::Stdout: {
            const QByteArray text = VrmlText(scene);
            // A short write counts as a failure too, reported against "-".
            if (m_out.write(text) != text.size())
                return failure(QStringLiteral("-"), m_out.errorString());
            return 0;
        }
        case Format::Vrml:
            return written(output, writeFileAtomically(output, VrmlText(scene)));
        case Format::Json:
            return written(output, writeFileAtomically(output, jsonSceneText(scene)));
        case Format::Scene: {
            const SceneWriteResult saved = SaveSceneFile(output, scene, Unencodable::Refuse);
            return written(output, saved.detail);
        }
        default:
            return 2;
        }
    }

private:
    int written(const QString &output, const QString &error)
    {
        // An empty error string means the write succeeded.
        return error.isEmpty() ? 0 : failure(output, error);
    }

    void say(const QString &text) { m_err.write(text.toUtf8()); }

    QIODevice &m_out;
    QIODevice &m_err;
};

} // namespace

// Each call builds a fresh Run, so nothing carries over from one call to the next.
int runConverter(const QStringList &arguments, QIODevice &out, QIODevice &err)
{
    return Run(out, err).main(arguments);
}
