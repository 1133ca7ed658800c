// One live-preview step: the scene with one component's colour changed is written as the preview
// file, read again and drawn (the next frame), in a preview that has shown the scene for a moment. Incremental reading
// against whole-file reading, at 1,000 and 32,767 components; where a step goes (write, split, rebuild, frame); and the
// memory over 100 steps; and a frame of a handle drag against a frame of an orbit. Needs a display (xvfb-run).
#include "benchscene.h"
#include "editor/scenedoc.h"
#include "editor/viewtools.h"
#include "files/vrmlwriter.h"
#include "io/regularfile.h"
#include "median.h"
#include "platform/memoryreturn.h"
#include "platform/prompts.h"
#include "preview/frmpreview.h"
#include "preview/previewcontroller.h"
#include "preview/vrmlbrowser.h"
#include "render/mergeddrawing.h"
#include "scene/paths.h"
#include "silentprompts.h"
#include "vrml/vrmlinput.h"
#include "vrml/vrmlsplit.h"

#include <Inventor/SbViewportRegion.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <unistd.h>

namespace {

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// A preview in a folder of its own showing a bench scene of count components, left alone until it
// has cached it.
struct ShownScene
{
    explicit ShownScene(int count) : preview(prompts, [this] { return dir.path(); }), scene(makeBenchScene(count))
    {
        preview.previewCommand(scene, QString());
        browser = preview.window()->WebBrowser1;
        browser->grabFramebuffer();
        // The user looks at the new scene for a moment: the preview draws the frames that cache it.
        QElapsedTimer waited;
        waited.start();
        while (browser->view().framesToCache() > 0 && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }

    QTemporaryDir dir;
    SilentPrompts prompts;
    PreviewController preview;
    const Scene scene;
    VrmlBrowser *browser = nullptr;
};

// Steps one after another in one preview, as while a slider is dragged: the median step with its
// edit (the file written and read) and frame, and the first step after the preview was shown, which
// also meets memory the process has not used before.
void liveStep(benchmark::State &state, bool incremental)
{
    ShownScene shown(int(state.range(0)));
    PreviewController &preview = shown.preview;
    const Scene &scene = shown.scene;
    VrmlBrowser *browser = shown.browser;
    browser->document().setIncremental(incremental);
    const int index = int(scene.size() / 2);
    GeometryRecord changed = scene[size_t(index)];
    std::vector<double> steps, edits, frames;
    QElapsedTimer timer;
    const auto lap = [&timer] { return double(timer.nsecsElapsed()) / 1e6; };
    for (auto _ : state) {
        changed.Color1.X = SettingValue(QString::number((steps.size() % 200 + 1) * 0.005));
        timer.start();
        preview.showRecordInPlace(scene, index, changed);
        edits.push_back(lap());
        timer.start();
        browser->grabFramebuffer(); // the next frame, drawn
        frames.push_back(lap());
        steps.push_back(edits.back() + frames.back());
    }
    state.counters["step_median_ms"] = median(steps);
    state.counters["edit_median_ms"] = median(edits);
    state.counters["frame_median_ms"] = median(frames);
    state.counters["first_step_ms"] = steps.front();
    state.counters["rss_MiB"] = residentMiB();
}

void BM_LiveStepIncremental(benchmark::State &state)
{
    liveStep(state, true);
}
void BM_LiveStepWholeFile(benchmark::State &state)
{
    liveStep(state, false);
}
BENCHMARK(BM_LiveStepIncremental)
    ->Arg(1000)
    ->Arg(32767)
    ->Iterations(15)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LiveStepWholeFile)
    ->Arg(1000)
    ->Arg(32767)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same step as above, taken apart: the scene with the record replaced written as the preview
// file; the file read and split into its top-level nodes (timed on its own; the read repeats it);
// the rest of the read, which builds what changed and hangs it in the scene; the next frame drawn;
// and one more frame of the unchanged scene, what drawing alone costs. Each the median over the
// steps, in milliseconds.
void BM_LiveStepSplit(benchmark::State &state)
{
    ShownScene shown(int(state.range(0)));
    const Scene &scene = shown.scene;
    VrmlBrowser *browser = shown.browser;
    const QString path = AddBackslash(shown.dir.path()) + QStringLiteral("preview.wrl");
    const int index = int(scene.size() / 2);
    GeometryRecord changed = scene[size_t(index)];
    std::vector<double> write, split, rebuild, frame, still;
    QElapsedTimer timer;
    const auto lap = [&timer] { return double(timer.nsecsElapsed()) / 1e6; };
    int step = 0;
    for (auto _ : state) {
        changed.Color1.X = SettingValue(QString::number((++step % 200) * 0.005));
        timer.start();
        Scene previewScene = scene;
        previewScene[size_t(index)] = changed;
        if (!WriteVrml(path, previewScene, LinkPolicy::Replace, Durability::Transient).ok())
            std::abort();
        write.push_back(lap());
        timer.start();
        const VrmlLimits limits;
        const FileBytes file = readRegularFile(path, limits.maxTextBytes);
        const FileBytes text = vrmlTextOf(file.bytes, limits.maxTextBytes);
        if (!text.ok() || !splitTopLevel(text.bytes))
            std::abort();
        split.push_back(lap());
        timer.start();
        browser->Refresh();
        rebuild.push_back(lap() - split.back());
        timer.start();
        browser->grabFramebuffer();
        frame.push_back(lap());
        timer.start();
        browser->grabFramebuffer();
        still.push_back(lap());
    }
    state.counters["write_ms"] = median(write);
    state.counters["split_ms"] = median(split);
    state.counters["rebuild_ms"] = median(rebuild);
    state.counters["frame_ms"] = median(frame);
    state.counters["still_frame_ms"] = median(still);
}
BENCHMARK(BM_LiveStepSplit)->Arg(1000)->Arg(32767)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame while the camera turns (a drag in the preview): nothing of the last frame can be kept.
void BM_TurningFrame(benchmark::State &state)
{
    ShownScene shown(int(state.range(0)));
    VrmlBrowser *browser = shown.browser;
    const SbViewportRegion viewport{short(browser->width()), short(browser->height())};
    for (auto _ : state) {
        browser->view().orbit(4, 1, viewport);
        browser->grabFramebuffer();
    }
}
BENCHMARK(BM_TurningFrame)->Arg(1000)->Arg(32767)->Iterations(15)->Unit(benchmark::kMillisecond)->UseRealTime();

// Merged drawing against Coin drawing each shape (as before merging), in one preview, taking turns
// in runs of steps: the live step (edit and frame), a turning frame and a still frame, each the
// median in milliseconds, after beside before.
void BM_BeforeAfter(benchmark::State &state)
{
    ShownScene shown(int(state.range(0)));
    PreviewController &preview = shown.preview;
    const Scene &scene = shown.scene;
    VrmlBrowser *browser = shown.browser;
    const SbViewportRegion viewport{short(browser->width()), short(browser->height())};
    const int index = int(scene.size() / 2);
    GeometryRecord changed = scene[size_t(index)];
    struct Figures
    {
        std::vector<double> step, turning, still;
    } figures[2]; // before, after
    QElapsedTimer timer;
    const auto lap = [&timer] { return double(timer.nsecsElapsed()) / 1e6; };
    int step = 0, round = 0;
    for (auto _ : state) {
        const bool mergedFirst = round++ % 2 == 0;
        for (const bool merged : {mergedFirst, !mergedFirst}) {
            setMergedDrawing(merged);
            browser->grabFramebuffer(); // the drawing switched: not measured
            Figures &f = figures[merged ? 1 : 0];
            for (int i = 0; i < 5; ++i) {
                changed.Color1.X = SettingValue(QString::number((++step % 200 + 1) * 0.005));
                timer.start();
                preview.showRecordInPlace(scene, index, changed);
                browser->grabFramebuffer();
                f.step.push_back(lap());
                browser->view().orbit(4, 1, viewport);
                timer.start();
                browser->grabFramebuffer();
                f.turning.push_back(lap());
                timer.start();
                browser->grabFramebuffer();
                f.still.push_back(lap());
            }
        }
    }
    setMergedDrawing(true);
    const char *names[] = {"step", "turning", "still"};
    std::vector<double> Figures::*members[] = {&Figures::step, &Figures::turning, &Figures::still};
    for (int i = 0; i < 3; ++i) {
        const double before = median(figures[0].*members[i]), after = median(figures[1].*members[i]);
        state.counters[std::string(names[i]) + "_before_ms"] = before;
        state.counters[std::string(names[i]) + "_after_ms"] = after;
        std::printf("%6lld components, preview: %-7s %8.1f ms (before %8.1f, ratio %.3f)\n",
                    static_cast<long long>(state.range(0)), names[i], after, before, after / before);
    }
}
BENCHMARK(BM_BeforeAfter)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(32767)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A frame of a drag of the move tool's x arrow with every component selected (each one's transform
// set in place, nothing written or read) against a frame of the same view turning: the median of
// each, in milliseconds.
void BM_DragFrame(benchmark::State &state)
{
    ShownScene shown(int(state.range(0)));
    VrmlBrowser *browser = shown.browser;
    const SbViewportRegion viewport{short(browser->width()), short(browser->height())};
    SceneDoc doc(shown.scene);
    doc.select(ComponentSelection::fromRuns({{0, doc.count() - 1}}, 0));
    ViewTools tools(doc, *browser, {[] { return false; }, [] { return 0.5; }, [] { return false; }});
    tools.setTool(ViewTools::Tool::Move);
    browser->grabFramebuffer();
    std::vector<double> drag, orbit;
    QElapsedTimer timer;
    const auto lap = [&timer] { return double(timer.nsecsElapsed()) / 1e6; };
    const auto mouse = [browser](QEvent::Type type, const QPointF &at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, browser->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(browser, &event);
    };
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            timer.start();
            browser->view().orbit(i % 2 ? -4 : 4, 1, viewport);
            browser->grabFramebuffer();
            orbit.push_back(lap());
        }
        const std::optional<QPointF> arrow = tools.gripPixel({Grip::Axis, 0});
        if (!arrow)
            std::abort();
        mouse(QEvent::MouseButtonPress, *arrow, Qt::LeftButton);
        if (!tools.dragging())
            std::abort();
        for (int i = 1; i <= 10; ++i) {
            timer.start();
            mouse(QEvent::MouseMove, *arrow + QPointF(3 * i, 0), Qt::LeftButton);
            browser->grabFramebuffer();
            drag.push_back(lap());
        }
        // Put back: the next round starts from the same scene.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(browser, &escape);
        mouse(QEvent::MouseButtonRelease, *arrow, Qt::NoButton);
    }
    state.counters["drag_frame_ms"] = median(drag);
    state.counters["orbit_frame_ms"] = median(orbit);
    std::printf("%6lld components: drag frame %8.1f ms, orbit frame %8.1f ms\n", static_cast<long long>(state.range(0)),
                median(drag), median(orbit));
}
BENCHMARK(BM_DragFrame)->Arg(1000)->Arg(32767)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Memory after 10, 50 and 100 steps: it must not grow.
void BM_LiveStepMemory(benchmark::State &state)
{
    ShownScene shown(int(state.range(0)));
    PreviewController &preview = shown.preview;
    const Scene &scene = shown.scene;
    VrmlBrowser *browser = shown.browser;
    GeometryRecord changed = scene.front();
    double after10 = 0, after50 = 0;
    for (auto _ : state) {
        for (int step = 1; step <= 100; ++step) {
            changed.Color1.X = SettingValue(QString::number((step % 200) * 0.005));
            preview.showRecordInPlace(scene, 0, changed);
            browser->grabFramebuffer();
            if (step == 10)
                after10 = residentMiB();
            if (step == 50)
                after50 = residentMiB();
        }
    }
    state.counters["rss_after_10_MiB"] = after10;
    state.counters["rss_after_50_MiB"] = after50;
    state.counters["rss_after_100_MiB"] = residentMiB();
}
BENCHMARK(BM_LiveStepMemory)->Arg(1000)->Arg(32767)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    returnLargeBuffersToSystem(); // as the editor does
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
