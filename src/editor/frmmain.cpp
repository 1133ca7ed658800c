#include "editor/frmmain.h"

#include "dialogs/frmgeometryselect.h"
#include "dialogs/frmverinfo.h"
#include "editor/errortext.h"
#include "editor/propertydelegate.h"
#include "editor/propertyrows.h"
#include "files/scenefile.h"
#include "files/vrmlwriter.h"
#include "platform/programicon.h"
#include "platform/prompts.h"
#include "platform/units.h"
#include "preview/previewport.h"
#include "scene/paths.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

const QString kSceneFilter = QStringLiteral("Quillon(*.qln);;すべてのファイル(*)");
const QString kVrmlFilter = QStringLiteral("VRMLファイル(*.wrl);;すべてのファイル(*)");
const QString kDiscardQuestion = QStringLiteral("現在作成中のファイルの内容は消えますが、よろしいですか？");

} // namespace

frmMain::frmMain(Prompts &prompts, PreviewPort &preview, QWidget *parent)
    : QMainWindow(parent), m_prompts(prompts), m_preview(preview),
      m_propertyEditor(this, prompts, std::bind_front(&frmMain::showModal, this), propertyPreview())
{
    setWindowIcon(programIcon());
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    createMenus();
    createControls();

    // Start-up.
    InitDefaultRecord(DefaultRecord);
    SceneDocument = MakeInitialScene(DefaultRecord);
    setCurrentFile(QString(), kFalse);
    RefreshGeometryList();
    m_preview.createHidden();

    setFixedSize(sizeHint());
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void frmMain::createMenus()
{
    const auto item = [this](QMenu *menu, const QString &caption, auto handler, QKeySequence shortcut = {}) {
        QAction *action = menu->addAction(caption);
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QMenu *mnuFile = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    mnuFileNew =
        item(mnuFile, QStringLiteral("新規作成(&N)"), &frmMain::mnuFileNew_Click, QKeySequence(Qt::CTRL | Qt::Key_N));
    mnuFileOpen =
        item(mnuFile, QStringLiteral("開く(&O)..."), &frmMain::mnuFileOpen_Click, QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFile->addSeparator();
    mnuFileSave = item(mnuFile, QStringLiteral("上書き保存(&S)"), &frmMain::mnuFileSave_Click,
                       QKeySequence(Qt::CTRL | Qt::Key_S));
    mnuFileSaveas = item(mnuFile, QStringLiteral("名前を付けて保存(&A)..."), &frmMain::mnuFileSaveas_Click);
    mnuFile->addSeparator();
    mnuFileMakeVRML = item(mnuFile, QStringLiteral("VRMLファイルの作成(&E)..."), &frmMain::mnuFileMakeVRML_Click);
    mnuFileReadVRML = item(mnuFile, QStringLiteral("VRMLファイルから読み込む(&I)..."), &frmMain::mnuFileReadVRML_Click);
    mnuFileReadVRML->setVisible(false);
    mnuFile->addSeparator();
    mnuFileExit = item(mnuFile, QStringLiteral("終了(&X)"), &frmMain::mnuFileExit_Click);

    QMenu *mnuView = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    mnuViewPreview = item(mnuView, QStringLiteral("プレビュー(&P)"), &frmMain::mnuViewPreview_Click);

    QMenu *mnuGeometry = menuBar()->addMenu(QStringLiteral("部品(&G)"));
    mnuGeometryAdd = item(mnuGeometry, QStringLiteral("追加(&A)"), &frmMain::mnuGeometryAdd_Click);
    mnuGeometryDel = item(mnuGeometry, QStringLiteral("削除(&D)"), &frmMain::mnuGeometryDel_Click);
    mnuGeometry->addSeparator();
    mnuGeometryAdd2 = mnuGeometry->addAction(QStringLiteral("密着させて追加(&A)"));
    mnuGeometryAdd2->setEnabled(false);

    QMenu *mnuHelp = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    mnuHelpVerinfo = item(mnuHelp, QStringLiteral("バージョン情報(&V)"), &frmMain::mnuHelpVerinfo_Click);
}

void frmMain::createControls()
{
    auto *central = new QWidget(this);
    setCentralWidget(central);
    const int gap = twips(this, 120);

    Frame1 = new QGroupBox(QStringLiteral("部品"), central);
    lstGeometry = new QListWidget(Frame1);
    lstGeometry->setSelectionMode(QAbstractItemView::SingleSelection);
    lstGeometry->setUniformItemSizes(true);
    lstGeometry->setFixedSize(twips(this, 1935), twips(this, 3840));
    cmdAdd = new QPushButton(QStringLiteral("追加(&A)"), Frame1);
    cmdDelete = new QPushButton(QStringLiteral("削除(&D)"), Frame1);
    for (QPushButton *button : {cmdAdd, cmdDelete}) {
        button->setMinimumSize(twips(this, 1935), twips(this, 375));
        button->setAutoDefault(false);
    }
    auto *left = new QVBoxLayout(Frame1);
    left->setContentsMargins(gap, gap, gap, gap);
    left->addWidget(lstGeometry, 1);
    left->addWidget(cmdAdd);
    left->addWidget(cmdDelete);

    Frame2 = new QGroupBox(QStringLiteral("プロパティ"), central);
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
    lstGeometry->viewport()->installEventFilter(this);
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
    const QList<QListWidgetItem *> selected = lstGeometry->selectedItems();
    return selected.isEmpty() ? -1 : lstGeometry->row(selected.constFirst());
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
    GeometryRecord &record = SceneDocument[size_t(index)];
    const PropertyEdit done = m_propertyEditor.edit(record, lstProperty->row(rows.constFirst()), index);
    if (done.nameChanged)
        lstGeometry->item(index)->setText(componentListName(record));
    if (done.edited)
        AfterEdit(done.row);
}

void frmMain::setCurrentFile(const QString &path, Flag modified)
{
    CurrentPath = path;
    Modified = modified;
    setWindowTitle(QStringLiteral("Plovera - ") + (path.isEmpty() ? QStringLiteral("(無題)") : FileNameOf(path)));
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
        m_prompts.inputBox(this, QStringLiteral("部品の名前を入れてください。\r\n(空白にするとキャンセルされます)"),
                           QStringLiteral("名前の入力"), QStringLiteral("部品 %1").arg(lstGeometry->count() + 1));
    if (name.isEmpty())
        return;
    record.Name = name;
    SceneDocument.push_back(std::move(record));
    const int selected = selectedComponent();
    RefreshGeometryList();
    AfterEdit(-1);
    if (selected >= 0)
        lstGeometry->setCurrentRow(selected);
}

void frmMain::mnuGeometryDel_Click()
{
    const int selected = selectedComponent();
    if (selected < 0 || lstGeometry->count() == 1)
        return;
    if (m_prompts.question(this, QStringLiteral("削除しますか？"), Prompts::Buttons::YesNo) != Prompts::Answer::Yes)
        return;
    SceneDocument[size_t(selected)].ShapeKind = ShapeKind::Undefined;
    ScratchScene = SceneDocument;
    CompactScene(ScratchScene);
    SceneDocument = ScratchScene;
    RefreshGeometryList();
    // The rows of the deleted component must not stay on view, and a deletion is a change to save.
    lstProperty->clear();
    AfterEdit(-1);
}

void frmMain::mnuFileNew_Click()
{
    if (Modified == kTrue &&
        m_prompts.question(this, kDiscardQuestion, Prompts::Buttons::YesNo) != Prompts::Answer::Yes)
        return;
    SceneDocument = MakeInitialScene(DefaultRecord);
    RefreshGeometryList();
    lstProperty->clear();
    setCurrentFile(QString(), kFalse);
}

void frmMain::mnuFileOpen_Click()
{
    if (Modified == kTrue &&
        m_prompts.question(this, kDiscardQuestion, Prompts::Buttons::YesNo) != Prompts::Answer::Yes)
        return;
    const QString path = m_prompts.openFileName(this, QStringLiteral("ファイルを開く"), kSceneFilter);
    if (path.isEmpty())
        return;
    const SceneReadResult read = LoadSceneFile(path, ScratchScene);
    if (!read.ok()) {
        m_prompts.message(this, openFailedText(path, read), Prompts::Icon::Critical);
        return;
    }
    SceneDocument = ScratchScene;
    setCurrentFile(path, kFalse);
    lstProperty->clear();
    RefreshGeometryList();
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
    const QString path =
        m_prompts.saveFileName(this, QStringLiteral("ファイルを保存する"), kSceneFilter, QStringLiteral("qln"));
    if (path.isEmpty())
        return false;
    // The scene takes the new name only once it is written there: the next Save must not write
    // silently to a path that failed.
    return saveFile(path);
}

void frmMain::mnuFileMakeVRML_Click()
{
    const QString path =
        m_prompts.saveFileName(this, QStringLiteral("VRMLファイルの出力"), kVrmlFilter, QStringLiteral("wrl"));
    if (path.isEmpty())
        return;
    // The user chose the name: a link there is followed, as the save dialog promises.
    const FileWriteResult written = WriteVrml(path, SceneDocument, LinkPolicy::Follow);
    if (!written.ok())
        m_prompts.message(this, exportFailedText(written), Prompts::Icon::None);
}

void frmMain::mnuFileReadVRML_Click()
{
    m_prompts.openFileName(this, QStringLiteral("VRMLファイルの読み込み"), kVrmlFilter);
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
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::closeEvent(QCloseEvent *event)
{
    bool refused = false;
    if (Modified == kTrue) {
        switch (m_prompts.question(this, QStringLiteral("変更されています。保存しますか？"),
                                   Prompts::Buttons::YesNoCancel)) {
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
    if (refused)
        event->ignore();
    else
        event->accept();
}
