// The main window's menus and controls, and what ties them to the document.
#include "editor/frmmain.h"
#include "editor/propertydelegate.h"
#include "platform/units.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// "元に戻す(&U): 「部品 2」の通常色"; a "&" of a name is shown, not taken as a mnemonic.
QString stepCaption(const QString &command, QString step)
{
    // An empty step name leaves the command alone. Otherwise each "&" in the step is doubled so
    // that Qt shows it rather than underlining the next letter: command "元に戻す(&U)" with step "A&B"
    // gives "元に戻す(&U): A&&B". The command keeps its own mnemonic.
    return step.isEmpty() ? command : command + QStringLiteral(": ") + step.replace(u'&', QStringLiteral("&&"));
}

} // namespace

void frmMain::createMenus()
{
    // Each item is an action with its shortcut (none by default), and its triggered signal is tied
    // to a member slot. The bool that Save and Save As return is dropped here.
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
    // The recent-files submenu is rebuilt each time the File menu opens, so it lists the files as
    // they stand then. It is also filled once now, before the menu is first shown.
    connect(mnuFile, &QMenu::aboutToShow, this, &frmMain::updateRecentFilesMenu);
    updateRecentFilesMenu();
    mnuFile->addSeparator();
    mnuFileExit = item(mnuFile, tr("終了(&X)"), &frmMain::mnuFileExit_Click, QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu *mnuEdit = menuBar()->addMenu(tr("編集(&E)"));
    mnuEditUndo = item(mnuEdit, tr("元に戻す(&U)"), &frmMain::mnuEditUndo_Click, QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuEditRedo = item(mnuEdit, tr("やり直し(&R)"), &frmMain::mnuEditRedo_Click);
    // setShortcuts replaces the empty shortcut that item gave Redo, so both Ctrl+Y and
    // Ctrl+Shift+Z redo.
    mnuEditRedo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // Both start disabled with an empty history. canUndoChanged and canRedoChanged, tied in
    // connectDocument, enable them once there is a step to undo or redo.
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
    mnuGeometryImport = item(mnuGeometry, tr("読み込み(&I)..."), &frmMain::mnuGeometryImport_Click);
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
    // Every size below goes through twips() with this window. gap is the inner margin of both
    // group boxes and the window's margin on the left, right and bottom.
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
        // Neither button becomes the default button, so Enter does not press Add or Delete.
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
    // The delegate is parented to the property list and goes with it.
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
    // Stretch 1 gives Frame2 any width beyond what the columns need, so the property column is the
    // one that grows.
    columns->addWidget(Frame2, 1);
    auto *outer = new QVBoxLayout(central);
    // The top margin is 0, so the etched line sits directly under the menu bar.
    outer->setContentsMargins(gap, 0, gap, gap);
    outer->addWidget(line);
    outer->addLayout(columns);

    // The property list is rebuilt on every change of the selection, and on a click of the row that
    // is already selected too.
    // The document takes the list's selection first.
    connect(lstGeometry, &QListWidget::itemSelectionChanged, this, &frmMain::takeListSelection);
    // A change of the current row alone, such as Ctrl+arrow, changes the current component without
    // changing the selection. So the document takes the list's selection on this signal as well.
    connect(lstGeometry, &QListWidget::currentRowChanged, this, &frmMain::takeListSelection);
    // Qt calls slots in the order they were connected. So ShowProperties and updateEditActions run
    // only after takeListSelection has handed the new selection to the document.
    connect(lstGeometry, &QListWidget::itemSelectionChanged, this, &frmMain::ShowProperties);
    connect(lstGeometry, &QListWidget::itemSelectionChanged, this, &frmMain::updateEditActions);
    // Mouse presses land on the viewport and keys on the list itself, so both are filtered.
    // m_selectedBeforeClick comes from the press.
    lstGeometry->viewport()->installEventFilter(this);
    lstGeometry->installEventFilter(this);
    connect(lstGeometry, &QListWidget::clicked, this, [this](const QModelIndex &index) {
        // A click on the row that was already selected changes no selection, so
        // itemSelectionChanged does not rebuild the property list. Here it is rebuilt directly.
        // With row 2 selected, a click on row 2 matches m_selectedBeforeClick and calls
        // ShowProperties. A click on row 3 has already rebuilt the list through the selection
        // change.
        if (index.row() == m_selectedBeforeClick)
            ShowProperties();
    });
    connect(lstProperty, &QListWidget::itemActivated, this, &frmMain::lstProperty_DblClick);
    // The Add and Delete buttons run the same handlers as the Geometry menu's Add and Delete.
    connect(cmdAdd, &QPushButton::clicked, this, &frmMain::mnuGeometryAdd_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmMain::mnuGeometryDel_Click);
}

void frmMain::connectDocument()
{
    // Records edited in place are redrawn only in their range, first to last. Moved records are
    // shown by their runs and the step.
    connect(&SceneDocument, &SceneDoc::recordsChanged, this, &frmMain::showChangedRecords);
    connect(&SceneDocument, &SceneDoc::recordsMoved, this, &frmMain::showMovedRecords);
    // Inserted or removed records: the whole list is built anew.
    connect(&SceneDocument, &SceneDoc::recordsInserted, this, &frmMain::RefreshGeometryList);
    connect(&SceneDocument, &SceneDoc::recordsRemoved, this, &frmMain::RefreshGeometryList);
    // After a reset the property list is emptied, since its rows describe the scene that was
    // replaced. The component list is rebuilt from the new records.
    connect(&SceneDocument, &SceneDoc::sceneReset, this, [this] {
        RefreshGeometryList();
        lstProperty->clear();
    });
    // The list shows whatever selection the document now holds, including one made by another
    // view.
    connect(&SceneDocument, &SceneDoc::selectionChanged, this, &frmMain::showSelection);
    // The preview outlines whatever any view selects.
    connect(&SceneDocument, &SceneDoc::selectionChanged, this, &frmMain::showSelectionInPreview);
    // A step done, undone or redone reports a property row for showStep to use.
    connect(&SceneDocument, &SceneDoc::stepApplied, this, &frmMain::showStep);
    connect(&SceneDocument, &SceneDoc::pathChanged, this, &frmMain::showTitle);

    QUndoStack &history = SceneDocument.undoStack();
    // Every move through the history (do, undo, redo) refreshes the Edit menu's items.
    connect(&history, &QUndoStack::indexChanged, this, &frmMain::updateEditActions);
    // The Undo and Redo captions name the step they would act on, through stepCaption. An empty
    // step text restores the plain caption.
    connect(&history, &QUndoStack::undoTextChanged, this,
            [this](const QString &step) { mnuEditUndo->setText(stepCaption(tr("元に戻す(&U)"), step)); });
    connect(&history, &QUndoStack::redoTextChanged, this,
            [this](const QString &step) { mnuEditRedo->setText(stepCaption(tr("やり直し(&R)"), step)); });
    // The enabled state of Undo and Redo follows the history directly, with no handler in between.
    connect(&history, &QUndoStack::canUndoChanged, mnuEditUndo, &QAction::setEnabled);
    connect(&history, &QUndoStack::canRedoChanged, mnuEditRedo, &QAction::setEnabled);
}
