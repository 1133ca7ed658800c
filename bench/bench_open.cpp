// Opening a scene as a user meets it: from the preview command to the preview window painted, and
// to its first frame of the scene, at 1,000 / 10,000 / 32,767 components, with and without the
// textures (one component in six names one small image); and the converter's whole process drawing
// the 32,767-component scene, textured, into a PNG. Each preview in a process of its own would be
// closer still; one process keeps the figures comparable between runs. Needs a display (xvfb-run).
// Each preview runs with the reader of the program's own text (fast:1) and with the full reader
// alone (fast:0, the figure before that reader). The converter's PNG is timed against the converter
// named by PLOVERA_CONVERT_BEFORE as well when it is set (an earlier build), the two runs taking
// turns.
#include "benchscene.h"
#include "files/vrmlwriter.h"
#include "median.h"
#include "platform/prompts.h"
#include "preview/frmpreview.h"
#include "preview/previewcontroller.h"
#include "preview/vrmlbrowser.h"
#include "silentprompts.h"
#include "vrml/vrmlfastread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// The bench scene, with its image beside it (a small PNG by the name the scene gives it), or with
// no textures at all.
Scene benchScene(int count, bool textured, const QString &folder)
{
    Scene scene = makeBenchScene(count);
    if (textured) {
        QImage image(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(120 + (x * 2), 80 + (y % 8) * 10, 40));
        if (!image.save(folder + QStringLiteral("/wood.jpg"), "PNG"))
            std::abort();
    } else {
        for (GeometryRecord &r : scene)
            r.Texture.Enabled = kFalse;
    }
    return scene;
}

// Watches a window for its first paint.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(const QElapsedTimer &clock) : m_clock(clock) {}
    double ms = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && ms < 0)
            ms = double(m_clock.nsecsElapsed()) / 1e6;
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer &m_clock;
};

void previewOpens(benchmark::State &state, bool textured)
{
    std::vector<double> window, frame;
    setWrittenReaderEnabled(state.range(1) != 0);
    for (auto _ : state) {
        QTemporaryDir dir;
        const Scene scene = benchScene(int(state.range(0)), textured, dir.path());
        SilentPrompts prompts;
        PreviewController preview(prompts, [&dir] { return dir.path(); });
        preview.createHidden();
        QElapsedTimer clock;
        FirstPaint painted(clock);
        preview.window()->installEventFilter(&painted);
        clock.start();
        preview.previewCommand(scene, QString());
        // The first frame of the scene, then whatever else the window waits to paint.
        preview.window()->WebBrowser1->grabFramebuffer();
        frame.push_back(double(clock.nsecsElapsed()) / 1e6);
        while (painted.ms < 0 && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        window.push_back(painted.ms);
        preview.closeForGood();
    }
    state.counters["window_ms"] = median(window);
    state.counters["first_frame_ms"] = median(frame);
    setWrittenReaderEnabled(true);
}

void BM_PreviewOpens(benchmark::State &state)
{
    previewOpens(state, false);
}
void BM_PreviewOpensTextured(benchmark::State &state)
{
    previewOpens(state, true);
}
BENCHMARK(BM_PreviewOpens)
    ->ArgsProduct({{1000, 10000, 32767}, {0, 1}})
    ->ArgNames({"components", "fast"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PreviewOpensTextured)
    ->ArgsProduct({{1000, 10000, 32767}, {0, 1}})
    ->ArgNames({"components", "fast"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The converter's whole process: read the file, draw it at 800 x 600, write the PNG.
void BM_ConvertToPng(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("scene.wrl"));
    {
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly) || f.write(VrmlText(benchScene(int(state.range(0)), true, dir.path()))) < 0)
            std::abort();
    }
    const QString output = dir.filePath(QStringLiteral("scene.png"));
    const QString before = qEnvironmentVariable("PLOVERA_CONVERT_BEFORE");
    const auto convert = [&](const QString &program) {
        QFile::remove(output);
        QElapsedTimer clock;
        clock.start();
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(program, {input, output});
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
            QFile(output).size() == 0)
            state.SkipWithError("the converter failed");
        return double(clock.nsecsElapsed()) / 1e6;
    };
    std::vector<double> runs, beforeRuns;
    for (auto _ : state) {
        if (!before.isEmpty())
            beforeRuns.push_back(convert(before));
        runs.push_back(convert(QStringLiteral(PLOVERA_CONVERT)));
    }
    state.counters["median_ms"] = median(runs);
    if (!beforeRuns.empty())
        state.counters["before_ms"] = median(beforeRuns);
}
BENCHMARK(BM_ConvertToPng)->Arg(32767)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
