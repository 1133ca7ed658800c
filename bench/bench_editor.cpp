// The main window with 32,767 components: the list refill and the property rows; one undo or redo of
// a colour edit; deleting 1,000 selected components and undoing it; the memory the history of 1,000
// property edits holds. The workspace over the same scene: the property panel shown again for one and
// for every component, one step of a scrub with the view following, and one edit typed in the panel.
#include "benchscene.h"
#include "dialogs/frmmakecolor.h"
#include "editor/frmmain.h"
#include "editor/numberfield.h"
#include "editor/propertypanel.h"
#include "editor/workspace.h"
#include "files/scenefile.h"
#include "platform/prompts.h"
#include "preview/previewport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>

namespace {

constexpr int kComponents = 32767;

// Answers the Open dialog with one file, and Yes to every question.
class BenchPrompts : public Prompts
{
public:
    QString path;
    QString inputBox(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    Answer question(QWidget *, const QString &, Buttons) override { return Answer::Yes; }
    void message(QWidget *, const QString &, Icon) override {}
    QString openFileName(QWidget *, const FileDialogSetup &) override { return path; }
    QString saveFileName(QWidget *, const FileDialogSetup &, QString *) override { return {}; }
};

struct Editor
{
    QTemporaryDir dir;
    BenchPrompts prompts;
    NoPreview preview;
    frmMain window{prompts, preview};
    Scene opened = makeBenchScene(kComponents);
    int edits = 0; // colour edits made, each with its own values

    Editor()
    {
        prompts.path = dir.filePath(QStringLiteral("big.qln"));
        if (!SaveSceneFile(prompts.path, opened).ok())
            std::abort();
        window.mnuFileOpen_Click();
        if (window.lstGeometry->count() != kComponents)
            std::abort();
        window.show();
    }

    // Edits colour slot 1 of the component with the colour dialog, confirmed with OK (or cancelled).
    void editColour(int index, bool ok = true)
    {
        ++edits;
        window.setDialogHook([this, ok](QDialog &dialog) {
            auto &colour = dynamic_cast<frmMakeColor &>(dialog);
            colour.txtRed->setText(QString::number(edits % 1000 / 1000.0));
            colour.txtGreen->setText(QStringLiteral("0.25"));
            colour.txtBlue->setText(QStringLiteral("0.75"));
            (ok ? colour.cmdOK : colour.cmdCancel)->click();
        });
        window.lstGeometry->setCurrentRow(index);
        window.lstProperty->setCurrentRow(4);
        window.lstProperty_DblClick();
    }
};

std::unique_ptr<Editor> g_editor;

Editor &editor()
{
    if (!g_editor)
        g_editor = std::make_unique<Editor>();
    return *g_editor;
}

void BM_RefreshGeometryList(benchmark::State &state)
{
    Editor &e = editor();
    for (auto _ : state) {
        e.window.RefreshGeometryList();
        QApplication::processEvents(); // the list lays itself out
    }
    if (e.window.lstGeometry->count() != kComponents)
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

// Undo, then redo, of one colour edit near the end of the list: the record, its list row, the
// selection and the property list, drawn.
void BM_UndoRedoColourEdit(benchmark::State &state)
{
    Editor &e = editor();
    constexpr int index = 30001; // a cylinder: twelve property rows
    e.editColour(index);
    const GeometryRecord edited = e.window.sceneDocument().at(index);
    e.window.lstGeometry->setCurrentRow(0);
    QApplication::processEvents();
    bool undo = true;
    for (auto _ : state) {
        if (undo)
            e.window.mnuEditUndo_Click();
        else
            e.window.mnuEditRedo_Click();
        undo = !undo;
        QApplication::processEvents();
    }
    if (!undo)
        e.window.mnuEditRedo_Click();
    if (!(e.window.sceneDocument().at(index) == edited) || e.window.selectedComponent() != index ||
        e.window.lstProperty->currentRow() != 4 || e.window.lstProperty->count() != 12)
        state.SkipWithError("the edit was not shown");
}
BENCHMARK(BM_UndoRedoColourEdit)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 components spread over the list selected, deleted (the question answered Yes), the deletion
// undone; each drawn.
void BM_DeleteAndUndo1000(benchmark::State &state)
{
    Editor &e = editor();
    const Scene before = e.window.sceneDocument();
    for (auto _ : state) {
        // The list's rows are made anew by every deletion and undo: so is the selection of them.
        QItemSelection every32nd;
        for (int row = 0; row < 32 * 1000; row += 32)
            every32nd.select(e.window.lstGeometry->model()->index(row, 0),
                             e.window.lstGeometry->model()->index(row, 0));
        e.window.lstGeometry->selectionModel()->select(every32nd, QItemSelectionModel::ClearAndSelect);
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        e.window.mnuGeometryDel_Click();
        QApplication::processEvents();
        if (e.window.sceneDocument().size() != size_t(kComponents - 1000))
            state.SkipWithError("not deleted");
        e.window.mnuEditUndo_Click();
        QApplication::processEvents();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    if (e.window.sceneDocument() != before || e.window.componentSelection().count() != 1000)
        state.SkipWithError("not restored");
}
BENCHMARK(BM_DeleteAndUndo1000)->Unit(benchmark::kMillisecond)->UseManualTime();

// The heap the history holds after 1,000 colour edits of different components.
void BM_HistoryOf1000Edits(benchmark::State &state)
{
    Editor &e = editor();
    e.editColour(0, false); // the dialog's first use fills caches that are no part of the history
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < 1000; ++i)
            e.editColour(i * 32);
        const double bytes = double(mallinfo2().uordblks) - double(before);
        state.counters["history_MB"] = bytes / 1e6;
        state.counters["bytes_per_step"] = bytes / 1000;
        if (e.window.undoHistory().count() < 1000)
            state.SkipWithError("edits missing from the history");
    }
}
BENCHMARK(BM_HistoryOf1000Edits)->Unit(benchmark::kMillisecond)->Iterations(1);

// A workspace over the editor's scene, its view showing it (the file next to the scene's).
std::unique_ptr<Workspace> openWorkspace(Editor &e)
{
    auto workspace = std::make_unique<Workspace>(e.window, e.prompts, nullptr, [&e] { return e.dir.path(); });
    workspace->refreshViewNow();
    return workspace;
}

// The panel shown again for the component near the end (Arg 1) or for every component (each field's
// common value sought over 32,767 records).
void BM_WorkspacePanelRefresh(benchmark::State &state)
{
    Editor &e = editor();
    const std::unique_ptr<Workspace> workspace = openWorkspace(e);
    SceneDoc &doc = e.window.document();
    doc.select(state.range(0) == 1 ? ComponentSelection({kComponents - 1}, kComponents - 1)
                                   : ComponentSelection::fromRuns({{0, kComponents - 1}}, 0));
    for (auto _ : state)
        workspace->panel->refresh();
    NumberField *x = workspace->panel->position[0];
    if (state.range(0) == 1 ? x->text() != doc.record(kComponents - 1).Position.X.toText() : !x->isMixed())
        state.SkipWithError("the panel does not show the selection");
    doc.select(ComponentSelection());
}
BENCHMARK(BM_WorkspacePanelRefresh)->Arg(1)->Arg(kComponents)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One step of a scrub of a position: the field, and the view writing and reading the scene with the
// component moved (the list and the records stay as they are until the release).
void BM_WorkspaceScrubStep(benchmark::State &state)
{
    Editor &e = editor();
    const std::unique_ptr<Workspace> workspace = openWorkspace(e);
    SceneDoc &doc = e.window.document();
    constexpr int index = 30001;
    doc.select(ComponentSelection({index}, index));
    const Scene before = doc.records();
    const int steps = doc.undoStack().index();
    NumberField *x = workspace->panel->position[0];
    x->beginScrub();
    int pixels = 0;
    for (auto _ : state) {
        pixels += 4;
        x->scrubTo(pixels);
        QApplication::processEvents(); // the view follows
    }
    if (doc.records() != before)
        state.SkipWithError("a scrub wrote before its release");
    x->endScrub();
    if (doc.undoStack().index() != steps + 1)
        state.SkipWithError("the scrub is not one step");
    doc.undoStack().undo();
    doc.select(ComponentSelection());
}
BENCHMARK(BM_WorkspaceScrubStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// A value typed into the panel and set: one step, the list row, the panel and the view shown again.
void BM_WorkspaceTypedEdit(benchmark::State &state)
{
    Editor &e = editor();
    const std::unique_ptr<Workspace> workspace = openWorkspace(e);
    SceneDoc &doc = e.window.document();
    constexpr int index = 30001;
    doc.select(ComponentSelection({index}, index));
    QLineEdit *y = workspace->panel->position[1]->edit();
    int typed = 0;
    for (auto _ : state) {
        y->setText(QString::number(++typed % 100));
        emit y->editingFinished();
        QApplication::processEvents();
    }
    if (doc.record(index).Position.Y.toText() != QString::number(typed % 100))
        state.SkipWithError("the edit was not written");
    doc.select(ComponentSelection());
}
BENCHMARK(BM_WorkspaceTypedEdit)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_editor.reset(); // the window goes before the application
    return 0;
}
