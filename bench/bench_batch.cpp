// Pictures of many small scenes: 100 scene files of 10 components each drawn by one run of
// plovera-convert --to png --out-dir (one process, one OpenGL context) against 100 runs of
// plovera-convert IN OUT.png, one per scene. Rounds alternate which goes first; the ratio printed is
// the median of the rounds' ratios (100 single runs / one batch).
// Usage: bench_batch [ROUNDS]   (5 by default). Run it from a folder on the disk to measure (the
// files are made there); it draws through EGL, so run it with a display or Mesa's surfaceless
// platform.
#include "benchscene.h"
#include "files/scenefile.h"
#include "processrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int kScenes = 100;
constexpr int kComponents = 10;

// Ten shapes of the four built-in kinds, spread out, each scene a little different.
Scene smallScene(int index)
{
    Scene scene = makeBenchScene(kComponents);
    for (size_t i = 0; i < scene.size(); ++i) {
        GeometryRecord &r = scene[i];
        r.ShapeKind = std::int16_t((int(i) + index) % 4);
        r.ShapeParams = DefaultShapeParams(r.ShapeKind);
        r.Texture.Enabled = kFalse;
        r.Position.X = SettingValue(QString::number(int(i) % 4 * 2));
        r.Position.Z = SettingValue(QString::number(-(int(i) / 4) * 2 - index % 3));
    }
    return scene;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir(QStringLiteral("./bench_batch-XXXXXX"));
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("PLOVERA_BENCH_KEEP"));
    const QByteArray convert = PLOVERA_CONVERT;
    const QByteArray sizeOption = "--size=320x240";

    std::vector<QByteArray> inputs;
    for (int i = 0; i < kScenes; ++i) {
        const QString path = dir.filePath(QStringLiteral("scene%1.qln").arg(i, 3, 10, QLatin1Char('0')));
        const QByteArray bytes = encodeScene(smallScene(i), Unencodable::Refuse, nullptr);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        inputs.push_back(QFile::encodeName(path));
    }
    const QByteArray batchDir = QFile::encodeName(dir.filePath(QStringLiteral("batch")));
    const QByteArray singleDir = QFile::encodeName(dir.filePath(QStringLiteral("single")));
    QDir().mkpath(QFile::decodeName(singleDir));

    std::vector<QByteArray> batch{convert, "--to", "png", "--out-dir", batchDir, sizeOption};
    batch.insert(batch.end(), inputs.begin(), inputs.end());
    const auto singles = [&] {
        double ms = 0;
        for (int i = 0; i < kScenes; ++i) {
            const QByteArray output = singleDir + "/scene" + QByteArray::number(i) + ".png";
            ms += runOnce({convert, inputs[size_t(i)], output, sizeOption}).ms;
        }
        return ms;
    };

    runOnce(batch); // warm the page cache and the dynamic linker's files
    runOnce({convert, inputs[0], singleDir + "/warm.png", sizeOption});
    std::vector<double> batchMs, singleMs, ratio;
    for (int round = 0; round < rounds; ++round) {
        double b = 0, s = 0;
        if (round % 2 == 0) {
            b = runOnce(batch).ms;
            s = singles();
        } else {
            s = singles();
            b = runOnce(batch).ms;
        }
        batchMs.push_back(b);
        singleMs.push_back(s);
        ratio.push_back(s / b);
    }
    const auto [lo, hi] = std::minmax_element(ratio.begin(), ratio.end());
    std::printf("%d scenes of %d components to 320x240 PNG\n", kScenes, kComponents);
    std::printf("  one batch run %9.1f ms   %d single runs %9.1f ms   (medians of %d rounds)\n", median(batchMs),
                kScenes, median(singleMs), rounds);
    std::printf("  single runs / batch: %.1f (rounds %.1f to %.1f)\n", median(ratio), *lo, *hi);
    return 0;
}
