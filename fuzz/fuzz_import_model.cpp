// Model import on arbitrary bytes: the first byte picks the format (one of kModelSuffixes), the
// rest is the file, read by readModel with the program's own limits. What assimp itself does with
// the bytes is outside our hands (the editor reads models in a child process for that); our own
// reading of whatever assimp returns must neither crash nor trip a sanitizer, and a refusal leaves
// none of the images it wrote behind. Any refusal is fine.
#include "formats/modelformats.h"
#include "import/modelimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

// A folder of the run's own, in memory where the system offers one: every input is a file there,
// and the images read out of it go to a folder inside.
const QTemporaryDir &folder()
{
    static const QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isWritable()
                                       ? QStringLiteral("/dev/shm/plovera-fuzz-XXXXXX")
                                       : QDir::tempPath() + QStringLiteral("/plovera-fuzz-XXXXXX"));
    if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("images")))
        std::abort();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    constexpr std::size_t formats = std::size(kModelSuffixes);
    const QString input =
        folder().filePath(QStringLiteral("model.") + QLatin1StringView(kModelSuffixes[data[0] % formats]));
    const QString images = folder().filePath(QStringLiteral("images"));
    QFile file(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1)) != qint64(size - 1))
        std::abort();
    file.close();
    const ModelMeshes read = readModel(input, images);
    QDir imageDir(images);
    const QStringList left = imageDir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    if (!read.ok() && !left.isEmpty())
        std::abort(); // a refusal must take back what it wrote
    if (read.ok()) {
        // What was read is whole: every triangle names a vertex of its part, and a part's arrays agree.
        for (const MeshComponent &component : read.meshes.components) {
            for (const MeshPart &part : component.parts) {
                const std::size_t vertices = part.positions.size() / 3;
                if (part.positions.size() % 3 != 0 || part.normals.size() != part.positions.size() ||
                    (!part.uvs.empty() && part.uvs.size() != vertices * 2) || part.indices.size() % 3 != 0)
                    std::abort();
                for (const auto index : part.indices)
                    if (std::size_t(index) >= vertices)
                        std::abort();
            }
        }
        if (left.size() != read.written.size())
            std::abort(); // every image written is one the read lists
    }
    for (const QString &name : left)
        imageDir.remove(name);
    return 0;
}
