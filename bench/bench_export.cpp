// Mesh export of 1,000 and 32,767 mixed components (every shape kind, inlined files, textures,
// transparency) to .glb, .stl, .3mf and .html: the time of each and the peak memory of the process
// meanwhile;
// and 40,000 boxes of a VRML file, as 40,000 components and nested in groups of one component.
#include "benchscene.h"
#include "export/meshexport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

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

// minimum: the fewest bytes a component can take in the format (a box's 12 triangles).
void BM_Export(benchmark::State &state, MeshFormat format, const char *suffix, int minimum)
{
    const Scene scene = makeBenchScene(int(state.range(0)));
    const QString output = folder().filePath(QStringLiteral("bench.") + QLatin1String(suffix));
    double peak = 0;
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
    const qint64 bytes = QFileInfo(output).size();
    if (bytes < state.range(0) * minimum)
        state.SkipWithError("the output is too small");
    state.counters["peak_MiB"] = peak;
    state.counters["file_MiB"] = double(bytes) / (1024.0 * 1024.0);
}
BENCHMARK_CAPTURE(BM_Export, glb, MeshFormat::Glb, "glb", 12 * 50)
    ->Arg(1000)
    ->Arg(32767)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Export, stl, MeshFormat::Stl, "stl", 12 * 50)
    ->Arg(1000)
    ->Arg(32767)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Compressed: a box's triangles take a few hundred bytes.
BENCHMARK_CAPTURE(BM_Export, 3mf, MeshFormat::ThreeMf, "3mf", 100)
    ->Arg(1000)
    ->Arg(32767)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Export, html, MeshFormat::WebPage, "html", 12 * 50)
    ->Arg(1000)
    ->Arg(32767)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
    std::printf("target at 32,767 components, .glb: at most 5 s and 2 GiB\n");
    benchmark::Shutdown();
    return 0;
}
