// The converter as a user runs it, whole processes from start to exit, each next to a bare C floor
// on the same files: A and B run in turn, and each ratio is the median of the pairs' ratios, so a
// comparison holds while the shared machine's speed drifts.
//   - plovera-convert big.qln big.wrl (32,767 components) against floor_convert, which reads the
//     .qln and writes as many bytes as the .wrl with fdatasync and rename; and the converter's peak
//     memory against the sizes of the two files;
//   - plovera-convert --version against floor_start, which prints a line and exits;
//   - plovera-convert small.qln small.wrl (1,000 components) against floor_convert.
// Usage: bench_process [PAIRS]   (21 by default; PLOVERA_BENCH_KEEP=1 keeps the files). Run it from
// a folder on the disk to measure (the files are made there).
#include "benchscene.h"
#include "files/scenefile.h"
#include "processrun.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Paired
{
    std::vector<double> a, b, ratio, peakA;
};

Paired runPairs(const std::vector<QByteArray> &a, const std::vector<QByteArray> &b, int pairs)
{
    for (int i = 0; i < 2; ++i) { // warm the page cache and the dynamic linker's files
        runOnce(a);
        runOnce(b);
    }
    Paired p;
    for (int i = 0; i < pairs; ++i) {
        // Alternate which goes first, so neither always follows the other's writes.
        const bool aFirst = i % 2 == 0;
        const Measured first = runOnce(aFirst ? a : b);
        const Measured second = runOnce(aFirst ? b : a);
        const Measured &ma = aFirst ? first : second;
        const Measured &mb = aFirst ? second : first;
        p.a.push_back(ma.ms);
        p.b.push_back(mb.ms);
        p.peakA.push_back(ma.peakMiB);
        p.ratio.push_back(ma.ms / mb.ms);
    }
    return p;
}

void report(const char *title, const Paired &p, double target)
{
    const auto [lo, hi] = std::minmax_element(p.ratio.begin(), p.ratio.end());
    std::printf("%s\n", title);
    std::printf("  plovera-convert %8.2f ms   floor %8.2f ms   (medians of %zu pairs)\n", median(p.a), median(p.b),
                p.a.size());
    std::printf("  ratio %.2f (pairs %.2f to %.2f), target <= %.0f\n", median(p.ratio), *lo, *hi, target);
}

// The scene file is made by a run of this program of its own ("--make PATH COMPONENTS"): a child
// starts with its parent's memory counted in its own peak, so the parent stays small.
QByteArray sceneFile(const QTemporaryDir &dir, const char *name, int components)
{
    const QByteArray path = QFile::encodeName(dir.filePath(QString::fromLatin1(name)));
    runOnce(
        {QFile::encodeName(QCoreApplication::applicationFilePath()), "--make", path, QByteArray::number(components)});
    return path;
}

int makeSceneFile(const char *path, int components)
{
    QFile f(QFile::decodeName(path));
    const QByteArray bytes = encodeScene(makeBenchScene(components), Unencodable::Refuse, nullptr);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() ? 0 : 1;
}

double mebibytes(const QByteArray &path)
{
    return double(QFileInfo(QFile::decodeName(path)).size()) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--make") == 0)
        return makeSceneFile(argv[2], std::atoi(argv[3]));
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    QTemporaryDir dir(QStringLiteral("./bench_process-XXXXXX"));
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("PLOVERA_BENCH_KEEP"));
    const QByteArray convert = PLOVERA_CONVERT;
    const QByteArray floorConvert = FLOOR_CONVERT;
    const QByteArray floorStart = FLOOR_START;

    for (const auto &[components, name] : {std::pair{32767, "big"}, std::pair{1000, "small"}}) {
        const QByteArray qln = sceneFile(dir, (std::string(name) + ".qln").c_str(), components);
        const QByteArray wrl = QFile::encodeName(dir.filePath(QString::fromLatin1(name) + QStringLiteral(".wrl")));
        const QByteArray floorWrl =
            QFile::encodeName(dir.filePath(QString::fromLatin1(name) + QStringLiteral("-floor.wrl")));
        runOnce({convert, qln, wrl});
        const QByteArray bytes = QByteArray::number(QFileInfo(QFile::decodeName(wrl)).size());
        const Paired p = runPairs({convert, qln, wrl}, {floorConvert, qln, floorWrl, bytes}, pairs);
        char title[160];
        std::snprintf(title, sizeof title, "%s.qln -> %s.wrl, %d components (%.1f MiB -> %.1f MiB)", name, name,
                      components, mebibytes(qln), mebibytes(wrl));
        report(title, p, components == 32767 ? 2 : 3);
        if (components == 32767) {
            const double peak = median(p.peakA);
            std::printf("  peak memory %.1f MiB = %.2f x the two files, target <= 2\n", peak,
                        peak / (mebibytes(qln) + mebibytes(wrl)));
        }
    }
    report("plovera-convert --version", runPairs({convert, "--version"}, {floorStart}, pairs * 2), 3);
    return 0;
}
