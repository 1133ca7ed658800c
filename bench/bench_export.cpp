// Mesh export of 1,000 and 32,767 mixed components (every shape kind, inlined files, textures,
// transparency) to .glb, .stl, .3mf and .html: the time of each and the peak memory of the process
// meanwhile;
// and 40,000 boxes of a VRML file, as 40,000 components and nested in groups of one component.
// At 32,767 each format runs twice, the scene's text read by the reader of the program's own text
// and by the full reader alone (the figure before that reader), one after the other.
#include "benchscene.h"
#include "export/meshexport.h"
#include "vrml/vrmlfastread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>

#include <malloc.h>

namespace {

// The folder the scene's addresses resolve against: the inlined models and the texture.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    static const bool filled = [] {
        QDir(dir.path()).mkpath(QStringLiteral("models"));
        for (int i = 0; i < 7; ++i) {
            QFile model(dir.filePath(QStringLiteral("models/部品%1.wrl").arg(i)));
            if (!model.open(QIODevice::WriteOnly))
                std::abort();
            model.write(
                "#VRML V2.0 utf8\n"
                "Shape{appearance Appearance{material Material{diffuseColor 0.6 0.4 0.2}} geometry Box{size 1 0.1 1}}\n"
                "Transform{translation 0 -0.5 0 children Shape{geometry Cylinder{radius 0.05 height 1}}}\n");
        }
        QImage wood(64, 64, QImage::Format_RGB32);
        wood.fill(QColor(160, 110, 60));
        return wood.save(dir.filePath(QStringLiteral("wood.jpg")));
    }();
    if (!filled)
        std::abort();
    return dir;
}

// The process's peak resident memory, and a way to start measuring it afresh.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// What an export at 32,767 components measured: in this build, and in the build before the glTF
// files shared their meshes and the writers wrote as they went (each format in a process of its
// own, on the same machine, three runs; .obj and .ply while the machine was busier, which shows in
// their seconds on the wall).
struct Figures
{
    double seconds = 0;    // on the clock on the wall (fsync and other programs' load included)
    double cpuSeconds = 0; // of the process's processor time
    double peakMiB = 0;
    double fileMiB = 0;
};
// By format: with the reader of the program's own text, and with the full reader alone.
struct Paired
{
    Figures now;
    Figures fullReader;
};
std::map<std::string, Paired> &measured()
{
    static std::map<std::string, Paired> figures;
    return figures;
}
const std::map<std::string, Figures> kBefore = {
    {"glb", {8.04, 4.81, 532, 121.9}}, {"gltf", {6.40, 4.01, 513, 121.9}},   {"stl", {5.80, 3.69, 346, 188.8}},
    {"3mf", {7.35, 4.98, 346, 49.9}},  {"html", {6.43, 4.15, 549, 163.8}},   {"obj", {31.37, 14.62, 2231, 165.7}},
    {"x3d", {6.20, 3.89, 347, 205.0}}, {"ply", {73.84, 18.16, 1635, 300.8}}, {"wrl", {12.37, 9.58, 883, 288.8}},
};

// minimum: the fewest bytes a component can take in the format (a box's 12 triangles; in glTF, a
// node that places a shared mesh).
void BM_Export(benchmark::State &state, MeshFormat format, const char *suffix, int minimum)
{
    // What the benchmarks before freed goes back to the system, or it would count as this one's
    // memory; this one's runs after the first find theirs as an export in a running program does.
    malloc_trim(0);
    const bool written = state.range(1) != 0;
    setWrittenReaderEnabled(written);
    const Scene scene = makeBenchScene(int(state.range(0)));
    const QString output = folder().filePath(QStringLiteral("bench.") + QLatin1String(suffix));
    double peak = 0;
    QElapsedTimer clock;
    clock.start();
    const std::clock_t cpu = std::clock();
    for (auto _ : state) {
        resetPeak();
        const MeshExportResult result =
            exportScene(scene, QStringLiteral("bench.qln"), folder().path(), output, format);
        peak = std::max(peak, peakMiB());
        if (!result.ok() || !result.warnings.isEmpty()) {
            state.SkipWithError(qPrintable(result.detail + result.warnings.join(QLatin1Char(' '))));
            return;
        }
    }
    // A format of two files counts both (.gltf with .bin, .obj with .mtl).
    qint64 bytes = QFileInfo(output).size();
    if (format == MeshFormat::Gltf || format == MeshFormat::Obj)
        bytes +=
            QFileInfo(folder().filePath(QLatin1String(format == MeshFormat::Gltf ? "bench.bin" : "bench.mtl"))).size();
    if (bytes < state.range(0) * minimum)
        state.SkipWithError("the output is too small");
    state.counters["peak_MiB"] = peak;
    state.counters["file_MiB"] = double(bytes) / (1024.0 * 1024.0);
    if (state.range(0) == 32767)
        (written ? measured()[suffix].now : measured()[suffix].fullReader) = {
            double(clock.elapsed()) / 1000.0 / double(state.iterations()),
            double(std::clock() - cpu) / CLOCKS_PER_SEC / double(state.iterations()), peak,
            double(bytes) / (1024.0 * 1024.0)};
}
// Every format at 1,000 with the written-form reader, and at 32,767 without it and with it.
void exportRuns(benchmark::internal::Benchmark *b)
{
    b->Args({1000, 1})->Args({32767, 0})->Args({32767, 1})->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Export, glb, MeshFormat::Glb, "glb", 50)->Apply(exportRuns);
BENCHMARK_CAPTURE(BM_Export, gltf, MeshFormat::Gltf, "gltf", 50)->Apply(exportRuns);
BENCHMARK_CAPTURE(BM_Export, stl, MeshFormat::Stl, "stl", 12 * 50)->Apply(exportRuns);
// Compressed: a box's triangles take a few hundred bytes.
BENCHMARK_CAPTURE(BM_Export, 3mf, MeshFormat::ThreeMf, "3mf", 100)->Apply(exportRuns);
BENCHMARK_CAPTURE(BM_Export, html, MeshFormat::WebPage, "html", 50)->Apply(exportRuns);

BENCHMARK_CAPTURE(BM_Export, obj, MeshFormat::Obj, "obj", 12 * 20)->Apply(exportRuns);
BENCHMARK_CAPTURE(BM_Export, x3d, MeshFormat::X3d, "x3d", 12 * 20)->Apply(exportRuns);
BENCHMARK_CAPTURE(BM_Export, ply, MeshFormat::Ply, "ply", 12 * 12)->Apply(exportRuns);
BENCHMARK_CAPTURE(BM_Export, wrl, MeshFormat::VrmlMeshes, "wrl", 12 * 20)->Apply(exportRuns);

// A VRML file of `boxes` boxes: each a top-level node (a component each), or all of them in
// groups of 200 inside one top-level group (one component gathering every triangle).
QString boxesFile(int boxes, bool nested)
{
    const QString path =
        folder().filePath(QStringLiteral("boxes-%1-%2.wrl").arg(boxes).arg(nested ? "nested" : "flat"));
    QByteArray text = "#VRML V2.0 utf8\n";
    if (nested)
        text += "Group{children[\n";
    for (int i = 0; i < boxes; ++i) {
        if (nested && i % 200 == 0)
            text += i == 0 ? "Group{children[\n" : "]}\nGroup{children[\n";
        text += "Transform{translation " + QByteArray::number(i % 200) + " " + QByteArray::number(i / 200) +
                " 0 children Shape{geometry Box{size 0.5 0.5 0.5}}}\n";
    }
    if (nested)
        text += "]}\n]}\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::abort();
    return path;
}

void BM_ExportBoxes(benchmark::State &state, bool nested)
{
    setWrittenReaderEnabled(true);
    const int boxes = int(state.range(0));
    const QString input = boxesFile(boxes, nested);
    const QString output = folder().filePath(QStringLiteral("boxes.glb"));
    for (auto _ : state) {
        const MeshExportResult result = exportVrmlFile(input, output, MeshFormat::Glb);
        if (!result.ok()) {
            state.SkipWithError(qPrintable(result.detail));
            return;
        }
    }
    if (QFileInfo(output).size() < qint64(boxes) * 12 * 6)
        state.SkipWithError("the output is too small");
}
BENCHMARK_CAPTURE(BM_ExportBoxes, flat, false)->Arg(40000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExportBoxes, nested, true)
    ->Arg(40000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!measured().empty()) {
        std::printf("\nAt 32,767 components, now (full reader alone) [an earlier build]:\n%-5s %28s %28s %28s %10s\n",
                    "", "seconds", "CPU seconds", "peak MiB", "file MiB");
        for (const auto &[format, paired] : measured()) {
            const auto before = kBefore.find(format);
            const Figures was = before == kBefore.end() ? Figures{} : before->second;
            const Figures &now = paired.now;
            const Figures &full = paired.fullReader;
            std::printf("%-5s %6.2f (%6.2f) [%6.2f] %6.2f (%6.2f) [%6.2f] %6.0f (%6.0f) [%6.0f] %10.1f\n",
                        format.c_str(), now.seconds, full.seconds, was.seconds, now.cpuSeconds, full.cpuSeconds,
                        was.cpuSeconds, now.peakMiB, full.peakMiB, was.peakMiB, now.fileMiB);
        }
    }
    std::printf("target at 32,767 components: at most 2 s each, and a peak at most twice the file\n");
    benchmark::Shutdown();
    return 0;
}
