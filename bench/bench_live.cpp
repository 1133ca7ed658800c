// One live-preview step: the scene with one component's colour changed is written as the preview
// file, read again and drawn (the next frame). Incremental reading against whole-file reading, at
// 1,000 and 32,767 components; and the memory after 100 steps. Needs a display (xvfb-run).
#include "benchscene.h"
#include "platform/prompts.h"
#include "preview/frmpreview.h"
#include "preview/previewcontroller.h"
#include "preview/vrmlbrowser.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

class Silent : public Prompts
{
public:
    QString inputBox(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    Answer question(QWidget *, const QString &, Buttons) override { return Answer::No; }
    void message(QWidget *, const QString &, Icon) override { std::abort(); } // a failed write spoils the figures
    QString openFileName(QWidget *, const QString &, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
};

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

void liveStep(benchmark::State &state, bool incremental)
{
    QTemporaryDir dir;
    Silent prompts;
    PreviewController preview(prompts, [&dir] { return dir.path(); });
    const Scene scene = makeBenchScene(int(state.range(0)));
    preview.previewCommand(scene, QString()); // the preview shows the scene once
    VrmlBrowser *browser = preview.window()->WebBrowser1;
    browser->document().setIncremental(incremental);
    browser->grabFramebuffer();
    const int index = int(scene.size() / 2);
    GeometryRecord changed = scene[size_t(index)];
    int step = 0;
    const auto once = [&] {
        changed.Color1.X = SettingValue(QString::number((++step % 200) * 0.005));
        preview.showRecordInPlace(scene, index, changed);
        browser->grabFramebuffer(); // the next frame, drawn
    };
    for (auto _ : state)
        once();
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
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_LiveStepWholeFile)
    ->Arg(1000)
    ->Arg(32767)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Memory after 10 and after 100 steps: it must not grow.
void BM_LiveStepMemory(benchmark::State &state)
{
    QTemporaryDir dir;
    Silent prompts;
    PreviewController preview(prompts, [&dir] { return dir.path(); });
    const Scene scene = makeBenchScene(int(state.range(0)));
    preview.previewCommand(scene, QString());
    VrmlBrowser *browser = preview.window()->WebBrowser1;
    GeometryRecord changed = scene.front();
    double after10 = 0;
    for (auto _ : state) {
        for (int step = 1; step <= 100; ++step) {
            changed.Color1.X = SettingValue(QString::number((step % 200) * 0.005));
            preview.showRecordInPlace(scene, 0, changed);
            browser->grabFramebuffer();
            if (step == 10)
                after10 = residentMiB();
        }
    }
    state.counters["rss_after_10_MiB"] = after10;
    state.counters["rss_after_100_MiB"] = residentMiB();
}
BENCHMARK(BM_LiveStepMemory)->Arg(1000)->Arg(32767)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
