/*
 * Builds a second main window around a 3D view of the scene document that the classic window owns,
 * with a dock listing the components, a dock holding the property panel, and menus and tool bars
 * that mix its own actions with the classic window's. Document signals drive showSelection and
 * scheduleRefresh, and a zero-interval single-shot timer folds any number of requests into one
 * refreshView, which rebuilds the preview and can show a value being dragged in the panel without
 * changing the document. The selection flows both ways between the list and the document, with
 * m_syncing breaking the loop. The snap, grid step, local-axes options and the window layout are
 * kept in QSettings when one is given. WorkspaceSwitch creates the workspace on first use, swaps
 * which of the two windows is shown, and keeps both windows' switch actions in step.
 */
#include "editor/workspace.h"

#include "dialogs/numbers.h"
#include "editor/componentlistmodel.h"
#include "editor/frmmain.h"
#include "editor/placement.h"
#include "editor/propertypanel.h"
#include "editor/scenedrop.h"
#include "editor/viewtools.h"
#include "formats/outputformats.h"
#include "platform/programicon.h"
#include "platform/prompts.h"
#include "platform/systemerror.h"
#include "preview/componentnodes.h"
#include "preview/frmwarnings.h"
#include "preview/previewproblem.h"
#include "preview/refreshpreview.h"
#include "preview/savepicture.h"
#include "preview/vrmlbrowser.h"
#include "scene/paths.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/VRMLnodes/SoVRMLViewpoint.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>
#include <cmath>

namespace {

// Keys in the settings. rememberedViewToolSettings reads the same snap, step and local-axes keys,
// so tools built from it agree with this window's check boxes.
const QString kWorkspaceKey = QStringLiteral("workspace/on");
const QString kGeometryKey = QStringLiteral("workspace/geometry");
const QString kStateKey = QStringLiteral("workspace/state");
const QString kSnapKey = QStringLiteral("workspace/snap");
const QString kGridStepKey = QStringLiteral("workspace/gridStep");
const QString kLocalAxesKey = QStringLiteral("workspace/localAxes");

// Device pixels, so a 800-pixel-wide widget at ratio 1.5 gives 1200; each side is at least 1, so a
// widget with no size still gives a viewport with extent.
SbViewportRegion viewportOf(const QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    return SbViewportRegion(short(std::max(1.0, widget->width() * ratio)),
                            short(std::max(1.0, widget->height() * ratio)));
}

// A coordinate as a new component takes it: on a grid of 0.0001, so that the view's rounding noise
// does not become its position.
SettingValue coordinate(float value)
{
    // For example 1.23456789 becomes 12345.6789, rounds to 12346 and gives 1.2346. Adding 0.0
    // turns a negative zero into plain zero, so a tiny negative value is not written as a signed
    // zero.
    return SettingValue(numberText(roundHalfEven(double(value) * 1e4) / 1e4 + 0.0));
}

// What a click or a key does where the mouse is, for the status bar.
QString hints(const QStringList &parts)
{
    // The parts are separated by a full-width space.
    return parts.join(QStringLiteral("　"));
}

} // namespace

// Each getter reads the settings at the time it is called, so the QSettings must outlive the
// result. With no settings, snap is on and local axes are off. A step is used only if kGridSteps
// holds it: a remembered value outside the list, or the 0 used when there are no settings and the
// list lacks it, gives kDefaultGridStep.
ViewTools::Settings rememberedViewToolSettings(QSettings *settings)
{
    return {[settings] { return !settings || settings->value(kSnapKey, true).toBool(); },
            [settings] {
                const double step =
                    settings ? settings->value(kGridStepKey, Workspace::kDefaultGridStep).toDouble() : 0;
                return std::find(Workspace::kGridSteps.begin(), Workspace::kGridSteps.end(), step) !=
                               Workspace::kGridSteps.end()
                           ? step
                           : Workspace::kDefaultGridStep;
            },
            [settings] { return settings && settings->value(kLocalAxesKey, false).toBool(); }};
}

// The order of the steps matters. createDocks makes the list that createActions adds the delete
// action to. createActions makes the actions that the ViewTools getters read. ViewTools comes
// after the actions, so their handlers check viewTools for null.
Workspace::Workspace(frmMain &classic, Prompts &prompts, QSettings *settings, std::function<QString()> programFolder,
                     QWidget *parent)
    : QMainWindow(parent), m_classic(classic), m_prompts(prompts), m_settings(settings),
      m_programFolder(std::move(programFolder))
{
    setWindowIcon(programIcon());
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);

    // The view fills the window's centre and reports picks, status text and context-menu requests
    // through the connections below.
    view = new VrmlBrowser(this);
    view->setTurntable(true);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setStatusTip(
        hints({tr("ドラッグ: 回す"), tr("Shift+ドラッグ・中ボタン: 動かす"), tr("ホイール: 寄る・離れる"),
               tr("クリック: 選ぶ"), tr("Ctrl+クリック: 選択に加える・外す"), tr("F: 選択を映す"),
               tr("Home: 全体を映す"), tr("矢印・Page Up/Down: 選択を動かす")}));
    setCentralWidget(view);
    viewStatus = new QLabel(this);
    viewStatus->setTextFormat(Qt::PlainText);
    statusBar()->addPermanentWidget(viewStatus);
    connect(view, &VrmlBrowser::statusChanged, viewStatus, &QLabel::setText);
    toolStatus = new QLabel(this);
    toolStatus->setTextFormat(Qt::PlainText);
    statusBar()->addPermanentWidget(toolStatus);
    selectionSize = new QLabel(this);
    selectionSize->setTextFormat(Qt::PlainText);
    selectionSize->setToolTip(tr("選んだ部品全体の大きさ (x × y × z)"));
    statusBar()->addPermanentWidget(selectionSize);
    connect(view, &VrmlBrowser::picked, this, &Workspace::selectPicked);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { showContextMenu(view, view->mapToGlobal(at)); });

    // A single-shot timer with zero interval: every scheduleRefresh made before control returns to
    // the event loop leads to one refreshView.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &Workspace::refreshView);

    createDocks();
    createActions();
    // The getters read the actions and the combo box live, so a change of snap, step or axes
    // reaches the tools without any signal.
    viewTools = new ViewTools(document(), *view,
                              {[this] { return actSnap->isChecked(); }, [this] { return gridStep(); },
                               [this] { return actLocalAxes->isChecked(); }},
                              this);
    connect(viewTools, &ViewTools::statusChanged, toolStatus, &QLabel::setText);
    createMenus();
    connectDocument();
    showTitle();
    showSelection();

    // The default size holds when no geometry is saved. restoreState matches docks and tool bars
    // by their object names, which createDocks and createMenus set.
    resize(1180, 760);
    if (m_settings) {
        restoreGeometry(m_settings->value(kGeometryKey).toByteArray());
        restoreState(m_settings->value(kStateKey).toByteArray());
    }
    // The first scene is built from the event loop, after construction is complete.
    scheduleRefresh();
}

Workspace::~Workspace()
{
    // Stopping the timer keeps a pending refresh from running while the window is torn down.
    m_refresh.stop();
    // The tools hold on to the view's overlay and watch its events: they go first.
    delete std::exchange(viewTools, nullptr);
    // The window half gone must not hear of the document, the list or the view.
    document().disconnect(this);
    // The list's selection changes as its children go; without this, takeListSelection would write
    // the dying list's state into the document.
    componentList->selectionModel()->disconnect(this);
    view->disconnect(this);
}

// The document belongs to the classic window, so edits made in either window act on the same
// scene.
SceneDoc &Workspace::document() const
{
    return m_classic.document();
}

void Workspace::createDocks()
{
    components = new ComponentListModel(document(), this);
    componentList = new QListView(this);
    componentList->setModel(components);
    componentList->setUniformItemSizes(true);
    componentList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing starts with F2 or with a click on a row that is already selected; actRename opens
    // the same editor.
    componentList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // Move drops that do not overwrite insert between rows, so a drag reorders the components.
    componentList->setDragDropMode(QAbstractItemView::DragDrop);
    componentList->setDefaultDropAction(Qt::MoveAction);
    componentList->setDragDropOverwriteMode(false);
    componentList->setDropIndicatorShown(true);
    componentList->setContextMenuPolicy(Qt::CustomContextMenu);
    componentList->setStatusTip(
        hints({tr("クリック: 選ぶ"), tr("Ctrl・Shift+クリック: 選択に加える"), tr("F2・もう一度クリック: 名前の変更"),
               tr("ドラッグ: 並べ替え"), tr("右クリック: メニュー")}));
    // The current row alone can change without the selection changing, so both signals feed the
    // document.
    connect(componentList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &Workspace::takeListSelection);
    connect(componentList->selectionModel(), &QItemSelectionModel::currentChanged, this, &Workspace::takeListSelection);
    connect(componentList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { showContextMenu(componentList, componentList->viewport()->mapToGlobal(at)); });
    auto *list = new QDockWidget(tr("部品"), this);
    list->setObjectName(QStringLiteral("components"));
    list->setWidget(componentList);
    addDockWidget(Qt::LeftDockWidgetArea, list);

    panel = new PropertyPanel(document(), m_prompts, this);
    panel->setStatusTip(
        hints({tr("ラベルを左右にドラッグ: 値を変える"), tr("↑↓・ホイール: 少しずつ変える (Shift: 10 倍)"),
               tr("Enter: 確定"), tr("Esc: 元の値")}));
    // The panel hands over the rows and the change it is previewing. refreshView applies the
    // change to a copy of those records, leaving the document as it is.
    panel->setLivePreview([this](const QList<int> &rows, const std::function<void(GeometryRecord &)> &change) {
        m_liveRows = rows;
        m_liveChange = change;
        scheduleRefresh();
    });
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(panel);
    scroll->setWidgetResizable(true);
    auto *properties = new QDockWidget(tr("プロパティ"), this);
    properties->setObjectName(QStringLiteral("properties"));
    properties->setWidget(scroll);
    addDockWidget(Qt::RightDockWidgetArea, properties);
    // Starting widths for the two docks; restoreState in the constructor can replace them.
    resizeDocks({list, properties}, {200, 430}, Qt::Horizontal);
}

void Workspace::createActions()
{
    // Builds one action with the same text for tool tip and status tip. The handler may be a
    // member function or a lambda, and this window is the context of the connection. The default
    // key sequence is empty, so no shortcut is set.
    const auto action = [this](const QString &text, const QString &tip, auto handler, QKeySequence key = {}) {
        auto *a = new QAction(text, this);
        a->setToolTip(tip);
        a->setStatusTip(tip);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    // Checked while this window is in use. Unchecking asks for the classic window, and
    // WorkspaceSwitch sets the check back under a signal blocker, so that call does not come round
    // again.
    actWorkspace = new QAction(tr("ワークスペース(&W)"), this);
    actWorkspace->setCheckable(true);
    actWorkspace->setChecked(true);
    actWorkspace->setStatusTip(tr("従来のウィンドウとワークスペースを切り替えます"));
    connect(actWorkspace, &QAction::toggled, this, [this](bool on) {
        if (!on)
            emit classicWanted();
    });

    actAddSphere = action(tr("球(&S)"), tr("球を追加します"), [this] { addComponent(ShapeKind::Sphere); });
    actAddBox = action(tr("箱(&B)"), tr("箱を追加します"), [this] { addComponent(ShapeKind::Box); });
    actAddCylinder = action(tr("円柱(&C)"), tr("円柱を追加します"), [this] { addComponent(ShapeKind::Cylinder); });
    actAddCone = action(tr("円錐(&O)"), tr("円錐を追加します"), [this] { addComponent(ShapeKind::Cone); });
    actAddFile = action(tr("別ファイル(&F)..."), tr("VRML ファイルを部品として追加します"),
                        [this] { addComponent(ShapeKind::External); });
    // The tool bar names the kinds without the menus' access keys.
    for (auto [a, kind] : {std::pair{actAddSphere, ShapeKind::Sphere}, std::pair{actAddBox, ShapeKind::Box},
                           std::pair{actAddCylinder, ShapeKind::Cylinder}, std::pair{actAddCone, ShapeKind::Cone},
                           std::pair{actAddFile, ShapeKind::External}})
        a->setIconText(kindName(kind));
    // Does nothing without a current row. Focus goes to the list first so that the editor opens
    // there.
    actRename = action(
        tr("名前の変更(&M)"), tr("選んだ部品の名前を変えます"),
        [this] {
            const QModelIndex current = componentList->currentIndex();
            if (!current.isValid())
                return;
            componentList->setFocus();
            componentList->edit(current);
        },
        QKeySequence(Qt::Key_F2));
    // Deleting goes through the classic window's handler, so both windows record the step the same
    // way.
    actDelete = action(
        tr("削除(&D)"), tr("選んだ部品を削除します"), [this] { m_classic.mnuGeometryDel_Click(); },
        QKeySequence(QKeySequence::Delete));
    // Delete belongs to the list and the view: in a field of the panel it deletes text.
    actDelete->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Because of the shortcut context, Delete is live only while focus is in one of these two
    // widgets; the menus and tool bar can still trigger it.
    componentList->addAction(actDelete);
    view->addAction(actDelete);
    actFrameSelected = action(tr("選択を映す(&F)"), tr("選んだ部品が画面に収まるように映します (F)"),
                              &Workspace::frameSelection, QKeySequence(Qt::Key_F));
    actShowAll = action(tr("全体を映す(&A)"), tr("シーン全体を映します (Home)"), &Workspace::showWholeScene,
                        QKeySequence(Qt::Key_Home));
    // The empty handler leaves the work to the toggled connection below.
    actAxes = action(tr("軸とグリッド(&G)"), tr("軸と地面のグリッドを表示します"), [] {});
    actAxes->setCheckable(true);
    connect(actAxes, &QAction::toggled, view, &VrmlBrowser::setAxesShown);
    // One warnings window is reused as a child of this window. Its list is a copy of the view's
    // warnings at the time of the click and is refilled on each use.
    actWarnings = action(tr("警告の一覧(&W)"), tr("シーンを表示するときの警告を一覧にします"), [this] {
        auto *list = findChild<frmWarnings *>();
        if (!list)
            list = new frmWarnings(this);
        list->setWarnings(view->warnings());
        list->show();
        list->raise();
    });
    actSavePicture = action(tr("画像として保存(&S)..."), tr("3D ビューを画像として保存します"),
                            [this] { savePicture(*view, m_prompts, this); });
    // Skips the timer and rebuilds the view at once.
    actRefresh = action(tr("最新の情報に更新(&R)"), tr("シーンを読み直します (F5)"), &Workspace::refreshViewNow,
                        QKeySequence(Qt::Key_F5));

    // The handler runs on triggered, that is on the user's click, so setChecked below does not
    // write the setting back. Snap defaults to on.
    actSnap =
        action(tr("グリッドに合わせる(&N)"),
               tr("移動をグリッドに、回転を 15° に、拡大縮小を 0.1 刻みに合わせます (ドラッグ中 Ctrl: 合わせない)"),
               [this](bool on) {
                   if (m_settings)
                       m_settings->setValue(kSnapKey, on);
               });
    actSnap->setCheckable(true);
    actSnap->setChecked(m_settings ? m_settings->value(kSnapKey, true).toBool() : true);
    // Each item shows the step as text and carries the number as its data, which gridStep returns.
    gridSteps = new QComboBox(this);
    gridSteps->setToolTip(tr("グリッドの間隔: 矢印キーで動かす量、位置を合わせる間隔"));
    for (double step : kGridSteps)
        gridSteps->addItem(numberText(step), step);
    const double remembered =
        m_settings ? m_settings->value(kGridStepKey, Workspace::kDefaultGridStep).toDouble() : kDefaultGridStep;
    // findData compares the stored doubles exactly. A remembered step that is not in the list
    // falls back to the default's item.
    const int stepIndex = gridSteps->findData(remembered);
    gridSteps->setCurrentIndex(stepIndex >= 0 ? stepIndex : gridSteps->findData(kDefaultGridStep));
    // Connected after the list is filled and an item chosen, so those steps are not saved back as
    // a choice.
    connect(gridSteps, &QComboBox::currentIndexChanged, this, [this] {
        if (m_settings)
            m_settings->setValue(kGridStepKey, gridStep());
    });
    // Besides saving the choice, followSelection places the handles along the newly chosen axes at
    // once.
    actLocalAxes =
        action(tr("ローカル軸(&L)"), tr("部品自身の軸に沿って移動・回転します (オフ: ワールドの軸)"), [this](bool on) {
            if (m_settings)
                m_settings->setValue(kLocalAxesKey, on);
            if (viewTools)
                viewTools->followSelection();
        });
    actLocalAxes->setCheckable(true);
    actLocalAxes->setChecked(m_settings && m_settings->value(kLocalAxesKey, false).toBool());

    // The texts are only marked with QT_TR_NOOP here; tr translates them when each action is made.
    struct ToolItem
    {
        ViewTools::Tool tool;
        const char *text;
        const char *tip;
    };
    const ToolItem toolItems[] = {
        {ViewTools::Tool::Select, QT_TR_NOOP("選択(&Q)"), QT_TR_NOOP("クリックで部品を選びます (Q)")},
        {ViewTools::Tool::Move, QT_TR_NOOP("移動(&W)"),
         QT_TR_NOOP("矢印・四角のハンドルか選んだ部品をドラッグして動かします (W)")},
        {ViewTools::Tool::Turn, QT_TR_NOOP("回転(&E)"), QT_TR_NOOP("輪のハンドルをドラッグして回します (E)")},
        {ViewTools::Tool::Size, QT_TR_NOOP("拡大縮小(&R)"),
         QT_TR_NOOP("軸のハンドルで軸ごとに、中央の箱で全体を拡大縮小します (R)")},
        {ViewTools::Tool::Measure, QT_TR_NOOP("測定(&M)"),
         QT_TR_NOOP("2 つの点をクリックして距離を測ります (M、Esc: 消す)")},
    };
    auto *toolGroup = new QActionGroup(this);
    toolGroup->setExclusive(true);
    // actTools and toolItems are indexed together, and each key comes from ViewTools::keyOf for
    // the same tool.
    for (size_t i = 0; i < actTools.size(); ++i) {
        const ToolItem &t = toolItems[i];
        actTools[i] = action(
            tr(t.text), tr(t.tip), [] {}, QKeySequence(ViewTools::keyOf(t.tool)));
        actTools[i]->setCheckable(true);
        // The exclusive group unchecks the previous tool, which sends toggled false, so only the
        // newly checked tool reaches setTool.
        connect(actTools[i], &QAction::toggled, this, [this, tool = t.tool](bool on) {
            if (on && viewTools)
                viewTools->setTool(tool);
        });
        actTools[i]->setActionGroup(toolGroup);
        // The keys act in the view only: the list and the fields keep their letters.
        actTools[i]->setShortcutContext(Qt::WidgetShortcut);
        view->addAction(actTools[i]);
    }
    // Starts on Select. viewTools is still null at this point, so this check does not call
    // setTool.
    actTools[0]->setChecked(true);

    // Left, right, down, up, away, toward, as the view's nudge keys go.
    const std::pair<const char *, const char *> nudges[] = {
        {QT_TR_NOOP("左へ動かす"), QT_TR_NOOP("選んだ部品をグリッド 1 つ分左へ動かします (←)")},
        {QT_TR_NOOP("右へ動かす"), QT_TR_NOOP("選んだ部品をグリッド 1 つ分右へ動かします (→)")},
        {QT_TR_NOOP("下へ動かす"), QT_TR_NOOP("選んだ部品をグリッド 1 つ分下へ動かします (↓)")},
        {QT_TR_NOOP("上へ動かす"), QT_TR_NOOP("選んだ部品をグリッド 1 つ分上へ動かします (↑)")},
        {QT_TR_NOOP("奥へ動かす"), QT_TR_NOOP("選んだ部品をグリッド 1 つ分奥へ動かします (Page Down)")},
        {QT_TR_NOOP("手前へ動かす"), QT_TR_NOOP("選んだ部品をグリッド 1 つ分手前へ動かします (Page Up)")},
    };
    // Ties the table to ViewTools::kNudges: one text per key, in the same order.
    static_assert(std::size(nudges) == std::size(ViewTools::kNudges));
    for (size_t i = 0; i < actNudges.size(); ++i) {
        // Each action passes its key's axis and sign on, and does nothing until viewTools exists.
        const ViewTools::NudgeKey n = ViewTools::kNudges[i];
        actNudges[i] = action(
            tr(nudges[i].first), tr(nudges[i].second),
            [this, n] {
                if (viewTools)
                    viewTools->nudge(n.viewAxis, n.sign);
            },
            QKeySequence(n.key));
        // The keys act in the view only: the list and the number fields keep theirs.
        actNudges[i]->setShortcutContext(Qt::WidgetShortcut);
        view->addAction(actNudges[i]);
    }

    struct Preset
    {
        ViewDirection direction;
        const char *text;
        const char *tip;
        QKeySequence key;
    };
    // actViews is filled from this table in order. Each action turns the camera with lookFrom.
    const Preset presets[] = {
        {ViewDirection::Front, QT_TR_NOOP("前(&1)"), QT_TR_NOOP("前から見ます (1)"), QKeySequence(Qt::Key_1)},
        {ViewDirection::Back, QT_TR_NOOP("後ろ"), QT_TR_NOOP("後ろから見ます (Ctrl+1)"),
         QKeySequence(Qt::CTRL | Qt::Key_1)},
        {ViewDirection::Left, QT_TR_NOOP("左"), QT_TR_NOOP("左から見ます (Ctrl+3)"),
         QKeySequence(Qt::CTRL | Qt::Key_3)},
        {ViewDirection::Right, QT_TR_NOOP("右(&3)"), QT_TR_NOOP("右から見ます (3)"), QKeySequence(Qt::Key_3)},
        {ViewDirection::Top, QT_TR_NOOP("上(&7)"), QT_TR_NOOP("上から見ます (7)"), QKeySequence(Qt::Key_7)},
        {ViewDirection::Bottom, QT_TR_NOOP("下"), QT_TR_NOOP("下から見ます (Ctrl+7)"),
         QKeySequence(Qt::CTRL | Qt::Key_7)},
        {ViewDirection::Iso, QT_TR_NOOP("斜め(&0)"), QT_TR_NOOP("斜め上から見ます (0)"), QKeySequence(Qt::Key_0)},
    };
    for (size_t i = 0; i < actViews.size(); ++i) {
        const Preset &p = presets[i];
        actViews[i] = action(
            tr(p.text), tr(p.tip), [this, d = p.direction] { lookFrom(d); }, p.key);
    }
}

// Makes a new submenu owned by parent on each call: once for the Components menu, and once for
// each context menu, where it goes with that menu.
QMenu *Workspace::addMenu(QWidget *parent)
{
    auto *menu = new QMenu(tr("追加(&A)"), parent);
    menu->addActions({actAddSphere, actAddBox, actAddCylinder, actAddCone});
    menu->addSeparator();
    menu->addAction(actAddFile);
    return menu;
}

// Many entries are the classic window's own QAction objects, so their enabled, checked and text
// states are shared by both windows.
void Workspace::createMenus()
{
    frmMain &c = m_classic;
    QMenu *file = menuBar()->addMenu(tr("ファイル(&F)"));
    file->addActions({c.mnuFileNew, c.mnuFileOpen});
    file->addSeparator();
    file->addActions({c.mnuFileSave, c.mnuFileSaveas});
    file->addSeparator();
    file->addActions({c.mnuFileMakeVRML, c.mnuFileExport, actSavePicture});
    file->addSeparator();
    file->addMenu(c.mnuFileRecent);
    // The recent-files submenu is rebuilt each time the File menu opens.
    connect(file, &QMenu::aboutToShow, &c, [&c] { c.updateRecentFilesMenu(); });
    file->addSeparator();
    // Exit closes this window, which closes the program as the classic window does.
    QAction *exit = file->addAction(c.mnuFileExit->text(), this, &QWidget::close);
    exit->setShortcut(c.mnuFileExit->shortcut());

    QMenu *edit = menuBar()->addMenu(tr("編集(&E)"));
    edit->addActions({c.mnuEditUndo, c.mnuEditRedo});
    edit->addSeparator();
    edit->addActions({c.mnuEditCut, c.mnuEditCopy, c.mnuEditPaste, c.mnuEditDuplicate, actDelete});
    edit->addSeparator();
    edit->addActions({actRename, c.mnuEditMoveUp, c.mnuEditMoveDown});
    edit->addSeparator();
    edit->addAction(c.mnuEditSelectAll);

    QMenu *show = menuBar()->addMenu(tr("表示(&V)"));
    show->addAction(actWorkspace);
    show->addAction(c.mnuViewPreview);
    show->addSeparator();
    show->addActions({actFrameSelected, actShowAll});
    QMenu *presets = show->addMenu(tr("視点(&P)"));
    for (QAction *a : actViews)
        presets->addAction(a);
    show->addSeparator();
    show->addActions({actAxes, actWarnings, actRefresh});

    QMenu *toolMenu = menuBar()->addMenu(tr("ツール(&T)"));
    for (QAction *a : actTools)
        toolMenu->addAction(a);
    toolMenu->addSeparator();
    toolMenu->addActions({actSnap, actLocalAxes});

    QMenu *parts = menuBar()->addMenu(tr("部品(&G)"));
    parts->addMenu(addMenu(parts));
    parts->addActions({actDelete, c.mnuGeometryImport});

    QMenu *help = menuBar()->addMenu(tr("ヘルプ(&H)"));
    help->addAction(c.mnuHelpVerinfo);

    // The object names identify the tool bars to saveState and restoreState.
    tools = addToolBar(tr("ツール"));
    tools->setObjectName(QStringLiteral("tools"));
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->addActions({actAddSphere, actAddBox, actAddCylinder, actAddCone, actAddFile});
    tools->addSeparator();
    tools->addActions({c.mnuEditUndo, c.mnuEditRedo, actDelete});
    tools->addSeparator();
    tools->addActions({actFrameSelected, actShowAll});
    for (QAction *a : actViews)
        tools->addAction(a);
    tools->addSeparator();
    tools->addAction(actAxes);
    // Snapping on a row of its own: the first row is full at the window's usual width.
    addToolBarBreak();
    QToolBar *grid = addToolBar(tr("グリッド"));
    grid->setObjectName(QStringLiteral("grid"));
    grid->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction *a : actTools)
        grid->addAction(a);
    grid->addSeparator();
    grid->addAction(actSnap);
    grid->addWidget(gridSteps);
    grid->addAction(actLocalAxes);
    // Every button says what it does; the classic window's items name themselves.
    for (QAction *a : {c.mnuEditUndo, c.mnuEditRedo})
        if (QWidget *button = tools->widgetForAction(a))
            button->setToolTip(a == c.mnuEditUndo ? tr("元に戻す (Ctrl+Z)") : tr("やり直し (Ctrl+Y)"));
}

// Edits refresh the selection display and schedule a rebuild. Opening or replacing a scene also
// marks it fresh and drops any preview of a panel edit, so an old change is not applied to new
// records.
void Workspace::connectDocument()
{
    SceneDoc &doc = document();
    connect(&doc, &SceneDoc::pathChanged, this, &Workspace::showTitle);
    connect(&doc, &SceneDoc::modifiedChanged, this, &Workspace::showTitle);
    connect(&doc, &SceneDoc::selectionChanged, this, &Workspace::showSelection);
    connect(&doc, &SceneDoc::stepApplied, this, [this] {
        showSelection();
        scheduleRefresh();
    });
    connect(&doc, &SceneDoc::sceneReset, this, [this] {
        m_freshScene = true;
        m_liveRows.clear();
        showSelection();
        // A scene opened is shown at once; the scene replaced must not stay on view meanwhile.
        view->forgetScene();
        scheduleRefresh();
    });
}

// An unsaved document takes the untitled name, and a modified one gets a trailing asterisk.
void Workspace::showTitle()
{
    const SceneDoc &doc = document();
    const QString name = doc.path().isEmpty() ? tr("無題") : FileNameOf(doc.path());
    setWindowTitle(name + (doc.isModified() ? QStringLiteral("*") : QString()) + QStringLiteral(" – Plovera"));
}

// The box comes from the view's shown scene, so refreshView calls this again after each rebuild.
// The label is cleared when nothing is selected or the box is empty.
void Workspace::showSelectionSize()
{
    const QList<int> rows = document().selection().rows();
    const SbBox3f box = rows.isEmpty() ? SbBox3f() : view->boundsOf(rows);
    if (box.isEmpty()) {
        selectionSize->clear();
        return;
    }
    const SbVec3f size = box.getMax() - box.getMin();
    // Four significant digits: the box of a tessellated shape is no more exact than that.
    const auto text = [](float v) { return numberText(QString::number(double(v), 'g', 4).toDouble()); };
    selectionSize->setText(tr("大きさ %1 × %2 × %3").arg(text(size[0]), text(size[1]), text(size[2])));
}

double Workspace::gridStep() const
{
    return gridSteps->currentData().toDouble();
}

// Copies the document's selection to the view outline, the size label, the tools and the list.
void Workspace::showSelection()
{
    const ComponentSelection &selection = document().selection();
    view->setOutlined(selection.rows());
    showSelectionSize();
    if (viewTools)
        viewTools->followSelection();
    QItemSelectionModel *model = componentList->selectionModel();
    QItemSelection selected;
    for (const auto &[first, last] : selection.runs())
        selected.select(components->index(first), components->index(last));
    // While m_syncing is set, takeListSelection ignores the signals these calls send; otherwise it
    // would write the list's state back to the document in the middle of the update. The current
    // row is set with NoUpdate so it does not change the selection, and a current of -1 gives an
    // invalid index, which leaves the list with no current row.
    m_syncing = true;
    model->setCurrentIndex(components->index(selection.current()), QItemSelectionModel::NoUpdate);
    model->select(selected, QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    if (selection.current() >= 0)
        componentList->scrollTo(components->index(selection.current()));
}

// Reads the list's selection into sorted runs that do not touch, and sends them to the document
// together with a current row.
void Workspace::takeListSelection()
{
    if (m_syncing)
        return;
    const QItemSelectionModel *model = componentList->selectionModel();
    QList<ComponentSelection::Run> runs;
    for (const QItemSelectionRange &range : model->selection())
        runs.append({range.top(), range.bottom()});
    // For example the ranges (5,6), (1,2), (3,3) sort to (1,2), (3,3), (5,6) and merge to (1,3),
    // (5,6): 3 is at most 2 + 1, but 5 is more than 3 + 1.
    std::sort(runs.begin(), runs.end());
    // Ranges that touch are one run.
    QList<ComponentSelection::Run> merged;
    for (const auto &run : runs) {
        if (!merged.isEmpty() && run.first <= merged.last().second + 1)
            merged.last().second = std::max(merged.last().second, run.second);
        else
            merged.append(run);
    }
    // The current row is the list's current row when that row is selected; otherwise it is the
    // first row of the first run, or -1 when nothing is selected.
    int current = -1;
    if (model->isSelected(model->currentIndex()))
        current = model->currentIndex().row();
    else if (!merged.isEmpty())
        current = merged.constFirst().first;
    document().select(ComponentSelection::fromRuns(std::move(merged), current));
}

// Row numbers outside the document, such as -1, leave the selection as it is. When extending, a
// click toggles the row. A row that is added becomes current; when the current row is removed, the
// first remaining row takes its place, or -1 when none is left.
void Workspace::selectPicked(int component, bool extend)
{
    if (component < 0 || component >= document().count())
        return;
    QList<int> rows;
    int current = component;
    if (extend) {
        rows = document().selection().rows();
        if (rows.contains(component)) {
            rows.removeOne(component);
            current = rows.isEmpty() ? -1 : rows.constFirst();
        } else {
            rows.append(component);
        }
    } else {
        rows = {component};
    }
    document().select(ComponentSelection(rows, current));
}

// Any kind other than the four shapes, External included, gets the external-file name.
QString Workspace::kindName(std::int16_t kind)
{
    switch (kind) {
    case ShapeKind::Sphere:
        return tr("球");
    case ShapeKind::Cylinder:
        return tr("円柱");
    case ShapeKind::Cone:
        return tr("円錐");
    case ShapeKind::Box:
        return tr("箱");
    default:
        return tr("別ファイル");
    }
}

// Returns name followed by a space and the smallest positive number that no record uses in that
// form; for example "球 1" and "球 3" give "球 2".
QString Workspace::nextFreeName(const Scene &records, const QString &name)
{
    const QString prefix = name + QLatin1Char(' ');
    // With N records, at most N of the numbers 1 to N+1 can be taken, so the search below stops at
    // index N+1 or earlier. Larger numbers cannot block the answer and are not recorded.
    std::vector<bool> taken(records.size() + 2, false);
    for (const GeometryRecord &record : records) {
        if (!record.Name.startsWith(prefix))
            continue;
        bool ok = false;
        const qsizetype n = QStringView(record.Name).mid(prefix.size()).toLongLong(&ok);
        // Only the plain digits name a number: "球 01" takes none.
        if (ok && n > 0 && size_t(n) < taken.size() && QString::number(n) == record.Name.mid(prefix.size()))
            taken[size_t(n)] = true;
    }
    size_t n = 1;
    while (taken[n])
        ++n;
    return prefix + QString::number(n);
}

// The point at the focal distance straight ahead of the camera, whose local view direction is -Z.
// Without a camera or a scene the point is the origin.
std::array<float, 3> Workspace::pivot() const
{
    const SoPerspectiveCamera *camera = view->view().camera();
    if (!camera || !view->view().hasScene())
        return {0, 0, 0};
    SbVec3f direction;
    camera->orientation.getValue().multVec(SbVec3f(0, 0, -1), direction);
    const SbVec3f point = camera->position.getValue() + direction * camera->focalDistance.getValue();
    return {point[0], point[1], point[2]};
}

// Returns false, with no change, when the file dialog is cancelled. Otherwise it returns whatever
// insertAfterCurrent reports.
bool Workspace::addComponent(std::int16_t kind)
{
    GeometryRecord record;
    InitDefaultRecord(record);
    if (kind == ShapeKind::External) {
        const QString path =
            m_prompts.openFileName(this, {tr("VRMLファイルの追加"),
                                          tr("VRMLファイル(*.wrl *.wrz);;すべてのファイル(*)"), QString(), QString()});
        if (path.isEmpty())
            return false;
        // externalFileRecords is given the one chosen path and the defaults as a template, and its
        // first record is used.
        record = SceneDrop::externalFileRecords({path}, document().path(), record).front();
    } else {
        record.ShapeKind = kind;
        record.ShapeParams = DefaultShapeParams(kind);
    }
    record.Name = nextFreeName(document().records(), kindName(kind));
    // The new component goes where the camera is looking, rounded by coordinate.
    const std::array<float, 3> at = pivot();
    record.Position.X = coordinate(at[0]);
    record.Position.Y = coordinate(at[1]);
    record.Position.Z = coordinate(at[2]);
    return m_classic.insertAfterCurrent(Scene{std::move(record)}, StepKind::Add);
}

// Keeps the camera's orientation and moves it back along its view direction until the selection's
// bounding sphere fills the view's height. With no selection, no camera or an empty box it shows
// the whole scene instead.
void Workspace::frameSelection()
{
    const QList<int> rows = document().selection().rows();
    SoPerspectiveCamera *camera = view->view().camera();
    const SbBox3f box = rows.isEmpty() ? SbBox3f() : view->boundsOf(rows);
    if (!camera || box.isEmpty()) {
        showWholeScene();
        return;
    }
    const SbVec3f center = box.getCenter();
    // Half the box's diagonal, at least 0.001, so a box of a point still gives a distance above
    // zero.
    const float radius = std::max((box.getMax() - box.getMin()).length() / 2, 1e-3f);
    // For example, with a 45° height angle sin(22.5°) is about 0.383, so a radius of 1 gives a
    // distance of about 2.61.
    const float distance = radius / std::sin(camera->heightAngle.getValue() / 2);
    SbVec3f direction;
    camera->orientation.getValue().multVec(SbVec3f(0, 0, -1), direction);
    camera->position = center - direction * distance;
    camera->focalDistance = distance;
    view->update();
}

void Workspace::showWholeScene()
{
    view->fitAll();
}

void Workspace::lookFrom(ViewDirection direction)
{
    // The viewport in device pixels gives the view's real aspect ratio.
    view->view().lookFrom(direction, viewportOf(view));
    view->update();
}

void Workspace::scheduleRefresh()
{
    // While the timer is pending, further requests join the same rebuild.
    if (!m_refresh.isActive())
        m_refresh.start();
}

void Workspace::refreshViewNow()
{
    // Stopping the timer first keeps a pending rebuild from repeating this one.
    m_refresh.stop();
    refreshView();
}

// Builds the records to show in one of three ways. With no panel preview they are the document's
// records. With one previewed row, the changed copy of that record stands in for it without
// copying the scene. With several rows, the whole scene is copied and every row in range is
// changed.
void Workspace::refreshView()
{
    const SceneDoc &doc = document();
    Scene changed;
    GeometryRecord changedRecord;
    ShownRecords scene(doc.records());
    if (m_liveRows.size() == 1 && m_liveChange && m_liveRows.constFirst() >= 0 &&
        m_liveRows.constFirst() < doc.count()) {
        // A value being dragged: the record as it will be, the scene itself unchanged.
        changedRecord = doc.record(m_liveRows.constFirst());
        m_liveChange(changedRecord);
        scene = ShownRecords(doc.records(), m_liveRows.constFirst(), changedRecord);
    } else if (!m_liveRows.isEmpty() && m_liveChange) {
        changed = doc.records();
        for (int row : m_liveRows)
            if (row >= 0 && size_t(row) < changed.size())
                m_liveChange(changed[size_t(row)]);
        scene = ShownRecords(changed);
    }
    // Shown only in this window's central view, so there is nothing to show or focus.
    PreviewTarget target;
    target.browser = view;
    target.programFolder = m_programFolder;
    target.showOrFocus = [] {};
    target.writeFailed = [this](const FileWriteResult &written) {
        statusBar()->showMessage(systemErrorMessage(written.systemError, written.detail));
    };
    // The callback captures the view, not this window.
    target.shown = [browser = view](const QString &path, const ShownRecords &written, const VrmlLineMap &lines) {
        // A read that a later refresh started is still going on: that refresh tells its own file.
        if (!browser->reading())
            attributeShownFile(*browser, path, written, lines);
    };
    // The document's folder is passed on, or an empty string for a document that has not been
    // saved.
    RefreshPreview(scene, doc.path().isEmpty() ? QString() : FolderOf(doc.path()), target);
    // The bounds change with the rebuilt scene.
    showSelectionSize();
    // The flag is cleared only once a scene is shown, so a rebuild that produces none leaves the
    // check for the next one.
    if (m_freshScene && view->view().hasScene()) {
        m_freshScene = false;
        // A scene that brings no viewpoint of its own opens at a three-quarter view.
        SoSearchAction search;
        search.setType(SoVRMLViewpoint::getClassTypeId());
        search.setInterest(SoSearchAction::FIRST);
        search.apply(view->document().root().get());
        if (!search.getPath())
            lookFrom(ViewDirection::Iso);
    }
}

// exec blocks until the menu closes. The menu lives on the stack and takes the submenu from
// addMenu with it.
void Workspace::showContextMenu(QWidget *where, const QPoint &at)
{
    frmMain &c = m_classic;
    QMenu menu(where);
    menu.addMenu(addMenu(&menu));
    menu.addSeparator();
    menu.addActions({c.mnuEditCut, c.mnuEditCopy, c.mnuEditPaste, c.mnuEditDuplicate, actDelete, actRename});
    menu.addSeparator();
    menu.addAction(actFrameSelected);
    menu.exec(at);
}

// Called on close and when WorkspaceSwitch moves to the classic window.
void Workspace::saveLayout()
{
    if (!m_settings)
        return;
    m_settings->setValue(kGeometryKey, saveGeometry());
    m_settings->setValue(kStateKey, saveState());
}

// While WorkspaceSwitch is swapping windows the close is accepted without asking. Otherwise the
// layout is saved, and the window stays open if the classic window refuses to close.
void Workspace::closeEvent(QCloseEvent *event)
{
    if (m_switching) {
        event->accept();
        return;
    }
    saveLayout();
    // The classic window asks about unsaved changes and ends the program's preview.
    if (m_classic.close())
        event->accept();
    else
        event->ignore();
}

// Holds both windows' shared services so the workspace can be built on first use. The switch
// action is owned by the classic window and goes into the menu that holds its preview item, if
// that parent is a QMenu.
WorkspaceSwitch::WorkspaceSwitch(frmMain &classic, Prompts &prompts, QSettings *settings,
                                 std::function<QString()> programFolder, std::function<void(QWidget *)> windowChanged)
    : m_classic(classic), m_prompts(prompts), m_settings(settings), m_programFolder(std::move(programFolder)),
      m_windowChanged(std::move(windowChanged))
{
    // The classic window's View menu gets the switch under its preview item.
    classicAction = new QAction(Workspace::tr("ワークスペース(&W)"), &classic);
    classicAction->setCheckable(true);
    classicAction->setStatusTip(Workspace::tr("従来のウィンドウとワークスペースを切り替えます"));
    if (QMenu *menu = qobject_cast<QMenu *>(classic.mnuViewPreview->parent()))
        menu->addAction(classicAction);
    // Only checking acts here; the other direction comes from the workspace's classicWanted.
    connect(classicAction, &QAction::toggled, this, [this](bool on) {
        if (on)
            setWorkspace(true);
    });
}

WorkspaceSwitch::~WorkspaceSwitch() = default;

// False when there are no settings or the key was never written.
bool WorkspaceSwitch::remembered(QSettings *settings)
{
    return settings && settings->value(kWorkspaceKey, false).toBool();
}

// Whichever window is in use now: the workspace when it is on, otherwise the classic window.
QWidget *WorkspaceSwitch::window() const
{
    return m_on ? static_cast<QWidget *>(m_workspace.get()) : &m_classic;
}

// The choice is saved even when nothing changes. The switch shows the new window before hiding the
// old one, and only when the old one was visible.
void WorkspaceSwitch::setWorkspace(bool on, bool remember)
{
    if (remember && m_settings)
        m_settings->setValue(kWorkspaceKey, on);
    if (on == m_on)
        return;
    const bool shown = window()->isVisible();
    if (on && !m_workspace) {
        m_workspace = std::make_unique<Workspace>(m_classic, m_prompts, m_settings, m_programFolder);
        connect(m_workspace.get(), &Workspace::classicWanted, this, [this] { setWorkspace(false); });
    }
    QWidget *before = window();
    m_on = on;
    {
        // The blockers keep these check changes from calling setWorkspace again.
        const QSignalBlocker classicBlocker(classicAction);
        classicAction->setChecked(on);
    }
    if (m_workspace) {
        const QSignalBlocker blocker(m_workspace->actWorkspace);
        m_workspace->actWorkspace->setChecked(on);
    }
    if (shown) {
        show();
        // Leaving the workspace saves its layout, and it is hidden with m_switching set so that a
        // close event during the hide is accepted without asking the classic window.
        if (before == m_workspace.get()) {
            m_workspace->saveLayout();
            m_workspace->setSwitching(true);
            m_workspace->hide();
            m_workspace->setSwitching(false);
        } else {
            before->hide();
        }
    }
    // The callback hears of the window now in use even when neither window was visible.
    if (m_windowChanged)
        m_windowChanged(window());
}

// Shows, raises and activates the window now in use.
void WorkspaceSwitch::show()
{
    QWidget *shown = window();
    shown->show();
    shown->raise();
    shown->activateWindow();
}
