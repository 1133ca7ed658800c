/*
 * Runs the classic editor window: a component list, a property list and menus over one SceneDoc,
 * with a preview window reached through PreviewPort. The menu handlers only turn each edit into a
 * SceneDoc step (insertRecords, removeRecords, moveRecords, replaceRecords). The show… methods
 * then bring the list, its selection and the property rows back in line with the document.
 * openFile and saveFile report failures through Prompts and keep the recent files up to date.
 * Closing asks about unsaved changes and discards the recovery data only when the close goes
 * ahead.
 */
#include "editor/frmmain.h"

#include "dialogs/frmgeometryselect.h"
#include "dialogs/frmverinfo.h"
#include "editor/componentclipboard.h"
#include "editor/errortext.h"
#include "editor/meshexportcommand.h"
#include "editor/propertyrows.h"
#include "editor/scenedrop.h"
#include "editor/scenerecovery.h"
#include "editor/viewtools.h"
#include "files/scenefile.h"
#include "files/vrmlwriter.h"
#include "platform/programicon.h"
#include "platform/prompts.h"
#include "preview/frmpreview.h"
#include "preview/previewport.h"
#include "preview/vrmlbrowser.h"
#include "scene/paths.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>

namespace {

QString sceneFilter()
{
    return frmMain::tr("Quillon(*.qln);;すべてのファイル(*)");
}

QString vrmlFilter()
{
    return frmMain::tr("VRMLファイル(*.wrl);;すべてのファイル(*)");
}

// Past a few hundred rows, building the component list anew is quicker than renaming row by row.
constexpr int kRenamedOneByOne = 256;

} // namespace

frmMain::frmMain(Prompts &prompts, PreviewPort &preview, QSettings *settings, QWidget *parent)
    : QMainWindow(parent), m_prompts(prompts), m_preview(preview), m_settings(settings), m_store(settings),
      m_meshExport(prompts, m_settings), m_modelImport(prompts, m_settings),
      m_propertyEditor(this, prompts, std::bind_front(&frmMain::showModal, this), propertyPreview()),
      m_autosave(SceneDocument, prompts, this)
{
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    createMenus();
    createControls();
    connectDocument();
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &frmMain::updatePasteAction);
    updatePasteAction();
    setAcceptDrops(true);
    // The three things a drop can lead to: opening a scene after asking about unsaved changes,
    // adding files as components, or importing models.
    m_drop = std::make_unique<SceneDrop>(this, lstGeometry,
                                         SceneDrop::Actions{[this](const QString &path) {
                                                                if (mayDiscard())
                                                                    openFile(path);
                                                            },
                                                            std::bind_front(&frmMain::addExternalFiles, this),
                                                            std::bind_front(&frmMain::importModels, this)});

    // Start-up.
    InitDefaultRecord(DefaultRecord);
    // InitDefaultRecord must run first: both the initial scene and every component added later
    // start from DefaultRecord.
    SceneDocument.reset(MakeInitialScene(DefaultRecord), QString(), false);
    showTitle();
    m_preview.setWindowHook(std::bind_front(&frmMain::attachViewTools, this));
    m_preview.createHidden();
    m_preview.setPickHandler(std::bind_front(&frmMain::selectPicked, this));
    // The preview's picture dialog starts where this window's file dialogs do.
    m_prompts.setFolderMemory(&m_settings);

    // The window is fixed at its size hint and centred on the primary screen's free area; with no
    // primary screen it stays where it was placed.
    setFixedSize(sizeHint());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

frmMain::~frmMain()
{
    // The history is cleared as it goes; the window half gone must not hear of it.
    SceneDocument.undoStack().blockSignals(true);
    SceneDocument.blockSignals(true);
    m_preview.setPickHandler(nullptr);
    m_preview.setWindowHook(nullptr);
    // The preview window may stay: its tools edit this window's document.
    delete m_previewTools;
    delete m_previewToolStatus;
    // Only the folder memory this window installed is cleared, so memory set by anything else
    // stays.
    if (m_prompts.folderMemory() == &m_settings)
        m_prompts.setFolderMemory(nullptr);
}

void frmMain::attachViewTools(frmPreview &window)
{
    VrmlBrowser &view = *window.WebBrowser1;
    // The tools and the label are children of the preview window and go with it. The two members
    // keep them so that this window's destructor can delete them when it goes first.
    auto *tools = new ViewTools(SceneDocument, view, rememberedViewToolSettings(m_store), &window);
    m_previewTools = tools;
    auto *status = new QLabel(&window);
    window.statusBar()->addPermanentWidget(status);
    m_previewToolStatus = status;
    connect(tools, &ViewTools::statusChanged, status, &QLabel::setText);
    // The keys of the workspace's tools and nudges, in the view only; this window's menus stay as they are.
    tools->addViewKeys();
    // The handles follow the selection and the records, as the list does.
    const auto follow = [tools] { tools->followSelection(); };
    connect(&SceneDocument, &SceneDoc::selectionChanged, tools, follow);
    connect(&SceneDocument, &SceneDoc::recordsChanged, tools, follow);
    connect(&SceneDocument, &SceneDoc::sceneReset, tools, follow);
    connect(&SceneDocument, &SceneDoc::stepApplied, tools, follow);
}

// Turns the view's selection ranges into runs. The current row is the view's current index when
// that row is selected; otherwise it is the first row of the lowest run, so runs 4–5 and 1–2 with
// an unselected current give 1.
ComponentSelection frmMain::listSelection() const
{
    const QItemSelectionModel *model = lstGeometry->selectionModel();
    QList<ComponentSelection::Run> runs;
    for (const QItemSelectionRange &range : model->selection())
        runs.append({range.top(), range.bottom()});
    int current = -1;
    if (model->isSelected(model->currentIndex())) {
        current = model->currentIndex().row();
    } else {
        for (const ComponentSelection::Run &run : runs)
            if (current < 0 || run.first < current)
                current = run.first;
    }
    return ComponentSelection::fromRuns(std::move(runs), current);
}

void frmMain::takeListSelection()
{
    SceneDocument.select(listSelection());
}

void frmMain::showSelection(const ComponentSelection &selection)
{
    // Another view chose it: the list shows it as a click would.
    if (listSelection() == selection)
        return;
    selectComponents(selection);
    ShowProperties();
    updateEditActions();
}

void frmMain::selectComponents(const ComponentSelection &selection)
{
    QItemSelectionModel *model = lstGeometry->selectionModel();
    const QAbstractItemModel *rows = lstGeometry->model();
    QItemSelection selected;
    for (const auto &[first, last] : selection.runs())
        selected.select(rows->index(first, 0), rows->index(last, 0));
    // The list widget's own signals are blocked while the selection is set here, so it emits no
    // selection-change signals for this.
    const QSignalBlocker blocker(lstGeometry);
    // The current index is set first with NoUpdate, so it moves without changing which rows are
    // selected.
    model->setCurrentIndex(rows->index(selection.current(), 0), QItemSelectionModel::NoUpdate);
    model->select(selected, QItemSelectionModel::ClearAndSelect);
}

void frmMain::showSelectionInPreview()
{
    m_preview.showSelection(SceneDocument.selection().rows());
}

void frmMain::selectPicked(int component, bool extend)
{
    // Picks outside the list's rows are ignored.
    if (component < 0 || component >= lstGeometry->count())
        return;
    const QModelIndex index = lstGeometry->model()->index(component, 0);
    const bool several = lstGeometry->selectionMode() == QAbstractItemView::ExtendedSelection ||
                         lstGeometry->selectionMode() == QAbstractItemView::MultiSelection;
    const ComponentSelection before = componentSelection();
    // Toggle adds or removes the picked row when the pick extends and the list allows several
    // rows; otherwise the picked row alone is selected.
    lstGeometry->selectionModel()->setCurrentIndex(index, extend && several ? QItemSelectionModel::Toggle
                                                                            : QItemSelectionModel::ClearAndSelect);
    lstGeometry->scrollTo(index);
    // A click on the one selected component shows its properties again, as in the list.
    if (componentSelection() == before)
        ShowProperties();
}

void frmMain::showChangedRecords(int first, int last)
{
    // A change to rows 0–299 is 300 rows, over the limit of 256, so the whole list is rebuilt.
    if (last - first + 1 > kRenamedOneByOne) {
        RefreshGeometryList();
        return;
    }
    for (int row = first; row <= last; ++row)
        lstGeometry->item(row)->setText(componentListName(SceneDocument.record(row)));
    selectComponents(SceneDocument.selection());
}

void frmMain::showMovedRecords(const QList<SceneDoc::Run> &runs, int step)
{
    // Each run and the record it passed.
    QList<SceneDoc::Run> changed;
    int rows = 0;
    for (const auto &[first, last] : runs) {
        // A run moved up also changed the row above it, and a run moved down the row below: run
        // 3–5 with step -1 renames 2–5, and with step +1 renames 3–6.
        changed.append(step < 0 ? SceneDoc::Run{first + step, last} : SceneDoc::Run{first, last + step});
        rows += changed.constLast().second - changed.constLast().first + 1;
    }
    // The count adds up the widened runs, so the limit is compared with the rows that are actually
    // renamed.
    if (rows > kRenamedOneByOne) {
        RefreshGeometryList();
        return;
    }
    for (const auto &[first, last] : changed)
        for (int row = first; row <= last; ++row)
            lstGeometry->item(row)->setText(componentListName(SceneDocument.record(row)));
    selectComponents(SceneDocument.selection());
}

// propertyRow is the property row a step touched, or negative for none. With a selection, a known
// row is refilled and made current through AfterEdit; otherwise the whole property list is
// refilled.
void frmMain::showStep(int propertyRow)
{
    if (SceneDocument.selection().isEmpty()) {
        // The property list must not keep the rows of a component that may be gone.
        lstProperty->clear();
        // AfterEdit(-1) still marks the document modified and redraws a visible preview.
        AfterEdit(-1);
    } else if (propertyRow >= 0) {
        AfterEdit(propertyRow);
    } else {
        ShowProperties();
        AfterEdit(-1);
    }
    updateEditActions();
}

void frmMain::updateEditActions()
{
    const ComponentSelection selection = componentSelection();
    const int rows = lstGeometry->count();
    const bool any = !selection.isEmpty();
    // The last component stays: a cut of every component is refused, as deleting it is.
    mnuEditCut->setEnabled(any && selection.count() < rows);
    mnuEditCopy->setEnabled(any);
    mnuEditDuplicate->setEnabled(any);
    // Move up needs room above the first selected row and move down needs room below the last,
    // matching the checks in moveSelected.
    mnuEditMoveUp->setEnabled(any && selection.first() > 0);
    mnuEditMoveDown->setEnabled(any && selection.last() < rows - 1);
    // Select All stays enabled until every row is selected, including when nothing is.
    mnuEditSelectAll->setEnabled(selection.count() < rows);
}

void frmMain::updatePasteAction()
{
    // Paste is offered for any clipboard text, not only our type; whether the text holds
    // components is found out only when pasting.
    mnuEditPaste->setEnabled(mayHoldComponents(QGuiApplication::clipboard()->mimeData()));
}

void frmMain::showModal(QDialog &dialog)
{
    // When m_dialogHook is set it takes each dialog instead of exec, so every modal dialog of this
    // window passes through one place.
    if (m_dialogHook)
        m_dialogHook(dialog);
    else
        dialog.exec();
}

PropertyPreview frmMain::propertyPreview()
{
    // The first function reports whether the preview is visible. The second applies a change to a
    // copy of record index and shows that copy in the preview without touching the document. It
    // also notes that the preview now shows values that are not in the scene.
    const LivePreview live{[this] { return m_preview.isVisible(); },
                           [this](int index, const std::function<void(GeometryRecord &)> &change) {
                               if (index < 0 || index >= SceneDocument.count())
                                   return;
                               GeometryRecord record = SceneDocument.record(index);
                               change(record);
                               m_preview.showRecordInPlace(SceneDocument.records(), index, record);
                               m_livePreviewShown = true;
                           }};
    // A failure of an earlier dialog's live preview is reported again in this one.
    const auto opened = [this] {
        m_preview.liveDialogOpened();
        m_livePreviewShown = false;
    };
    // The preview must not keep showing values that never reached the scene.
    const auto cancelled = [this] {
        // Only a preview that showed such values is redrawn from the document.
        if (m_livePreviewShown && m_preview.isVisible())
            mnuViewPreview_Click();
    };
    return {live, opened, cancelled};
}

void frmMain::lstProperty_DblClick()
{
    const QList<QListWidgetItem *> rows = lstProperty->selectedItems();
    const int index = selectedComponent();
    // After a deletion the list may still show rows while no component is selected.
    if (rows.isEmpty() || index < 0)
        return;
    // The edit works on a copy: a change becomes one step of the history.
    const GeometryRecord &before = SceneDocument.record(index);
    // The property row is the item's position in the list, so the list's rows must stay in
    // PropertyRow order.
    const auto row = PropertyRow(lstProperty->row(rows.constFirst()));
    GeometryRecord record = before;
    const PropertyEdit done = m_propertyEditor.edit(record, row, index);
    if (!done.edited)
        return;
    if (record == before) {
        // A cancelled name or texture edit still counts as an edit.
        AfterEdit(done.row);
        return;
    }
    // The edited copy replaces the record as one step, and done.row goes with it as the property
    // row the editor ended on.
    SceneDocument.replaceRecords(propertyStepText(before, row), {{index, std::move(record)}}, done.row);
}

void frmMain::showTitle()
{
    const QString &path = SceneDocument.path();
    // FileNameOf puts only the file's name in the title; a scene without a path shows a
    // placeholder.
    setWindowTitle(QStringLiteral("Plovera - ") + (path.isEmpty() ? tr("(無題)") : FileNameOf(path)));
}

void frmMain::RefreshGeometryList()
{
    QStringList names;
    // Names are built before the list is cleared, and the list is refilled with its signals
    // blocked, so the emptied list emits nothing.
    names.reserve(SceneDocument.count());
    for (const GeometryRecord &record : SceneDocument.records())
        names << componentListName(record);
    {
        const QSignalBlocker blocker(lstGeometry);
        lstGeometry->clear();
        lstGeometry->addItems(names);
    }
    selectComponents(SceneDocument.selection());
    updateEditActions();
    showSelectionInPreview();
}

void frmMain::ShowProperties()
{
    // With no selected component, the property list keeps what it already shows.
    const int index = selectedComponent();
    if (index < 0)
        return;
    lstProperty->clear();
    lstProperty->addItems(propertyRows(SceneDocument.record(index)));
}

void frmMain::AfterEdit(int row)
{
    // A negative row leaves the property list as it is. Every call marks the document modified
    // and, when the preview is visible, redraws it from the records.
    if (row > -1) {
        ShowProperties();
        lstProperty->setCurrentRow(row);
    }
    SceneDocument.markModified();
    if (m_preview.isVisible())
        mnuViewPreview_Click();
}

void frmMain::mnuGeometryAdd_Click()
{
    // Checked before any dialog, so the user is not asked for a shape and a name that could not be
    // added.
    if (SceneDocument.count() >= kMaxComponents) {
        m_prompts.message(this, tooManyComponentsText(), Prompts::Icon::Information);
        return;
    }
    GeometryRecord record = DefaultRecord;
    {
        frmGeometrySelect dialog(this);
        showModal(dialog);
        if (dialog.Canceled == kTrue)
            return;
        record.ShapeKind = dialog.selectedKind();
        record.ShapeParams = DefaultShapeParams(record.ShapeKind);
    }
    const QString name =
        m_prompts.inputBox(this, tr("部品の名前を入れてください。\r\n(空白にするとキャンセルされます)"),
                           tr("名前の入力"), tr("部品 %1").arg(lstGeometry->count() + 1));
    if (name.isEmpty())
        return;
    record.Name = name;
    // The new component goes to the end; the selection stays as it was.
    const QString step = componentsStepText(StepKind::Add, record, 1);
    SceneDocument.insertRecords(step, SceneDocument.count(), Scene{std::move(record)}, SceneDocument.selection());
}

void frmMain::mnuGeometryDel_Click()
{
    const ComponentSelection selected = componentSelection();
    const int count = selected.count();
    // The last component cannot be deleted.
    if (count == 0 || count >= lstGeometry->count())
        return;
    const QString question = count == 1 ? tr("削除しますか？") : tr("選択した %1 個の部品を削除しますか？").arg(count);
    if (m_prompts.question(this, question, Prompts::Buttons::YesNo) != Prompts::Answer::Yes)
        return;
    // Only the selected records go: a component of kind -1 read from a file stays. Afterwards nothing
    // is selected, the property list is empty, and the deletion is a change to save.
    SceneDocument.removeRecords(componentsStepText(StepKind::Delete, SceneDocument.record(selected.first()), count),
                                selected);
}

bool frmMain::insertAfterCurrent(Scene records, StepKind kind)
{
    const int count = int(records.size());
    if (count == 0)
        return false;
    // The check comes before anything is inserted, so a paste or duplicate is all or nothing: 3
    // records onto a scene one short of the limit are refused whole.
    if (SceneDocument.count() + count > kMaxComponents) {
        m_prompts.message(this, tooManyComponentsText(kind, count, SceneDocument.count()), Prompts::Icon::Information);
        return false;
    }
    const int current = SceneDocument.selection().current();
    // New records go just below the current component, or at the end when nothing is current, and
    // they become the selection with the first of them current. Current row 4 and 2 records give
    // rows 5–6, with 5 current.
    const int at = current >= 0 ? current + 1 : SceneDocument.count();
    const QString step = componentsStepText(kind, records.front(), count);
    SceneDocument.insertRecords(step, at, std::move(records), ComponentSelection::fromRuns({{at, at + count - 1}}, at));
    return true;
}

void frmMain::mnuEditUndo_Click()
{
    SceneDocument.undoStack().undo();
}

void frmMain::mnuEditRedo_Click()
{
    SceneDocument.undoStack().redo();
}

void frmMain::mnuEditCut_Click()
{
    const ComponentSelection selected = componentSelection();
    // The check comes before the copy, so a refused cut leaves the clipboard as it was.
    if (selected.isEmpty() || selected.count() >= lstGeometry->count())
        return;
    mnuEditCopy_Click();
    SceneDocument.removeRecords(
        componentsStepText(StepKind::Cut, SceneDocument.record(selected.first()), selected.count()), selected);
}

void frmMain::mnuEditCopy_Click()
{
    const ComponentSelection selected = componentSelection();
    // The clipboard takes ownership of the new QMimeData.
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setMimeData(componentsMimeData(SceneDocument.recordsOf(selected)));
}

void frmMain::mnuEditPaste_Click()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!mayHoldComponents(data))
        return;
    Scene pasted;
    const ComponentsRead read = readComponents(data, pasted);
    // Size is checked before validity, so too large a clipboard gets its own message; read.detail
    // goes into the details in both cases.
    if (read.tooLarge) {
        m_prompts.detailedMessage(this, pasteTooLargeText(kMaxJsonSceneBytes), Prompts::Icon::Warning, read.detail);
        return;
    }
    if (!read.ok()) {
        m_prompts.detailedMessage(this, pasteFailedText(), Prompts::Icon::Warning, read.detail);
        return;
    }
    insertAfterCurrent(std::move(pasted), StepKind::Paste);
}

void frmMain::mnuEditDuplicate_Click()
{
    const ComponentSelection selected = componentSelection();
    if (!selected.isEmpty())
        insertAfterCurrent(SceneDocument.recordsOf(selected), StepKind::Duplicate);
}

void frmMain::moveSelected(int step)
{
    const ComponentSelection selected = componentSelection();
    // The selection moves one row as a block. A move that would take its first row above 0, or its
    // last past the end, is ignored.
    if (selected.isEmpty() || selected.first() + step < 0 || selected.last() + step >= lstGeometry->count())
        return;
    const StepKind kind = step < 0 ? StepKind::MoveUp : StepKind::MoveDown;
    SceneDocument.moveRecords(componentsStepText(kind, SceneDocument.record(selected.first()), selected.count()),
                              selected, step);
}

void frmMain::mnuEditMoveUp_Click()
{
    moveSelected(-1);
}

void frmMain::mnuEditMoveDown_Click()
{
    moveSelected(+1);
}

void frmMain::mnuEditSelectAll_Click()
{
    // The property list shows the current component: the first one when there was none.
    if (lstGeometry->currentRow() < 0 && lstGeometry->count() > 0)
        lstGeometry->selectionModel()->setCurrentIndex(lstGeometry->model()->index(0, 0),
                                                       QItemSelectionModel::NoUpdate);
    lstGeometry->selectAll();
}

bool frmMain::mayDiscard()
{
    // An unmodified scene is discarded without asking; otherwise only a Yes lets the caller go on.
    return !SceneDocument.isModified() ||
           m_prompts.question(this, tr("現在作成中のファイルの内容は消えますが、よろしいですか？"),
                              Prompts::Buttons::YesNo) == Prompts::Answer::Yes;
}

void frmMain::mnuFileNew_Click()
{
    if (!mayDiscard())
        return;
    SceneDocument.reset(MakeInitialScene(DefaultRecord), QString(), false);
    showNewSceneInPreview();
}

void frmMain::mnuFileOpen_Click()
{
    if (!mayDiscard())
        return;
    const QString path = m_prompts.openFileName(this, fileDialog(tr("ファイルを開く"), sceneFilter()));
    if (path.isEmpty())
        return;
    // The folder is remembered before opening, so even a file that fails to open sends the next
    // dialog there.
    m_settings.setLastFolderOf(path);
    openFile(path);
}

bool frmMain::openFile(const QString &path)
{
    // The file is read into ScratchScene first, so a failed read leaves the document and the
    // recent files untouched.
    const SceneReadResult read = LoadSceneFile(path, ScratchScene);
    if (!read.ok()) {
        m_prompts.message(this, openFailedText(path, read), Prompts::Icon::Critical);
        return false;
    }
    SceneDocument.reset(ScratchScene, path, false);
    m_settings.addRecentFile(path);
    showNewSceneInPreview();
    return true;
}

void frmMain::showNewSceneInPreview()
{
    // A visible preview must not go on showing the scene that was replaced, even when the new one
    // cannot be read.
    if (m_preview.isVisible()) {
        m_preview.forgetShownScene();
        mnuViewPreview_Click();
    }
}

void frmMain::openRecentFile(const QString &path)
{
    // A file that is gone is dropped from the list and the menu is rebuilt; nothing is asked about
    // unsaved changes, since nothing is opened.
    if (!QFileInfo::exists(path)) {
        m_prompts.message(this, tr("ファイル「%1」が見つかりません。最近使ったファイルの一覧から外します。").arg(path),
                          Prompts::Icon::Warning);
        m_settings.removeRecentFile(path);
        updateRecentFilesMenu();
        return;
    }
    if (mayDiscard())
        openFile(path);
}

void frmMain::updateRecentFilesMenu()
{
    mnuFileRecent->clear();
    const QStringList files = m_settings.recentFiles();
    // Entries are elided in the middle to about sixty average characters, so both the start and
    // the file name stay visible.
    const int longest = 60 * mnuFileRecent->fontMetrics().averageCharWidth();
    for (int i = 0; i < files.size(); ++i) {
        const QString shown =
            mnuFileRecent->fontMetrics().elidedText(QDir::toNativeSeparators(files.at(i)), Qt::ElideMiddle, longest);
        QAction *action = mnuFileRecent->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QString(shown).replace(u'&', QStringLiteral("&&"))));
        action->setStatusTip(files.at(i));
        // Each action captures its own path by value.
        connect(action, &QAction::triggered, this, [this, file = files.at(i)] { openRecentFile(file); });
    }
    mnuFileRecent->setEnabled(!files.isEmpty());
}

bool frmMain::saveFile(const QString &path)
{
    // The records are copied once into ScratchScene, so a second attempt below writes the same
    // records as the first.
    ScratchScene = SceneDocument.records();
    SceneWriteResult written = SaveSceneFile(path, ScratchScene, Unencodable::Refuse);
    if (written.error == SceneFileError::BadCharacters) {
        // Nothing was written. A text too long cannot be mended; other characters may become "?".
        for (const TextProblem &problem : written.problems) {
            if (problem.tooLong) {
                m_prompts.message(this, textTooLongText(problem), Prompts::Icon::Critical);
                return false;
            }
        }
        if (m_prompts.question(this, replaceCharactersQuestion(written.problems), Prompts::Buttons::YesNo) !=
            Prompts::Answer::Yes)
            return false;
        // The second attempt writes "?" for the characters the user accepted; its result is
        // checked like any other.
        written = SaveSceneFile(path, ScratchScene, Unencodable::ReplaceWithQuery);
    }
    if (!written.ok()) {
        m_prompts.message(this, saveFailedText(path, written), Prompts::Icon::Critical);
        return false;
    }
    // The document takes the path only here, after the write has succeeded.
    SceneDocument.markSaved(path);
    m_settings.addRecentFile(path);
    return true;
}

bool frmMain::mnuFileSave_Click()
{
    // A scene without a path goes through Save As, and its result is passed back so that
    // closeEvent knows whether the scene was saved.
    if (SceneDocument.path().isEmpty())
        return mnuFileSaveas_Click();
    return saveFile(SceneDocument.path());
}

bool frmMain::mnuFileSaveas_Click()
{
    const QString path = m_prompts.saveFileName(
        this, fileDialog(tr("ファイルを保存する"), sceneFilter(), QStringLiteral("qln")), nullptr);
    if (path.isEmpty())
        return false;
    m_settings.setLastFolderOf(path);
    // The scene takes the new name only once it is written there: the next Save must not write
    // silently to a path that failed.
    return saveFile(path);
}

void frmMain::mnuFileMakeVRML_Click()
{
    const QString path = m_prompts.saveFileName(
        this, fileDialog(tr("VRMLファイルの出力"), vrmlFilter(), QStringLiteral("wrl")), nullptr);
    if (path.isEmpty())
        return;
    m_settings.setLastFolderOf(path);
    // The user chose the name: a link there is followed, as the save dialog promises.
    const FileWriteResult written = WriteVrml(path, SceneDocument.records(), LinkPolicy::Follow);
    // A failure shows the system's reason; a success says nothing.
    if (!written.ok())
        m_prompts.message(this, exportFailedText(written), Prompts::Icon::None);
}

void frmMain::mnuFileReadVRML_Click()
{
    m_prompts.openFileName(this, fileDialog(tr("VRMLファイルの読み込み"), vrmlFilter()));
}

void frmMain::mnuFileExport_Click()
{
    m_meshExport.run(this, SceneDocument.records(), SceneDocument.path());
}

void frmMain::mnuFileExit_Click()
{
    close();
}

void frmMain::mnuViewPreview_Click()
{
    m_preview.previewCommand(SceneDocument.records(), SceneDocument.path());
}

void frmMain::mnuHelpVerinfo_Click()
{
    frmVerinfo about(this);
    showModal(about);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The selected row is recorded when a press starts on the list's viewport, before the list
    // acts on it.
    if (watched == lstGeometry->viewport() && event->type() == QEvent::MouseButtonPress)
        m_selectedBeforeClick = selectedComponent();
    // The Delete key in the component list deletes as the Components menu does.
    if (watched == lstGeometry && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only a bare Delete is taken; returning true keeps the list from handling the key as
        // well.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            mnuGeometryDel_Click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

FileDialogSetup frmMain::fileDialog(const QString &title, const QString &filter, const QString &suffix) const
{
    // Every file dialog starts in the folder used last.
    return {title, filter, suffix, m_settings.lastFolder()};
}

void frmMain::dragEnterEvent(QDragEnterEvent *event)
{
    m_drop->dragEnter(event);
}

void frmMain::dragMoveEvent(QDragMoveEvent *event)
{
    m_drop->dragMove(event);
}

void frmMain::dropEvent(QDropEvent *event)
{
    m_drop->drop(event);
}

void frmMain::addExternalFiles(const QStringList &paths)
{
    insertAfterCurrent(SceneDrop::externalFileRecords(paths, SceneDocument.path(), DefaultRecord), StepKind::Add);
}

void frmMain::mnuGeometryImport_Click()
{
    const QStringList written = m_modelImport.ask(this, SceneDocument.path());
    insertAfterCurrent(SceneDrop::externalFileRecords(written, SceneDocument.path(), DefaultRecord), StepKind::Import);
}

void frmMain::importModels(const QStringList &paths)
{
    const QStringList written = m_modelImport.run(this, paths, SceneDocument.path());
    insertAfterCurrent(SceneDrop::externalFileRecords(written, SceneDocument.path(), DefaultRecord), StepKind::Import);
}

void frmMain::startUp(const QString &file, const QByteArray &unusableFile)
{
    // Recovery is offered before any file named at start-up is opened. A name that is not UTF-8 is
    // reported instead of being opened.
    offerRecovery();
    if (!unusableFile.isEmpty())
        m_prompts.message(this, unusableFileNameText(unusableFile), Prompts::Icon::Critical);
    else if (!file.isEmpty() && mayDiscard())
        openFile(file);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    // refused is set by Cancel or by a save that failed or was abandoned. Either way, the preview
    // is closed for good before the event is ignored or accepted.
    bool refused = false;
    if (SceneDocument.isModified()) {
        switch (m_prompts.question(this, tr("変更されています。保存しますか？"), Prompts::Buttons::YesNoCancel)) {
        case Prompts::Answer::Yes:
            // The program never ends after a save it could not make.
            refused = !mnuFileSave_Click();
            break;
        case Prompts::Answer::No:
            break;
        case Prompts::Answer::Cancel:
            refused = true;
            break;
        }
    }
    m_preview.closeForGood();
    if (refused) {
        event->ignore();
        return;
    }
    // The program ends as the user chose: nothing is left to recover.
    if (SceneRecovery *recovery = SceneDocument.recovery())
        recovery->discard();
    event->accept();
}
