// The main window's list refill and property rows with 32,767 components.
#include "benchscene.h"
#include "editor/frmmain.h"
#include "files/scenefile.h"
#include "platform/prompts.h"
#include "preview/previewport.h"

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Answers the Open dialog with one file and nothing else.
class OpenOnly : public Prompts
{
public:
    QString path;
    QString inputBox(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    Answer question(QWidget *, const QString &, Buttons) override { return Answer::No; }
    void message(QWidget *, const QString &, Icon) override {}
    QString openFileName(QWidget *, const QString &, const QString &) override { return path; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
};

struct Editor
{
    QTemporaryDir dir;
    OpenOnly prompts;
    NoPreview preview;
    frmMain window{prompts, preview};

    Editor()
    {
        prompts.path = dir.filePath(QStringLiteral("big.qln"));
        if (!SaveSceneFile(prompts.path, makeBenchScene(32767)).ok())
            std::abort();
        window.mnuFileOpen_Click();
        if (window.lstGeometry->count() != 32767)
            std::abort();
    }
};

Editor &editor()
{
    static Editor e;
    return e;
}

void BM_RefreshGeometryList(benchmark::State &state)
{
    Editor &e = editor();
    for (auto _ : state) {
        e.window.RefreshGeometryList();
        QApplication::processEvents(); // the list lays itself out
    }
    if (e.window.lstGeometry->count() != 32767)
        state.SkipWithError("wrong row count");
}
BENCHMARK(BM_RefreshGeometryList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShowProperties(benchmark::State &state)
{
    Editor &e = editor();
    e.window.lstGeometry->setCurrentRow(32766);
    for (auto _ : state) {
        e.window.ShowProperties();
        QApplication::processEvents();
    }
    if (e.window.lstProperty->count() != 12) // a cylinder
        state.SkipWithError("wrong property rows");
}
BENCHMARK(BM_ShowProperties)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    editor().window.show();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
