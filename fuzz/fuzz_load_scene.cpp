// Scene file reader on arbitrary bytes. Any refusal is fine; a crash, a sanitizer report or a scene
// that does not survive writing and reading again is a bug.
#include "files/scenefile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    Scene scene;
    if (!readScene(bytes, scene).ok())
        return 0;
    QList<TextProblem> problems;
    const QByteArray again = encodeScene(scene, Unencodable::Refuse, &problems);
    if (!problems.isEmpty())
        std::abort(); // every text that was read can be written back
    Scene reread;
    if (!readScene(again, reread).ok() || !(reread == scene))
        std::abort();
    return 0;
}
