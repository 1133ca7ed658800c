// Runs a fuzz target over saved inputs without libFuzzer: each argument is a file or a folder of files.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

// The linked fuzz target is called once per file with the file's whole contents, and its return
// value is ignored.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char *argv[])
{
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        QStringList files;
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(arg).isDir()) {
            // A folder is walked with all its subfolders, taking only files, in the iterator's
            // order.
            QDirIterator it(arg, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
        } else {
            files << arg;
        }
        for (const QString &name : files) {
            QFile f(name);
            // An unreadable file ends the whole replay with exit 1, even after earlier inputs have
            // run.
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(name));
                return 1;
            }
            const QByteArray bytes = f.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                   std::size_t(bytes.size()));
            ++count;
        }
    }
    std::printf("replayed %d inputs\n", count);
    // No arguments, or only empty folders, gives zero inputs and so exit 1, not success.
    return count > 0 ? 0 : 1;
}
