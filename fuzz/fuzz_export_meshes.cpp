// Mesh export on arbitrary bytes read as a VRML file: whatever the reader takes is tessellated and
// written in every mesh format, with the program's own limits. Writing must neither crash nor hang
// nor trip a sanitizer, and an export that says it succeeded has written its file.
// Any refusal is fine.
#include "export/meshexport.h"
#include "formats/outputformats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A folder of the run's own, in memory where the system offers one: every input is a file there.
const QTemporaryDir &folder()
{
    static const QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                       ? QStringLiteral("/dev/shm/plovera-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/plovera-fuzz-XXXXXX"));
    if (!dir.isValid())
        std::abort();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString input = folder().filePath(QStringLiteral("in.wrl"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();
    for (const OutputFormat &format : kOutputFormats) {
        if (!format.mesh)
            continue;
        const QString output = folder().filePath(QStringLiteral("out.") + QLatin1StringView(format.suffix));
        const QStringList files = outputFiles(output, format);
        for (const QString &name : files)
            QFile::remove(name);
        // A scene without triangles needs no .bin beside its .gltf: the main file is what must be there.
        if (exportVrmlFile(input, output, *format.mesh).ok() && !QFileInfo(output).isFile())
            std::abort();
    }
    return 0;
}
