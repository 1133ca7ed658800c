#include "editor/frmmain.h"

#include "dialogs/frmgeometryselect.h"
#include "dialogs/frmverinfo.h"
#include "editor/componentclipboard.h"
#include "editor/errortext.h"
#include "editor/meshexportcommand.h"
#include "editor/propertydelegate.h"
#include "editor/propertyrows.h"
#include "editor/scenerecovery.h"
#include "files/scenefile.h"
#include "files/vrmlwriter.h"
#include "platform/programicon.h"
#include "platform/prompts.h"
#include "platform/terminationsignals.h"
#include "platform/units.h"
#include "preview/previewport.h"
#include "scene/paths.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

QString sceneFilter()
{
    return frmMain::tr("Quillon(*.qln);;すべてのファイル(*)");
}

QString vrmlFilter()
{
    return frmMain::tr("VRMLファイル(*.wrl);;すべてのファイル(*)");
}

// "元に戻す(&U): 「部品 2」の通常色"; a "&" of a name is shown, not taken as a mnemonic.
QString stepCaption(const QString &command, QString step)
{
    return step.isEmpty() ? command : command + QStringLiteral(": ") + step.replace(u'&', QStringLiteral("&&"));
}

bool hasSuffix(const QString &path, QLatin1StringView suffix)
{
    return QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) == 0;
}

// Local files of the drag, in its order.
QStringList localFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

} // namespace

frmMain::frmMain(Prompts &prompts, PreviewPort &preview, QSettings *settings, QWidget *parent)
    : QMainWindow(parent), m_prompts(prompts), m_preview(preview), m_settings(settings),
      m_meshExport(prompts, m_settings),
      m_propertyEditor(this, prompts, std::bind_front(&frmMain::showModal, this), propertyPreview())
{
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    createMenus();
    createControls();
    // Saving, New and Open make the scene clean; undoing or redoing back to that state clears
    // Modified, any other step sets it (AfterEdit).
    connect(&m_undoStack, &QUndoStack::indexChanged, this, [this] {
        if (m_undoStack.isClean())
            setCurrentFile(CurrentPath, kFalse);
        updateEditActions();
    });
    connect(&m_undoStack, &QUndoStack::undoTextChanged, this,
            [this](const QString &step) { mnuEditUndo->setText(stepCaption(tr("元に戻す(&U)"), step)); });
    connect(&m_undoStack, &QUndoStack::redoTextChanged, this,
            [this](const QString &step) { mnuEditRedo->setText(stepCaption(tr("やり直し(&R)"), step)); });
    connect(&m_undoStack, &QUndoStack::canUndoChanged, mnuEditUndo, &QAction::setEnabled);
    connect(&m_undoStack, &QUndoStack::canRedoChanged, mnuEditRedo, &QAction::setEnabled);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &frmMain::updatePasteAction);
    updatePasteAction();
    setAcceptDrops(true);
    m_autosave.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_autosave, &QTimer::timeout, this, &frmMain::writeRecoveryCopy);

    // Start-up.
    InitDefaultRecord(DefaultRecord);
    SceneDocument = MakeInitialScene(DefaultRecord);
    setCurrentFile(QString(), kFalse);
    RefreshGeometryList();
    m_preview.createHidden();
    m_preview.setPickHandler(std::bind_front(&frmMain::selectPicked, this));
    // The preview's picture dialog starts where this window's file dialogs do.
    m_prompts.setFolderMemory(&m_settings);

    setFixedSize(sizeHint());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

frmMain::~frmMain()
{
    // The history is cleared as it goes; the window half gone must not hear of it.
    m_undoStack.blockSignals(true);
    m_preview.setPickHandler(nullptr);
    if (m_prompts.folderMemory() == &m_settings)
        m_prompts.setFolderMemory(nullptr);
}

void frmMain::createMenus()
{
    const auto item = [this](QMenu *menu, const QString &caption, auto handler, QKeySequence shortcut = {}) {
        QAction *action = menu->addAction(caption);
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QMenu *mnuFile = menuBar()->addMenu(tr("ファイル(&F)"));
    mnuFileNew = item(mnuFile, tr("新規作成(&N)"), &frmMain::mnuFileNew_Click, QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuFileOpen = item(mnuFile, tr("開く(&O)..."), &frmMain::mnuFileOpen_Click, QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFile->addSeparator();
    mnuFileSave = item(mnuFile, tr("上書き保存(&S)"), &frmMain::mnuFileSave_Click, QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFileSaveas = item(mnuFile, tr("名前を付けて保存(&A)..."), &frmMain::mnuFileSaveas_Click,
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    mnuFile->addSeparator();
    mnuFileMakeVRML = item(mnuFile, tr("VRMLファイルの作成(&E)..."), &frmMain::mnuFileMakeVRML_Click);
    mnuFileReadVRML = item(mnuFile, tr("VRMLファイルから読み込む(&I)..."), &frmMain::mnuFileReadVRML_Click);
    mnuFileReadVRML->setVisible(false);
    mnuFileExport = item(mnuFile, tr("エクスポート(&P)..."), &frmMain::mnuFileExport_Click);
    mnuFile->addSeparator();
    mnuFileRecent = mnuFile->addMenu(tr("最近使ったファイル(&R)"));
    connect(mnuFile, &QMenu::aboutToShow, this, &frmMain::updateRecentFilesMenu);
    updateRecentFilesMenu();
    mnuFile->addSeparator();
    mnuFileExit = item(mnuFile, tr("終了(&X)"), &frmMain::mnuFileExit_Click, QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *mnuEdit = menuBar()->addMenu(tr("編集(&E)"));
    mnuEditUndo = item(mnuEdit, tr("元に戻す(&U)"), &frmMain::mnuEditUndo_Click, QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuEditRedo = item(mnuEdit, tr("やり直し(&R)"), &frmMain::mnuEditRedo_Click);
    mnuEditRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    mnuEditUndo->setEnabled(false);
    mnuEditRedo->setEnabled(false);
    mnuEdit->addSeparator();
    mnuEditCut = item(mnuEdit, tr("切り取り(&T)"), &frmMain::mnuEditCut_Click, QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuEditCopy = item(mnuEdit, tr("コピー(&C)"), &frmMain::mnuEditCopy_Click, QKeySequence(Qt::CTRL | Qt::Key_C));
    mnuEditPaste = item(mnuEdit, tr("貼り付け(&P)"), &frmMain::mnuEditPaste_Click, QKeySequence(Qt::CTRL | Qt::Key_V));
    mnuEditDuplicate =
        item(mnuEdit, tr("複製(&D)"), &frmMain::mnuEditDuplicate_Click, QKeySequence(Qt::CTRL | Qt::Key_D));
    mnuEdit->addSeparator();
    mnuEditMoveUp =
        item(mnuEdit, tr("上へ移動(&K)"), &frmMain::mnuEditMoveUp_Click, QKeySequence(Qt::ALT | Qt::Key_Up));
    mnuEditMoveDown =
        item(mnuEdit, tr("下へ移動(&J)"), &frmMain::mnuEditMoveDown_Click, QKeySequence(Qt::ALT | Qt::Key_Down));
    mnuEdit->addSeparator();
    mnuEditSelectAll =
        item(mnuEdit, tr("すべて選択(&A)"), &frmMain::mnuEditSelectAll_Click, QKeySequence(Qt::CTRL | Qt::Key_A));

    QMenu *mnuView = menuBar()->addMenu(tr("表示(&V)"));
    mnuViewPreview = item(mnuView, tr("プレビュー(&P)"), &frmMain::mnuViewPreview_Click);

    QMenu *mnuGeometry = menuBar()->addMenu(tr("部品(&G)"));
    mnuGeometryAdd = item(mnuGeometry, tr("追加(&A)"), &frmMain::mnuGeometryAdd_Click);
    mnuGeometryDel = item(mnuGeometry, tr("削除(&D)"), &frmMain::mnuGeometryDel_Click);
    mnuGeometry->addSeparator();
    mnuGeometryAdd2 = mnuGeometry->addAction(tr("密着させて追加(&A)"));
    mnuGeometryAdd2->setEnabled(false);

    QMenu *mnuHelp = menuBar()->addMenu(tr("ヘルプ(&H)"));
    mnuHelpVerinfo = item(mnuHelp, tr("バージョン情報(&V)"), &frmMain::mnuHelpVerinfo_Click, QKeySequence(Qt::Key_F1));
}

void frmMain::createControls()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);
    const int gap = twips(this, 120);

    Frame1 = new QGroupBox(tr("部品"), central);
    lstGeometry = new QListWidget(Frame1);
    // A plain click or an arrow key selects one component; Ctrl and Shift extend the selection.
    lstGeometry->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstGeometry->setUniformItemSizes(true);
    lstGeometry->setFixedSize(twips(this, 1935), twips(this, 3840));
    cmdAdd = new QPushButton(tr("追加(&A)"), Frame1);
    cmdDelete = new QPushButton(tr("削除(&D)"), Frame1);
    for (QPushButton *button : {cmdAdd, cmdDelete}) {
        button->setMinimumSize(twips(this, 1935), twips(this, 375));
        button->setAutoDefault(false);
    }
    auto *left = new QVBoxLayout(Frame1);
    left->setContentsMargins(gap, gap, gap, gap);
    left->addWidget(lstGeometry, 1);
    left->addWidget(cmdAdd);
    left->addWidget(cmdDelete);

    Frame2 = new QGroupBox(tr("プロパティ"), central);
    lstProperty = new QListWidget(Frame2);
    lstProperty->setSelectionMode(QAbstractItemView::SingleSelection);
    lstProperty->setFont(propertyListFont());
    lstProperty->setItemDelegate(new PropertyRowDelegate(lstProperty));
    lstProperty->setFixedSize(twips(this, 3735), twips(this, 4815));
    auto *right = new QVBoxLayout(Frame2);
    right->setContentsMargins(gap, gap, gap, gap);
    right->addWidget(lstProperty);

    // An etched line under the menu bar.
    auto *line = new QFrame(central);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(twips(this, 105));
    columns->addWidget(Frame1);
    columns->addWidget(Frame2, 1);
    auto *outer = new QVBoxLayout(central);
    outer->setContentsMargins(gap, 0, gap, gap);
    outer->addWidget(line);
    outer->addLayout(columns);

    // The property list is rebuilt on every change of the selection, and on a click of the row that
    // is already selected too.
    connect(lstGeometry, &QListWidget::itemSelectionChanged, this, &frmMain::ShowProperties);
    connect(lstGeometry, &QListWidget::itemSelectionChanged, this, &frmMain::updateEditActions);
    connect(lstGeometry, &QListWidget::itemSelectionChanged, this, &frmMain::showSelectionInPreview);
    lstGeometry->viewport()->installEventFilter(this);
    lstGeometry->installEventFilter(this);
    connect(lstGeometry, &QListWidget::clicked, this, [this](const QModelIndex &index) {
        if (index.row() == m_selectedBeforeClick)
            ShowProperties();
    });
    connect(lstProperty, &QListWidget::itemActivated, this, &frmMain::lstProperty_DblClick);
    connect(cmdAdd, &QPushButton::clicked, this, &frmMain::mnuGeometryAdd_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmMain::mnuGeometryDel_Click);
}

int frmMain::selectedComponent() const
{
    const QItemSelectionModel *model = lstGeometry->selectionModel();
    if (model->isSelected(model->currentIndex()))
        return model->currentIndex().row();
    int first = -1;
    for (const QItemSelectionRange &range : model->selection())
        if (first < 0 || range.top() < first)
            first = range.top();
    return first;
}

ComponentSelection frmMain::componentSelection() const
{
    QList<ComponentSelection::Run> runs;
    for (const QItemSelectionRange &range : lstGeometry->selectionModel()->selection())
        runs.append({range.top(), range.bottom()});
    return ComponentSelection::fromRuns(std::move(runs), selectedComponent());
}

void frmMain::selectComponents(const ComponentSelection &selection)
{
    QItemSelectionModel *model = lstGeometry->selectionModel();
    const QAbstractItemModel *rows = lstGeometry->model();
    QItemSelection selected;
    for (const auto &[first, last] : selection.runs())
        selected.select(rows->index(first, 0), rows->index(last, 0));
    const QSignalBlocker blocker(lstGeometry);
    model->setCurrentIndex(rows->index(selection.current(), 0), QItemSelectionModel::NoUpdate);
    model->select(selected, QItemSelectionModel::ClearAndSelect);
    showSelectionInPreview();
}

void frmMain::showSelectionInPreview()
{
    m_preview.showSelection(componentSelection().rows());
}

void frmMain::selectPicked(int component, bool extend)
{
    if (component < 0 || component >= lstGeometry->count())
        return;
    const QModelIndex index = lstGeometry->model()->index(component, 0);
    const bool several = lstGeometry->selectionMode() == QAbstractItemView::ExtendedSelection ||
                         lstGeometry->selectionMode() == QAbstractItemView::MultiSelection;
    const ComponentSelection before = componentSelection();
    lstGeometry->selectionModel()->setCurrentIndex(index, extend && several ? QItemSelectionModel::Toggle
                                                                            : QItemSelectionModel::ClearAndSelect);
    lstGeometry->scrollTo(index);
    // A click on the one selected component shows its properties again, as in the list.
    if (componentSelection() == before)
        ShowProperties();
}

Scene frmMain::selectedRecords(const ComponentSelection &selection) const
{
    Scene records;
    records.reserve(size_t(selection.count()));
    for (const auto &[first, last] : selection.runs())
        records.insert(records.end(), SceneDocument.begin() + first, SceneDocument.begin() + last + 1);
    return records;
}

void frmMain::commandApplied(const SceneChange &change)
{
    // Past a few hundred rows, building the list anew is quicker than renaming row by row.
    constexpr qsizetype kRenamedOneByOne = 256;
    if (change.rowsChanged || change.changedRows.size() > kRenamedOneByOne) {
        RefreshGeometryList();
    } else {
        for (int row : change.changedRows)
            lstGeometry->item(row)->setText(componentListName(SceneDocument[size_t(row)]));
    }
    selectComponents(change.selection);
    if (change.selection.isEmpty()) {
        // The property list must not keep the rows of a component that may be gone.
        lstProperty->clear();
        AfterEdit(-1);
    } else if (change.propertyRow >= 0) {
        AfterEdit(change.propertyRow);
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
    mnuEditMoveUp->setEnabled(any && selection.first() > 0);
    mnuEditMoveDown->setEnabled(any && selection.last() < rows - 1);
    mnuEditSelectAll->setEnabled(selection.count() < rows);
}

void frmMain::updatePasteAction()
{
    mnuEditPaste->setEnabled(mayHoldComponents(QGuiApplication::clipboard()->mimeData()));
}

void frmMain::showModal(QDialog &dialog)
{
    if (m_dialogHook)
        m_dialogHook(dialog);
    else
        dialog.exec();
}

PropertyPreview frmMain::propertyPreview()
{
    const LivePreview live{[this] { return m_preview.isVisible(); },
                           [this](int index, const std::function<void(GeometryRecord &)> &change) {
                               if (index < 0 || size_t(index) >= SceneDocument.size())
                                   return;
                               GeometryRecord record = SceneDocument[size_t(index)];
                               change(record);
                               m_preview.showRecordInPlace(SceneDocument, index, record);
                               m_livePreviewShown = true;
                           }};
    // A failure of an earlier dialog's live preview is reported again in this one.
    const auto opened = [this] {
        m_preview.liveDialogOpened();
        m_livePreviewShown = false;
    };
    // The preview must not keep showing values that never reached the scene.
    const auto cancelled = [this] {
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
    const GeometryRecord &before = SceneDocument[size_t(index)];
    const int row = lstProperty->row(rows.constFirst());
    GeometryRecord record = before;
    const PropertyEdit done = m_propertyEditor.edit(record, row, index);
    if (!done.edited)
        return;
    if (record == before) {
        // A cancelled name or texture edit still counts as an edit.
        AfterEdit(done.row);
        return;
    }
    m_undoStack.push(new ReplaceRecordCommand(*this, propertyStepText(before, row), index, std::move(record), done.row,
                                              componentSelection()));
}

void frmMain::setCurrentFile(const QString &path, Flag modified)
{
    CurrentPath = path;
    Modified = modified;
    // A modified scene needs a new recovery copy; a saved or discarded one needs none.
    m_recoveryStale = modified == kTrue;
    if (modified != kTrue && m_recovery)
        m_recovery->discard();
    setWindowTitle(QStringLiteral("Plovera - ") + (path.isEmpty() ? tr("(無題)") : FileNameOf(path)));
}

void frmMain::RefreshGeometryList()
{
    QStringList names;
    names.reserve(qsizetype(SceneDocument.size()));
    for (const GeometryRecord &record : SceneDocument)
        names << componentListName(record);
    const QSignalBlocker blocker(lstGeometry);
    lstGeometry->clear();
    lstGeometry->addItems(names);
    lstGeometry->setCurrentRow(-1);
    updateEditActions();
    showSelectionInPreview();
}

void frmMain::ShowProperties()
{
    const int index = selectedComponent();
    if (index < 0)
        return;
    lstProperty->clear();
    lstProperty->addItems(propertyRows(SceneDocument.at(size_t(index))));
}

void frmMain::AfterEdit(int row)
{
    if (row > -1) {
        ShowProperties();
        lstProperty->setCurrentRow(row);
    }
    setCurrentFile(CurrentPath, kTrue);
    if (m_preview.isVisible())
        mnuViewPreview_Click();
}

void frmMain::mnuGeometryAdd_Click()
{
    if (SceneDocument.size() >= size_t(kMaxComponents)) {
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
    const ComponentSelection selection = componentSelection();
    const QString step = componentsStepText(StepKind::Add, record, 1);
    m_undoStack.push(new InsertComponentsCommand(*this, step, int(SceneDocument.size()), Scene{std::move(record)},
                                                 selection, selection));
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
    m_undoStack.push(new RemoveComponentsCommand(
        *this, componentsStepText(StepKind::Delete, SceneDocument[size_t(selected.first())], count), selected));
}

bool frmMain::insertAfterCurrent(Scene records, StepKind kind)
{
    const int count = int(records.size());
    if (count == 0)
        return false;
    if (SceneDocument.size() + records.size() > size_t(kMaxComponents)) {
        m_prompts.message(this, tooManyComponentsText(kind, count, int(SceneDocument.size())),
                          Prompts::Icon::Information);
        return false;
    }
    const ComponentSelection before = componentSelection();
    const int at = before.current() >= 0 ? before.current() + 1 : int(SceneDocument.size());
    const QString step = componentsStepText(kind, records.front(), count);
    m_undoStack.push(new InsertComponentsCommand(*this, step, at, std::move(records), before,
                                                 ComponentSelection::fromRuns({{at, at + count - 1}}, at)));
    return true;
}

void frmMain::mnuEditUndo_Click()
{
    m_undoStack.undo();
}

void frmMain::mnuEditRedo_Click()
{
    m_undoStack.redo();
}

void frmMain::mnuEditCut_Click()
{
    const ComponentSelection selected = componentSelection();
    if (selected.isEmpty() || selected.count() >= lstGeometry->count())
        return;
    mnuEditCopy_Click();
    m_undoStack.push(new RemoveComponentsCommand(
        *this, componentsStepText(StepKind::Cut, SceneDocument[size_t(selected.first())], selected.count()), selected));
}

void frmMain::mnuEditCopy_Click()
{
    const ComponentSelection selected = componentSelection();
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setMimeData(componentsMimeData(selectedRecords(selected)));
}

void frmMain::mnuEditPaste_Click()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!mayHoldComponents(data))
        return;
    Scene pasted;
    const JsonReadResult read = readComponents(data, pasted);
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
        insertAfterCurrent(selectedRecords(selected), StepKind::Duplicate);
}

void frmMain::moveSelected(int step)
{
    const ComponentSelection selected = componentSelection();
    if (selected.isEmpty() || selected.first() + step < 0 || selected.last() + step >= lstGeometry->count())
        return;
    const StepKind kind = step < 0 ? StepKind::MoveUp : StepKind::MoveDown;
    m_undoStack.push(new MoveComponentsCommand(
        *this, componentsStepText(kind, SceneDocument[size_t(selected.first())], selected.count()), selected, step));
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
    return Modified != kTrue || m_prompts.question(this, tr("現在作成中のファイルの内容は消えますが、よろしいですか？"),
                                                   Prompts::Buttons::YesNo) == Prompts::Answer::Yes;
}

void frmMain::mnuFileNew_Click()
{
    if (!mayDiscard())
        return;
    SceneDocument = MakeInitialScene(DefaultRecord);
    RefreshGeometryList();
    lstProperty->clear();
    setCurrentFile(QString(), kFalse);
    m_undoStack.clear();
    showNewSceneInPreview();
}

void frmMain::mnuFileOpen_Click()
{
    if (!mayDiscard())
        return;
    const QString path = m_prompts.openFileName(this, fileDialog(tr("ファイルを開く"), sceneFilter()));
    if (path.isEmpty())
        return;
    m_settings.setLastFolderOf(path);
    openFile(path);
}

bool frmMain::openFile(const QString &path)
{
    const SceneReadResult read = LoadSceneFile(path, ScratchScene);
    if (!read.ok()) {
        m_prompts.message(this, openFailedText(path, read), Prompts::Icon::Critical);
        return false;
    }
    SceneDocument = ScratchScene;
    setCurrentFile(path, kFalse);
    lstProperty->clear();
    RefreshGeometryList();
    m_undoStack.clear();
    m_settings.addRecentFile(path);
    showNewSceneInPreview();
    return true;
}

void frmMain::showNewSceneInPreview()
{
    // A visible preview must not go on showing the scene that was replaced.
    if (m_preview.isVisible())
        mnuViewPreview_Click();
}

void frmMain::openRecentFile(const QString &path)
{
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
    const int longest = 60 * mnuFileRecent->fontMetrics().averageCharWidth();
    for (int i = 0; i < files.size(); ++i) {
        const QString shown =
            mnuFileRecent->fontMetrics().elidedText(QDir::toNativeSeparators(files.at(i)), Qt::ElideMiddle, longest);
        QAction *action = mnuFileRecent->addAction(
            QStringLiteral("&%1 %2").arg(i + 1).arg(QString(shown).replace(u'&', QStringLiteral("&&"))));
        action->setStatusTip(files.at(i));
        connect(action, &QAction::triggered, this, [this, file = files.at(i)] { openRecentFile(file); });
    }
    mnuFileRecent->setEnabled(!files.isEmpty());
}

bool frmMain::saveFile(const QString &path)
{
    ScratchScene = SceneDocument;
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
        written = SaveSceneFile(path, ScratchScene, Unencodable::ReplaceWithQuery);
    }
    if (!written.ok()) {
        m_prompts.message(this, saveFailedText(path, written), Prompts::Icon::Critical);
        return false;
    }
    setCurrentFile(path, kFalse);
    m_undoStack.setClean();
    m_settings.addRecentFile(path);
    return true;
}

bool frmMain::mnuFileSave_Click()
{
    if (CurrentPath.isEmpty())
        return mnuFileSaveas_Click();
    return saveFile(CurrentPath);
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
    const FileWriteResult written = WriteVrml(path, SceneDocument, LinkPolicy::Follow);
    if (!written.ok())
        m_prompts.message(this, exportFailedText(written), Prompts::Icon::None);
}

void frmMain::mnuFileReadVRML_Click()
{
    m_prompts.openFileName(this, fileDialog(tr("VRMLファイルの読み込み"), vrmlFilter()));
}

void frmMain::mnuFileExport_Click()
{
    m_meshExport.run(this, SceneDocument, CurrentPath);
}

void frmMain::mnuFileExit_Click()
{
    close();
}

void frmMain::mnuViewPreview_Click()
{
    m_preview.previewCommand(SceneDocument, CurrentPath);
}

void frmMain::mnuHelpVerinfo_Click()
{
    frmVerinfo about(this);
    showModal(about);
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstGeometry->viewport() && event->type() == QEvent::MouseButtonPress)
        m_selectedBeforeClick = selectedComponent();
    // The Delete key in the component list deletes as the Components menu does.
    if (watched == lstGeometry && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            mnuGeometryDel_Click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

FileDialogSetup frmMain::fileDialog(const QString &title, const QString &filter, const QString &suffix) const
{
    return {title, filter, suffix, m_settings.lastFolder()};
}

frmMain::Drop frmMain::dropAt(const QMimeData *data, const QPoint &pos) const
{
    Drop drop;
    const QStringList files = localFiles(data);
    const QRect list(lstGeometry->mapTo(this, QPoint(0, 0)), lstGeometry->size());
    if (list.contains(pos)) {
        for (const QString &file : files)
            if (hasSuffix(file, QLatin1StringView("wrl")))
                drop.vrml << file;
        if (!drop.vrml.isEmpty())
            return drop;
    }
    for (const QString &file : files) {
        if (hasSuffix(file, QLatin1StringView("qln"))) {
            drop.scene = file;
            break;
        }
    }
    return drop;
}

void frmMain::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepted while a scene file or a VRML file is carried; where it may land is up to each move.
    for (const QString &file : localFiles(event->mimeData())) {
        if (hasSuffix(file, QLatin1StringView("qln")) || hasSuffix(file, QLatin1StringView("wrl"))) {
            event->acceptProposedAction();
            return;
        }
    }
}

void frmMain::dragMoveEvent(QDragMoveEvent *event)
{
    const Drop drop = dropAt(event->mimeData(), event->position().toPoint());
    if (drop.scene.isEmpty() && drop.vrml.isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void frmMain::dropEvent(QDropEvent *event)
{
    const Drop drop = dropAt(event->mimeData(), event->position().toPoint());
    if (drop.scene.isEmpty() && drop.vrml.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The questions wait until the drag has ended: the program the files came from is not kept
    // waiting for an answer.
    QMetaObject::invokeMethod(
        this,
        [this, drop] {
            if (!drop.vrml.isEmpty())
                addExternalFiles(drop.vrml);
            else if (mayDiscard())
                openFile(drop.scene);
        },
        Qt::QueuedConnection);
}

void frmMain::addExternalFiles(const QStringList &paths)
{
    // A file in the scene's folder, or below it, is named relative to it, as the preview and the
    // exported VRML file resolve it; any other by its whole path.
    const QString sceneFolder = CurrentPath.isEmpty() ? QString() : QFileInfo(CurrentPath).absolutePath();
    Scene records;
    for (const QString &path : paths) {
        const QFileInfo file(path);
        GeometryRecord record = DefaultRecord;
        record.Name = file.completeBaseName();
        record.ShapeKind = ShapeKind::External;
        const QString relative =
            sceneFolder.isEmpty() ? QString() : QDir(sceneFolder).relativeFilePath(file.absoluteFilePath());
        record.ShapeParams =
            relative.isEmpty() || relative.startsWith(QStringLiteral("../")) ? file.absoluteFilePath() : relative;
        records.push_back(std::move(record));
    }
    insertAfterCurrent(std::move(records), StepKind::Add);
}

void frmMain::enableRecovery(const QString &folder, std::chrono::milliseconds interval)
{
    m_recovery = std::make_unique<SceneRecovery>(folder);
    if (!m_recovery->isActive()) {
        qWarning("Plovera: no recovery copies can be kept in %s", qPrintable(folder));
        return;
    }
    m_autosave.start(interval);
    auto *termination = new TerminationSignals(this);
    // Told to end without saving: a signal, or Qt ending the program because the display went.
    const auto keepCopy = [this] {
        writeRecoveryCopy();
        m_recovery.reset(); // the lock goes, the copy stays for the next start
    };
    connect(termination, &TerminationSignals::received, this, [keepCopy](int signalNumber) {
        keepCopy();
        TerminationSignals::endByDefault(signalNumber);
    });
    connect(termination, &TerminationSignals::exiting, this, keepCopy, Qt::DirectConnection);
}

void frmMain::writeRecoveryCopy()
{
    if (!m_recovery || Modified != kTrue || !m_recoveryStale)
        return;
    const FileWriteResult written = m_recovery->write(SceneDocument, CurrentPath);
    if (written.ok())
        m_recoveryStale = false;
    else
        qWarning("Plovera: the recovery copy cannot be written: %s", qPrintable(written.detail));
}

bool frmMain::offerRecovery()
{
    if (!m_recovery)
        return false;
    for (SceneRecovery::LeftCopy &copy : m_recovery->leftCopies()) {
        SceneRecovery::Contents contents;
        // A copy this program cannot read is left where it is.
        if (!SceneRecovery::read(copy.path(), contents))
            continue;
        if (m_prompts.question(this, tr("保存されていない変更が見つかりました。復元しますか？"),
                               Prompts::Buttons::YesNo) != Prompts::Answer::Yes) {
            copy.remove();
            continue;
        }
        SceneDocument = std::move(contents.scene);
        lstProperty->clear();
        RefreshGeometryList();
        m_undoStack.clear();
        // No state of the new history is the saved one.
        m_undoStack.resetClean();
        setCurrentFile(contents.scenePath, kTrue);
        // This run's own copy holds the scene before the one it came from goes.
        writeRecoveryCopy();
        copy.remove();
        return true;
    }
    return false;
}

void frmMain::startUp(const QString &file)
{
    offerRecovery();
    if (!file.isEmpty() && mayDiscard())
        openFile(file);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    bool refused = false;
    if (Modified == kTrue) {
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
    if (m_recovery)
        m_recovery->discard();
    event->accept();
}
