// Reading a VRML file of 32,767 components into Coin, alone.
// Whole-process time to draw a VRML file of 1,000 and 10,000 components into a PNG: our converter
// against view3dscene (Debian package view3dscene, run under xvfb-run since it needs a display).
// And the converter's own drawing of 32,767 components (read, draw, encode the PNG) with the
// top-level nodes hung in blocks against the same drawing with them side by side below the root.
#include "benchscene.h"
#include "files/vrmlwriter.h"
#include "median.h"
#include "render/mergeddrawing.h"
#include "render/offscreen.h"
#include "vrml/vrmlloader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("PLOVERA_BENCH_KEEP"));
    return dir;
}

QString sceneFile(int components)
{
    const QString path = folder().filePath(QStringLiteral("scene%1.wrl").arg(components));
    if (!QFile::exists(path)) {
        Scene scene = makeBenchScene(components);
        for (GeometryRecord &r : scene) // only shapes: both programs draw exactly the same thing
            if (r.ShapeKind == ShapeKind::External) {
                r.ShapeKind = ShapeKind::Sphere;
                r.ShapeParams = DefaultShapeParams(ShapeKind::Sphere);
            }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(VrmlText(scene)) < 0)
            std::abort();
    }
    return path;
}

// Runs a program to its end; it must exit 0 and leave a picture at output.
bool runToEnd(const QString &program, const QStringList &arguments, const QString &output)
{
    QFile::remove(output);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
           QFile(output).size() > 0;
}

std::map<std::string, double> g_seconds;
double g_blocksRatio = 0;

void BM_PloveraConvert(benchmark::State &state)
{
    const QString input = sceneFile(int(state.range(0)));
    const QString output = folder().filePath(QStringLiteral("ours%1.png").arg(state.range(0)));
    for (auto _ : state) {
        if (!runToEnd(QStringLiteral(PLOVERA_CONVERT), {input, output}, output))
            state.SkipWithError("plovera-convert failed");
    }
}
BENCHMARK(BM_PloveraConvert)->Arg(1000)->Arg(10000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_View3dscene(benchmark::State &state)
{
    const QString viewer = QStandardPaths::findExecutable(QStringLiteral("view3dscene"));
    if (viewer.isEmpty()) {
        state.SkipWithError("view3dscene is not installed (apt-get install view3dscene)");
        return;
    }
    const QString input = sceneFile(int(state.range(0)));
    const QString output = folder().filePath(QStringLiteral("theirs%1.png").arg(state.range(0)));
    for (auto _ : state) {
        if (!runToEnd(
                QStringLiteral("xvfb-run"),
                {QStringLiteral("-a"), viewer, input, QStringLiteral("--screenshot"), QStringLiteral("0"), output},
                output))
            state.SkipWithError("view3dscene failed");
    }
}
BENCHMARK(BM_View3dscene)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading alone, as the preview and the converter read a file: the tolerant reader's preparing
// pass, Coin's reader, the checks and the counts of what the scene draws. The median of the runs.
void BM_ReadVrml(benchmark::State &state)
{
    const QString input = sceneFile(int(state.range(0)));
    std::vector<double> runs;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const VrmlLoadResult scene = loadVrml(input);
        if (!scene.ok() || scene.root->getNumChildren() != state.range(0))
            state.SkipWithError("the file was not read whole");
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["median_ms"] = median(runs);
}
BENCHMARK(BM_ReadVrml)->Arg(32767)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads the file, draws it as the converter does (800 x 600) and encodes the PNG; the milliseconds.
double drawToPng(const QString &input, TopLevel topLevel)
{
    QElapsedTimer timer;
    timer.start();
    const VrmlLoadResult scene = loadVrml(input);
    if (!scene.ok())
        std::abort();
    const OffscreenImage picture = renderOffscreen(scene.root, 800, 600, {.topLevel = topLevel});
    if (!picture.ok())
        std::abort();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.image.save(&buffer, "PNG"))
        std::abort();
    return double(timer.nsecsElapsed()) / 1e6;
}

// Pairs of drawings, in blocks and as given, taking turns to go first; the ratio is the median of
// the pairs' ratios, so it holds while the shared machine's speed drifts.
void BM_DrawInBlocks(benchmark::State &state)
{
    const QString input = sceneFile(int(state.range(0)));
    drawToPng(input, TopLevel::InBlocks); // warm the page cache and the driver
    std::vector<double> blocks, asGiven, ratios;
    for (auto _ : state) {
        const bool blocksFirst = blocks.size() % 2 == 0;
        const double first = drawToPng(input, blocksFirst ? TopLevel::InBlocks : TopLevel::AsGiven);
        const double second = drawToPng(input, blocksFirst ? TopLevel::AsGiven : TopLevel::InBlocks);
        blocks.push_back(blocksFirst ? first : second);
        asGiven.push_back(blocksFirst ? second : first);
        ratios.push_back(blocks.back() / asGiven.back());
    }
    state.counters["blocks_ms"] = median(blocks);
    state.counters["as_given_ms"] = median(asGiven);
    state.counters["ratio"] = g_blocksRatio = median(ratios);
}
BENCHMARK(BM_DrawInBlocks)->Arg(32767)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames drawn by the converter's renderer at 800 x 600, merged drawing against Coin drawing each
// shape (the drawing before merging), taking turns: the first frame of a new view (with the
// arrays built), then turning frames of a turntable (the camera moves at every frame, as in a
// drag), and the memory the arrays take. Each figure the median of the runs, in milliseconds.
struct FrameFigures
{
    std::vector<double> first, turning;
    double arraysMiB = 0;
};

void turnOnce(const VrmlLoadResult &scene, bool merged, FrameFigures &figures)
{
    setMergedDrawing(merged);
    static OffscreenRenderer renderer;
    QElapsedTimer timer;
    std::vector<double> laps;
    timer.start();
    // One sample per pixel, as the preview draws.
    const QString failed = renderer.renderTurntable(scene.root, 800, 600, {.samples = 1}, 9, [&](int, const QImage &) {
        laps.push_back(double(timer.nsecsElapsed()) / 1e6);
        figures.arraysMiB = double(mergedDrawingCounts().bytes) / (1024.0 * 1024.0);
        timer.start();
        return true;
    });
    setMergedDrawing(true);
    if (!failed.isEmpty())
        std::abort();
    figures.first.push_back(laps.front());
    figures.turning.push_back(median(std::vector<double>(laps.begin() + 1, laps.end())));
}

void BM_Frames(benchmark::State &state)
{
    const QString input = sceneFile(int(state.range(0)));
    const VrmlLoadResult scene = loadVrml(input);
    if (!scene.ok())
        std::abort();
    FrameFigures before, after;
    turnOnce(scene, true, after); // warm the driver
    for (auto _ : state) {
        const bool mergedFirst = after.first.size() % 2 == 0;
        turnOnce(scene, mergedFirst, mergedFirst ? after : before);
        turnOnce(scene, !mergedFirst, mergedFirst ? before : after);
    }
    after.first.erase(after.first.begin()); // the warming run
    after.turning.erase(after.turning.begin());
    state.counters["first_before_ms"] = median(before.first);
    state.counters["first_after_ms"] = median(after.first);
    state.counters["turning_before_ms"] = median(before.turning);
    state.counters["turning_after_ms"] = median(after.turning);
    state.counters["arrays_MiB"] = after.arraysMiB;
    std::printf(
        "%6lld components, 800x600: first frame %7.1f ms (before %7.1f), turning frame %7.1f ms (before "
        "%7.1f, ratio %.3f), merged arrays %.1f MiB\n",
        static_cast<long long>(state.range(0)), median(after.first), median(before.first), median(after.turning),
        median(before.turning), median(after.turning) / median(before.turning), after.arraysMiB);
}
BENCHMARK(BM_Frames)->Arg(1000)->Arg(10000)->Arg(32767)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pictures before and after merging, side by side in PLOVERA_BENCH_KEEP's folder, and how much
// of them differs (pixels off by more than 4 in a channel, as the render tests count).
void BM_PictureBeforeAfter(benchmark::State &state)
{
    const QString input = sceneFile(int(state.range(0)));
    const VrmlLoadResult scene = loadVrml(input);
    if (!scene.ok())
        std::abort();
    double share = 0;
    for (auto _ : state) {
        setMergedDrawing(false);
        const OffscreenImage before = renderOffscreen(scene.root, 800, 600, {.samples = 1});
        setMergedDrawing(true);
        const OffscreenImage after = renderOffscreen(scene.root, 800, 600, {.samples = 1});
        if (!before.ok() || !after.ok())
            std::abort();
        int differing = 0;
        QImage pair(1600, 600, QImage::Format_RGB32);
        for (int y = 0; y < 600; ++y) {
            for (int x = 0; x < 800; ++x) {
                const QRgb p = before.image.pixel(x, y), q = after.image.pixel(x, y);
                differing += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                       std::abs(qBlue(p) - qBlue(q))}) > 4;
                pair.setPixel(x, y, p);
                pair.setPixel(800 + x, y, q);
            }
        }
        pair.save(folder().filePath(QStringLiteral("before-after%1.png").arg(state.range(0))));
        // And the middle of each, four times as large.
        QImage zoom(800, 240, QImage::Format_RGB32);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 400; ++x) {
                zoom.setPixel(x, y, before.image.pixel(350 + x / 4, 270 + y / 4));
                zoom.setPixel(400 + x, y, after.image.pixel(350 + x / 4, 270 + y / 4));
            }
        zoom.save(folder().filePath(QStringLiteral("before-after-middle%1.png").arg(state.range(0))));
        share = double(differing) / (800.0 * 600.0);
    }
    state.counters["differing_share"] = share;
    std::printf("%6lld components: %.3f %% of the picture differs after merging (before | after in %s)\n",
                static_cast<long long>(state.range(0)), share * 100,
                qPrintable(folder().filePath(QStringLiteral("before-after%1.png").arg(state.range(0)))));
}
BENCHMARK(BM_PictureBeforeAfter)->Arg(1000)->Arg(32767)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The converter as a user times a frame from outside: (time of --turntable 9) - (time of
// --turntable 1) is eight frames and eight PNGs.
void BM_TurntableProcess(benchmark::State &state)
{
    const QString input = sceneFile(int(state.range(0)));
    const QString output = folder().filePath(QStringLiteral("turn%1.png").arg(state.range(0)));
    const auto run = [&](int pictures) {
        QElapsedTimer timer;
        timer.start();
        const QString last = folder().filePath(
            QStringLiteral("turn%1-%2.png").arg(state.range(0)).arg(pictures, 3, 10, QLatin1Char('0')));
        if (!runToEnd(QStringLiteral(PLOVERA_CONVERT),
                      {input, output, QStringLiteral("--turntable"), QString::number(pictures)}, last))
            std::abort();
        return double(timer.nsecsElapsed()) / 1e6;
    };
    std::vector<double> perFrame;
    for (auto _ : state) {
        const double one = run(1);
        const double nine = run(9);
        perFrame.push_back((nine - one) / 8);
    }
    state.counters["per_frame_ms"] = median(perFrame);
    std::printf("%6lld components: plovera-convert --turntable, %.1f ms a frame with its PNG\n",
                static_cast<long long>(state.range(0)), median(perFrame));
}
BENCHMARK(BM_TurntableProcess)->Arg(1000)->Arg(32767)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (!run.error_occurred)
                g_seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *n : {"1000", "10000"}) {
        const auto ours = g_seconds.find(std::string("BM_PloveraConvert/") + n + "/iterations:3/real_time");
        const auto theirs = g_seconds.find(std::string("BM_View3dscene/") + n + "/iterations:1/real_time");
        if (ours != g_seconds.end() && theirs != g_seconds.end())
            std::printf("%5s components: plovera-convert %8.0f ms, view3dscene %8.0f ms, ratio %.3f\n", n, ours->second,
                        theirs->second, ours->second / theirs->second);
    }
    if (g_blocksRatio > 0)
        std::printf("32767 components drawn to a PNG: in blocks %.3f x the time as given, target <= 0.75\n",
                    g_blocksRatio);
    benchmark::Shutdown();
    return 0;
}
