/*
 * Drives the main editor window end to end through Qt Test, with every file dialog, question and
 * input box answered from a script and every modal dialog answered through a hook. `init` builds a
 * fresh temporary folder, `ScriptedPrompts`, `RecordingPreview` and window for each test.
 * `cleanup` then checks that no prompt or dialog went unanswered and that every queued answer was
 * used. Tests queue answers first, trigger a menu action or button, then compare the scene, the
 * lists, the title and the recorded prompts. Helpers such as `edit`, `answer`, `answerShape` and
 * `useScene` package the usual queue-then-trigger steps.
 */
#include "dialogs/frmgeometryselect.h"
#include "dialogs/frmmakecolor.h"
#include "dialogs/frmtexture.h"
#include "dialogs/frmtransparency.h"
#include "dialogs/frmverinfo.h"
#include "dialogs/frmxyz.h"
#include "dialogs/frmxyzs.h"
#include "editor/errortext.h"
#include "editor/frmmain.h"
#include "editor/modelimportcommand.h"
#include "editor/propertydelegate.h"
#include "editor/propertyeditor.h"
#include "editor/propertyrows.h"
#include "files/scenefile.h"
#include "fulldisk.h"
#include "platform/version.h"
#include "scriptedprompts.h"
#include "testutil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Title the window shows while the scene has no file; several tests use it to prove that a failed
// or cancelled command did not give the scene a path.
const QString kUntitled = u"Plovera - (無題)"_s;

// The twelve property rows of the startup component, in list order. Each starts with a marker and
// a label, then tabs to line up the "| " before the value. Rows without an on/off switch start
// with "－", and switched rows show "○" for on and "×" for off. Shape sub-rows are indented with a
// full-width space.
QStringList startupConeRows()
{
    return {u"－名前\t\t| 部品 1"_s, u"－位置\t\t| 0 0 0"_s, u"×回転\t\t| 0 0 0 0"_s, u"×倍率\t\t| 0 0 0"_s,
            u"○通常色\t| 1 1 1"_s,   u"×鏡面色\t| 1 1 1"_s,  u"×発光色\t| 1 1 1"_s,   u"×透明度\t| 0"_s,
            u"×テクスチャ\t| "_s,    u"－形\t\t| 円錐"_s,    u"　－半径\t| 0.5"_s,    u"　－高さ\t| 0.5"_s};
}

// Collects the visible texts of a list widget in row order, so a whole list can be compared with
// one `QCOMPARE`.
QStringList rowsOf(const QListWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->count(); ++i)
        rows << list->item(i)->text();
    return rows;
}

} // namespace

// Each private slot is one test. Qt Test runs `init` before and `cleanup` after every one of them,
// and runs a slot once per data row when a matching `_data` slot exists.
class tst_Editor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startsWithTheUntitledCone();
    void menusAsDesigned();
    void propertyRowsByKind_data();
    void propertyRowsByKind();
    void barStartsInColumn16_data();
    void barStartsInColumn16();
    void add_data();
    void add();
    void addOffersNameByRowCount();
    void addRefusesThe32769thComponent();
    void deleteComponent_data();
    void deleteComponent();
    void newAndOpen_data();
    void newAndOpen();
    void openRefusesAMalformedFile();
    void newAndOpenShowTheSceneInAVisiblePreview();
    void saveAndSaveAs();
    void failedSaveAsKeepsEverything();
    void saveAsksBeforeReplacingCharacters();
    void messagesNameEveryText();
    void closing_data();
    void closing();
    void exportWritesTheStartupScene();
    void exportFailureShowsTheSystemText();
    void meshExport_data();
    void meshExport();
    void importModels();
    void importWarningsComeBack();
    void importRefusesWhatStopsTheImporter_data();
    void importRefusesWhatStopsTheImporter();
    void importCanBeCancelled();
    void fullDiskLosesNothing();
    void afterEditRefreshesAVisiblePreview();
    void shapeDialogKeys();
    void versionTexts_data();
    void versionTexts();
    void aboutBox();

    void editingNeedsARowAndAComponent();
    void nameRow();
    void dialogRows_data();
    void dialogRows();
    void boxSize_data();
    void boxSize();
    void inputBoxRows();
    void livePreviewLeavesTheSceneAlone();
    void previewAfterALiveDialog_data();
    void previewAfterALiveDialog();
    void clickOnTheSelectedComponentShowsItsProperties();
    void propertyEditorSaysWhatItDid_data();
    void propertyEditorSaysWhatItDid();

private:
    // Opens the property editor for one row of the first component the way a double-click does. It
    // selects component 0 first because the handler does nothing without a selected component.
    void edit(int row)
    {
        selectComponent(0);
        m_window->lstProperty->setCurrentRow(row);
        m_window->lstProperty_DblClick();
    }
    // Queues an answer for the next modal dialog of type `Dialog`. When the hook hands it a
    // dialog, the lambda checks the type, lets `fill` set the controls, then clicks OK or Cancel.
    // A wrong type fails the test with the dialog's class name, and `QVERIFY2` returns from the
    // lambda before `fill` runs.
    template <typename Dialog>
    void answer(std::function<void(Dialog &)> fill, bool ok = true)
    {
        m_dialogAnswers << [fill, ok](QDialog &dialog) {
            auto *d = dynamic_cast<Dialog *>(&dialog);
            QVERIFY2(d, dialog.metaObject()->className());
            fill(*d);
            (ok ? d->cmdOK : d->cmdCancel)->click();
        };
    }
    // Opens a scene written to "use.qln" so a test starts from known contents without the startup
    // state.
    void useScene(const Scene &scene);
    void selectComponent(int row) { m_window->lstGeometry->setCurrentRow(row); }
    // Queues an answer for the shape selection dialog: a kind code selects that shape and presses
    // OK, and a negative code presses Cancel.
    void answerShape(std::int16_t kind); // -1: cancel
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Owned per test and rebuilt in `init`. The window is declared last, so it is destroyed first,
    // before the prompts and preview it refers to.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<RecordingPreview> m_preview;
    std::unique_ptr<frmMain> m_window;
    // Answers for modal dialogs, used first in, first out by the dialog hook. Each answer handles
    // exactly one dialog.
    QList<std::function<void(QDialog &)>> m_dialogAnswers;
    // Dialogs that arrived with no queued answer. `cleanup` requires zero, so a test that triggers
    // an unplanned dialog fails.
    int m_unexpectedDialogs = 0;
};

void tst_Editor::init()
{
    // The importer path is static state of `ModelImportCommand`. It is reset on every test because
    // some tests point it at a script of their own.
    ModelImportCommand::setImporter(QStringLiteral(PLOVERA_CONVERT));
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_preview = std::make_unique<RecordingPreview>();
    m_window = std::make_unique<frmMain>(*m_prompts, *m_preview);
    m_dialogAnswers.clear();
    m_unexpectedDialogs = 0;
    // Every modal dialog the window would run is routed here instead. The first queued answer
    // handles it, or it is counted as unexpected and left unanswered.
    m_window->setDialogHook([this](QDialog &dialog) {
        if (m_dialogAnswers.isEmpty())
            ++m_unexpectedDialogs;
        else
            m_dialogAnswers.takeFirst()(dialog);
    });
    // The window must be exposed before tests click buttons, send keys or measure item rectangles
    // in its lists.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_Editor::cleanup()
{
    // Three rules checked after every test: no prompt was shown without a scripted answer, no
    // dialog came without a queued answer, and no queued answer was left unused.
    QCOMPARE(m_prompts->unexpected, QStringList());
    QCOMPARE(m_unexpectedDialogs, 0);
    QVERIFY(m_dialogAnswers.isEmpty());
    m_window.reset();
    // After the window is destroyed, no top-level widget may remain, which catches dialogs or
    // progress windows left open.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_Editor::answerShape(std::int16_t kind)
{
    m_dialogAnswers << [kind](QDialog &dialog) {
        auto &select = dynamic_cast<frmGeometrySelect &>(dialog);
        // The shape dialog must open on its design default, cone, each time. It must not remember
        // the previous choice.
        QVERIFY(select.optCone->isChecked()); // every use starts from the design state
        if (kind < 0) {
            select.cmdCancel->click();
            return;
        }
        select.selectKind(kind);
        select.cmdOK->click();
    };
}

// The startup state: one untitled, unmodified cone named as the first component. Nothing is
// selected and the property list is empty. The preview was created exactly once and the document
// equals `startupScene()`.
void tst_Editor::startsWithTheUntitledCone()
{
    QCOMPARE(m_window->windowTitle(), kUntitled);
    QCOMPARE(rowsOf(m_window->lstGeometry), QStringList{u"部品 1"_s});
    QCOMPARE(m_window->selectedComponent(), -1);
    QCOMPARE(m_window->lstProperty->count(), 0);
    QVERIFY(!m_window->isModified());
    QVERIFY(m_window->currentPath().isEmpty());
    QCOMPARE(m_preview->created, 1);
    QVERIFY(m_window->sceneDocument() == startupScene());

    selectComponent(0);
    // Selecting the component fills the property list but leaves no property row current, so a
    // double-click or Enter must pick a row first.
    QCOMPARE(rowsOf(m_window->lstProperty), startupConeRows());
    QCOMPARE(m_window->lstProperty->currentRow(), -1);
}

void tst_Editor::menusAsDesigned()
{
    // The VRML read entry exists but is hidden, and the second add entry is disabled.
    QVERIFY(!m_window->mnuFileReadVRML->isVisible());
    QVERIFY(!m_window->mnuGeometryAdd2->isEnabled());
    QCOMPARE(m_window->mnuFileNew->shortcut(), QKeySequence(u"Ctrl+N"_s));
    QCOMPARE(m_window->mnuFileOpen->shortcut(), QKeySequence(u"Ctrl+O"_s));
    QCOMPARE(m_window->mnuFileSave->shortcut(), QKeySequence(u"Ctrl+S"_s));
    QCOMPARE(m_window->mnuFileMakeVRML->text(), u"VRMLファイルの作成(&E)..."_s);
    // The standard keys beside the ones the menus were designed with.
    QCOMPARE(m_window->mnuFileSaveas->shortcut(), QKeySequence(u"Ctrl+Shift+S"_s));
    QCOMPARE(m_window->mnuFileExit->shortcut(), QKeySequence(u"Ctrl+Q"_s));
    QCOMPARE(m_window->mnuHelpVerinfo->shortcut(), QKeySequence(u"F1"_s));
    // The File menu as designed, with the export and the recent files beside its items.
    QStringList file;
    // The File menu is read from the widget that owns the actions, with separators written as "-",
    // so the whole order can be compared at once.
    for (const QAction *action : qobject_cast<QWidget *>(m_window->mnuFileNew->parent())->actions())
        file << (action->isSeparator() ? u"-"_s : action->text());
    QCOMPARE(file, (QStringList{u"新規作成(&N)"_s, u"開く(&O)..."_s, u"-"_s, u"上書き保存(&S)"_s,
                                u"名前を付けて保存(&A)..."_s, u"-"_s, u"VRMLファイルの作成(&E)..."_s,
                                u"VRMLファイルから読み込む(&I)..."_s, u"エクスポート(&P)..."_s, u"-"_s,
                                u"最近使ったファイル(&R)"_s, u"-"_s, u"終了(&X)"_s}));
    QVERIFY(!m_window->windowIcon().isNull());

    // The hidden entry only asks for a file.
    m_prompts->answers << u""_s;
    m_window->mnuFileReadVRML->trigger();
    QCOMPARE(m_prompts->shown.at(0).title, u"VRMLファイルの読み込み"_s);
    QCOMPARE(m_prompts->shown.at(0).filter, u"VRMLファイル(*.wrl);;すべてのファイル(*)"_s);
}

// Each row sets a shape kind code and its parameter text, and gives the property rows expected
// from index 9 on. Codes 0 to 4 map to sphere, cylinder, cone, box and external file, and -1 and 9
// test codes outside them.
void tst_Editor::propertyRowsByKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("params");
    QTest::addColumn<QStringList>("tail"); // rows 9 and after
    QTest::newRow("undefined") << -1 << u""_s << QStringList{u"－形\t\t| 未定義"_s};
    QTest::newRow("sphere") << 0 << u"radius 2"_s << QStringList{u"－形\t\t| 球"_s, u"　－半径\t| 2"_s};
    QTest::newRow("cylinder") << 1 << u"radius 1\r\nheight 3"_s
                              << QStringList{u"－形\t\t| 円柱"_s, u"　－半径\t| 1"_s, u"　－高さ\t| 3"_s};
    QTest::newRow("cone without height") << 2 << u"bottomRadius 1"_s
                                         << QStringList{u"－形\t\t| 円錐"_s, u"　－半径\t| 1"_s, u"　－高さ\t| "_s};
    QTest::newRow("box") << 3 << u"size 1 2 3"_s << QStringList{u"－形\t\t| 箱"_s, u"　－サイズ\t| 1 2 3"_s};
    QTest::newRow("file") << 4 << u"models\\a.wrl"_s
                          << QStringList{u"－形\t\t| 別ファイル"_s, u"　－アドレス\t| models\\a.wrl"_s};
    QTest::newRow("file without address")
        << 4 << u""_s << QStringList{u"－形\t\t| 別ファイル"_s, u"　－アドレス\t| "_s};
    // An unknown code produces no shape rows at all, so the list ends after the texture row.
    QTest::newRow("unknown code") << 9 << u"radius 1"_s << QStringList{};
}

void tst_Editor::propertyRowsByKind()
{
    QFETCH(int, kind);
    QFETCH(QString, params);
    QFETCH(QStringList, tail);
    // Takes the startup cone and changes only what the rows should show differently, so the fixed
    // first nine rows can be compared exactly.
    GeometryRecord r = startupScene().front();
    r.Name.clear();
    r.ShapeKind = std::int16_t(kind);
    r.ShapeParams = params;
    r.Rotation.Enabled = kTrue;
    r.Texture.Enabled = 5; // any value but 0 shows as on
    // With `Enabled` set to 1 the colour row shows "×" even though the value is not zero.
    r.Color1.Enabled = 1;  // only -1 shows as on
    // An invalid `SettingValue` prints as an empty slot. X "abc", Y empty and Z 1 join into "abc
    // 1", with two spaces around the missing Y.
    r.Color2.X = SettingValue(u"abc"_s);
    r.Color2.Y = SettingValue();
    const QStringList rows = propertyRows(r);
    QCOMPARE(rows.mid(0, 9), (QStringList{u"－名前\t\t| "_s, u"－位置\t\t| 0 0 0"_s, u"○回転\t\t| 0 0 0 0"_s,
                                          u"×倍率\t\t| 0 0 0"_s, u"×通常色\t| 1 1 1"_s, u"×鏡面色\t| abc  1"_s,
                                          u"×発光色\t| 1 1 1"_s, u"×透明度\t| 0"_s, u"○テクスチャ\t| "_s}));
    QCOMPARE(rows.mid(9), tail);
    // A record without a name is listed under a placeholder in the component list. The name row
    // itself stays empty.
    QCOMPARE(componentListName(r), u"(名称未定義)"_s);
}

// One data row per property row text, named by the label before its first tab. The list covers the
// startup rows plus labels whose widths differ, such as the size and address sub-rows and the on
// markers.
void tst_Editor::barStartsInColumn16_data()
{
    QTest::addColumn<QString>("row");
    QStringList rows = startupConeRows();
    rows << u"○回転\t\t| 1"_s << u"○テクスチャ\t| a"_s << u"　－サイズ\t| 1 1 1"_s << u"　－アドレス\t| x"_s
         << u"－形\t\t| 別ファイル"_s;
    for (const QString &row : rows)
        QTest::newRow(qPrintable(row.left(row.indexOf(u'\t')))) << row;
}

void tst_Editor::barStartsInColumn16()
{
    QFETCH(QString, row);
    const QFont font = m_window->lstProperty->font();
    // The family check pins the font whose metrics the alignment depends on, so a substituted font
    // fails here instead of in the position check.
    QCOMPARE(QFontInfo(font).family(), u"IPAGothic"_s);
    QTextLayout layout(row);
    layoutPropertyRow(layout, font);
    // Lays the row out as the list paints it and takes the x position of the cursor just before "|
    // ". That position must equal 16 half-width cells. Both sides are scaled by 100 and rounded,
    // so they must agree to within about a hundredth of a pixel.
    const qreal x = layout.lineAt(0).cursorToX(int(row.indexOf(u"| "_s)));
    QCOMPARE(qRound(x * 100), qRound(16 * halfWidthCell(font) * 100));
}

// Each row gives the selection before Add, the answer to the shape dialog and the typed name, and
// says whether a component results. An empty name and Cancel in the shape dialog both add nothing,
// while a name of only spaces is accepted.
void tst_Editor::add_data()
{
    QTest::addColumn<int>("selected"); // row selected before, or -1
    QTest::addColumn<int>("kind");     // answer of the shape dialog, -1 cancels
    QTest::addColumn<QString>("name"); // answer of the input box ("" cancels); not asked after a cancel
    QTest::addColumn<bool>("added");
    QTest::newRow("cone, nothing selected") << -1 << 2 << u"部品 2"_s << true;
    QTest::newRow("box, first row selected") << 0 << 3 << u"箱"_s << true;
    QTest::newRow("spaces are a name") << -1 << 0 << u"  "_s << true;
    QTest::newRow("cancel in shape dialog") << 0 << -1 << QString() << false;
    QTest::newRow("empty name") << -1 << 4 << u""_s << false;
}

void tst_Editor::add()
{
    QFETCH(int, selected);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(bool, added);
    if (selected >= 0)
        selectComponent(selected);
    answerShape(std::int16_t(kind));
    // The name box appears only after a shape was chosen. After a Cancel no answer is queued, so
    // an input box would show up as an unexpected prompt.
    if (kind >= 0)
        m_prompts->answers << name;
    m_window->cmdAdd->click();

    QCOMPARE(m_window->lstGeometry->count(), added ? 2 : 1);
    QCOMPARE(m_window->isModified(), added);
    // Adding keeps the earlier selection and its property rows: 12 rows when component 0 was
    // selected, none when nothing was.
    QCOMPARE(m_window->selectedComponent(), selected);
    QCOMPARE(m_window->lstProperty->count(), selected >= 0 ? 12 : 0);
    if (kind >= 0) {
        const auto &input = m_prompts->shown.at(0);
        QCOMPARE(input.title, u"名前の入力"_s);
        QCOMPARE(input.text, u"部品の名前を入れてください。\r\n(空白にするとキャンセルされます)"_s);
        // The offered name numbers the new component one past the current count: one component
        // gives "部品 2".
        QCOMPARE(input.defaultText, u"部品 2"_s);
    }
    if (added) {
        const GeometryRecord &r = m_window->sceneDocument().back();
        QCOMPARE(r.Name, name);
        QCOMPARE(r.ShapeKind, std::int16_t(kind));
        QCOMPARE(r.ShapeParams, DefaultShapeParams(std::int16_t(kind)));
        // Except for name, kind and shape parameters, the new record must match
        // `InitDefaultRecord` field for field, and the parameters come from `DefaultShapeParams`
        // for the chosen kind.
        GeometryRecord fromTemplate;
        InitDefaultRecord(fromTemplate);
        fromTemplate.Name = r.Name;
        fromTemplate.ShapeKind = r.ShapeKind;
        fromTemplate.ShapeParams = r.ShapeParams;
        QVERIFY(r == fromTemplate);
        QCOMPARE(m_window->lstGeometry->item(1)->text(), name);
    }
}

// Two adds with a duplicate name make three components, and deleting one leaves two. The next
// offer is "部品 3", so the number comes from the count, not from the names in use. The final empty
// answer cancels that add.
void tst_Editor::addOffersNameByRowCount()
{
    for (int i = 0; i < 2; ++i) {
        answerShape(ShapeKind::Sphere);
        m_prompts->answers << u"部品 1"_s;
        m_window->mnuGeometryAdd->trigger();
    }
    selectComponent(0);
    m_prompts->answers << u"yes"_s;
    m_window->mnuGeometryDel->trigger();
    answerShape(ShapeKind::Sphere);
    m_prompts->answers << u""_s;
    m_window->mnuGeometryAdd->trigger();
    QCOMPARE(m_prompts->shown.last().defaultText, u"部品 3"_s);
}

void tst_Editor::addRefusesThe32769thComponent()
{
    // Writes a file with exactly `kMaxComponents` copies of the startup component so the window
    // reaches the limit without that many adds.
    writeAllTo(path(u"full.qln"_s),
               encodeScene(Scene(kMaxComponents, startupScene().front()), Unencodable::Refuse, nullptr));
    m_prompts->answers << path(u"full.qln"_s);
    m_window->mnuFileOpen->trigger();
    QCOMPARE(m_window->lstGeometry->count(), kMaxComponents);
    // No `answerShape` is queued, so a shape dialog here would count as unexpected in `cleanup`.
    // The refusal is a single message naming the limit, and the scene size is unchanged.
    m_window->cmdAdd->click(); // no shape dialog is shown
    QCOMPARE(m_prompts->kinds(), (QStringList{u"open"_s, u"message"_s}));
    QVERIFY(m_prompts->shown.last().text.contains(u"32768"_s));
    QCOMPARE(m_window->sceneDocument().size(), size_t(kMaxComponents));
}

// Each row gives the component count, the selection, the answer to the confirmation ("" when none
// is asked) and the names left. A lone component cannot be deleted, and with nothing selected
// nothing is asked.
void tst_Editor::deleteComponent_data()
{
    QTest::addColumn<int>("components");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("answer"); // "" when no question is asked
    QTest::addColumn<QStringList>("left");
    QTest::newRow("the only one") << 1 << 0 << u""_s << QStringList{u"部品 1"_s};
    QTest::newRow("nothing selected") << 3 << -1 << u""_s << QStringList{u"部品 1"_s, u"b"_s, u"c"_s};
    QTest::newRow("answered no") << 3 << 1 << u"no"_s << QStringList{u"部品 1"_s, u"b"_s, u"c"_s};
    QTest::newRow("first of three") << 3 << 0 << u"yes"_s << QStringList{u"b"_s, u"c"_s};
    QTest::newRow("last of three") << 3 << 2 << u"yes"_s << QStringList{u"部品 1"_s, u"b"_s};
}

void tst_Editor::deleteComponent()
{
    QFETCH(int, components);
    QFETCH(int, selected);
    QFETCH(QString, answer);
    QFETCH(QStringList, left);
    Scene scene = startupScene();
    // Copies the first component and renames the copies "b" and "c", taking as many names as the
    // row needs: zero, one or two.
    for (const QString &name : QStringList{u"b"_s, u"c"_s}.mid(0, components - 1)) {
        scene.push_back(scene.front());
        scene.back().Name = name;
    }
    writeAllTo(path(u"s.qln"_s), encodeScene(scene, Unencodable::Refuse, nullptr));
    m_prompts->answers << path(u"s.qln"_s);
    m_window->mnuFileOpen->trigger();
    // Clears the record of the open dialog so the checks below see only what the delete showed.
    m_prompts->shown.clear();
    if (selected >= 0)
        selectComponent(selected);
    if (!answer.isEmpty())
        m_prompts->answers << answer;

    m_window->cmdDelete->click();

    QCOMPARE(rowsOf(m_window->lstGeometry), left);
    const bool deleted = answer == u"yes"_s;
    QCOMPARE(m_prompts->kinds(), answer.isEmpty() ? QStringList{} : QStringList{u"question"_s});
    if (!answer.isEmpty()) {
        QCOMPARE(m_prompts->shown.at(0).text, u"削除しますか？"_s);
        QCOMPARE(m_prompts->shown.at(0).buttons, Prompts::Buttons::YesNo);
    }
    QCOMPARE(m_window->isModified(), deleted);
    if (deleted) {
        QCOMPARE(m_window->selectedComponent(), -1);
        QCOMPARE(m_window->lstProperty->count(), 0);
        // Deleting marks the scene modified and clears selection and properties. The title still
        // shows only the file name.
        QCOMPARE(m_window->windowTitle(), u"Plovera - s.qln"_s);
    }
}

// Each row says whether the scene was edited first, which command runs, the scripted answers in
// order, and whether the scene ends up replaced. An answer starting with "@" names a file in the
// temporary folder.
void tst_Editor::newAndOpen_data()
{
    QTest::addColumn<bool>("modified");   // an edit made before the command
    QTest::addColumn<QString>("command"); // "new" or "open"
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("replaced"); // the scene was replaced
    QTest::newRow("new, unmodified") << false << u"new"_s << QStringList{} << true;
    QTest::newRow("new, modified, yes") << true << u"new"_s << QStringList{u"yes"_s} << true;
    QTest::newRow("new, modified, no") << true << u"new"_s << QStringList{u"no"_s} << false;
    QTest::newRow("open, unmodified") << false << u"open"_s << QStringList{u"@three.qln"_s} << true;
    QTest::newRow("open, modified, yes") << true << u"open"_s << QStringList{u"yes"_s, u"@three.qln"_s} << true;
    QTest::newRow("open, modified, no") << true << u"open"_s << QStringList{u"no"_s} << false;
    QTest::newRow("open, dialog cancelled") << true << u"open"_s << QStringList{u"yes"_s, u""_s} << false;
}

void tst_Editor::newAndOpen()
{
    QFETCH(bool, modified);
    QFETCH(QString, command);
    QFETCH(QStringList, answers);
    QFETCH(bool, replaced);
    const Scene three(3, startupScene().front());
    writeAllTo(path(u"three.qln"_s), encodeScene(three, Unencodable::Refuse, nullptr));
    if (modified) {
        // The edit is an added box, followed by selecting component 0, so a refused command can be
        // seen to keep both the edit and the selection.
        answerShape(ShapeKind::Box);
        m_prompts->answers << u"x"_s;
        m_window->mnuGeometryAdd->trigger();
        selectComponent(0);
        m_prompts->shown.clear();
    }
    const Scene before = m_window->sceneDocument();
    for (const QString &a : answers)
        m_prompts->answers << (a.startsWith(u'@') ? path(a.mid(1)) : a);

    (command == u"new"_s ? m_window->mnuFileNew : m_window->mnuFileOpen)->trigger();

    if (modified) {
        QCOMPARE(m_prompts->shown.at(0).text, u"現在作成中のファイルの内容は消えますが、よろしいですか？"_s);
        QCOMPARE(m_prompts->shown.at(0).buttons, Prompts::Buttons::YesNo);
    } else {
        QVERIFY(!m_prompts->kinds().contains(u"question"_s));
    }
    // The open dialog's title and filter are checked only when the command got as far as showing
    // it. After a "no" it is never shown.
    if (command == u"open"_s && m_prompts->kinds().contains(u"open"_s)) {
        QCOMPARE(m_prompts->shown.last().title, u"ファイルを開く"_s);
        QCOMPARE(m_prompts->shown.last().filter, u"Quillon(*.qln);;すべてのファイル(*)"_s);
    }
    // When nothing was replaced, the document, modified flag, title and selection must all be what
    // they were before the command.
    if (!replaced) {
        QVERIFY(m_window->sceneDocument() == before);
        QCOMPARE(m_window->isModified(), modified);
        QCOMPARE(m_window->windowTitle(), kUntitled);
        QCOMPARE(m_window->selectedComponent(), modified ? 0 : -1);
        return;
    }
    QVERIFY(!m_window->isModified());
    QCOMPARE(m_window->selectedComponent(), -1);
    QCOMPARE(m_window->lstProperty->count(), 0);
    if (command == u"new"_s) {
        QVERIFY(m_window->sceneDocument() == startupScene());
        QCOMPARE(m_window->windowTitle(), kUntitled);
        QVERIFY(m_window->currentPath().isEmpty());
    } else {
        QVERIFY(m_window->sceneDocument() == three);
        QCOMPARE(m_window->lstGeometry->count(), 3);
        QCOMPARE(m_window->windowTitle(), u"Plovera - three.qln"_s);
        QCOMPARE(m_window->currentPath(), path(u"three.qln"_s));
    }
}

void tst_Editor::openRefusesAMalformedFile()
{
    // The first 140 bytes of a valid scene file make a file that ends in the middle. The message
    // must give the path and the byte position where reading stopped.
    writeAllTo(path(u"bad.qln"_s), readFixture(u"startup.qln"_s).left(140));
    selectComponent(0);
    m_prompts->answers << path(u"bad.qln"_s);
    m_window->mnuFileOpen->trigger();
    QCOMPARE(m_prompts->kinds(), (QStringList{u"open"_s, u"message"_s}));
    const QString text = m_prompts->shown.last().text;
    QVERIFY2(text.startsWith(u"ファイル「%1」を開けませんでした。"_s.arg(path(u"bad.qln"_s))), qPrintable(text));
    QVERIFY2(text.contains(u"ファイルが途中で切れています（124 バイト目）"_s), qPrintable(text));
    QCOMPARE(m_prompts->shown.last().icon, Prompts::Icon::Critical);
    // A failed open changes nothing: the scene, title, path and even the 12 property rows of the
    // selected component all stay.
    QVERIFY(m_window->sceneDocument() == startupScene());
    QCOMPARE(m_window->windowTitle(), kUntitled);
    QVERIFY(m_window->currentPath().isEmpty());
    QCOMPARE(m_window->lstProperty->count(), 12);
}

void tst_Editor::newAndOpenShowTheSceneInAVisiblePreview()
{
    const Scene three(3, startupScene().front());
    writeAllTo(path(u"three.qln"_s), encodeScene(three, Unencodable::Refuse, nullptr));
    writeAllTo(path(u"bad.qln"_s), "not a scene");
    // A hidden preview is left alone.
    m_prompts->answers << path(u"three.qln"_s);
    m_window->mnuFileOpen->trigger();
    QCOMPARE(m_preview->commands, 0);
    QCOMPARE(m_preview->forgotten, 0);

    // A visible one forgets the scene it showed (shown again only when the new one can be read).
    m_preview->visible = true;
    m_window->mnuFileNew->trigger();
    QCOMPARE(m_preview->commands, 1);
    QCOMPARE(m_preview->forgotten, 1);
    QVERIFY(m_preview->lastScene == startupScene());
    QVERIFY(m_preview->lastPath.isEmpty());
    m_prompts->answers << path(u"three.qln"_s);
    m_window->mnuFileOpen->trigger();
    QCOMPARE(m_preview->commands, 2);
    QCOMPARE(m_preview->forgotten, 2);
    QVERIFY(m_preview->lastScene == three);
    QCOMPARE(m_preview->lastPath, path(u"three.qln"_s));
    // A file that cannot be opened changes nothing, the preview included.
    m_prompts->answers << path(u"bad.qln"_s);
    m_window->mnuFileOpen->trigger();
    QCOMPARE(m_prompts->kinds().last(), u"message"_s);
    // The failed open of "bad.qln" adds no preview command, but the folder offered to the next
    // file dialog is still the folder of that file.
    QCOMPARE(m_preview->commands, 2);
    // The preview's own file dialog starts where the window's dialogs do.
    QCOMPARE(m_prompts->lastFolder(), QFileInfo(path(u"bad.qln"_s)).absolutePath());
}

// Save on an untitled scene behaves as Save As. The startup scene must then be written byte for
// byte like the "startup.qln" fixture, and the window takes the new path and title.
void tst_Editor::saveAndSaveAs()
{
    // Save while untitled is Save As.
    m_prompts->answers << path(u"a.qln"_s);
    m_window->mnuFileSave->trigger();
    QCOMPARE(m_prompts->kinds(), QStringList{u"save"_s});
    QCOMPARE(m_prompts->shown.at(0).title, u"ファイルを保存する"_s);
    QCOMPARE(m_prompts->shown.at(0).filter, u"Quillon(*.qln);;すべてのファイル(*)"_s);
    QCOMPARE(m_prompts->shown.at(0).suffix, u"qln"_s);
    QCOMPARE(readAllOf(path(u"a.qln"_s)), readFixture(u"startup.qln"_s));
    QCOMPARE(m_window->windowTitle(), u"Plovera - a.qln"_s);
    QCOMPARE(m_window->currentPath(), path(u"a.qln"_s));

    // An edit, then Save writes to the same path without a dialog.
    answerShape(ShapeKind::Sphere);
    m_prompts->answers << u"球"_s;
    m_window->cmdAdd->click();
    QVERIFY(m_window->isModified());
    m_window->mnuFileSave->trigger();
    QVERIFY(!m_window->isModified());
    // Only the earlier save dialog and the name box for the add appear: the second Save writes to
    // the known path without any dialog. Reading the file back must give the window's document.
    QCOMPARE(m_prompts->kinds(), (QStringList{u"save"_s, u"input"_s}));
    Scene saved;
    QVERIFY(LoadSceneFile(path(u"a.qln"_s), saved).ok());
    QVERIFY(saved == m_window->sceneDocument());

    // Save As onto another file.
    m_prompts->answers << path(u"b.qln"_s);
    m_window->mnuFileSaveas->trigger();
    QCOMPARE(m_window->windowTitle(), u"Plovera - b.qln"_s);
    QCOMPARE(readAllOf(path(u"b.qln"_s)), readAllOf(path(u"a.qln"_s)));
}

void tst_Editor::failedSaveAsKeepsEverything()
{
    m_prompts->answers << path(u"a.qln"_s);
    m_window->mnuFileSaveas->trigger();
    answerShape(ShapeKind::Sphere);
    m_prompts->answers << u"球"_s;
    m_window->cmdAdd->click();
    m_prompts->shown.clear();

    // "file" is an ordinary file, so "file/b.qln" cannot be created because a part of its folder
    // path is not a folder.
    writeAllTo(path(u"file"_s), "x");
    m_prompts->answers << path(u"file/b.qln"_s);
    m_window->mnuFileSaveas->trigger();
    QCOMPARE(m_prompts->kinds(), (QStringList{u"save"_s, u"message"_s}));
    QVERIFY(m_prompts->shown.last().text.startsWith(
        u"ファイル「%1」に保存できませんでした。"_s.arg(path(u"file/b.qln"_s))));
    // After the failed Save As, the scene is still modified, and the path and title still name the
    // earlier file.
    QVERIFY(m_window->isModified());
    QCOMPARE(m_window->currentPath(), path(u"a.qln"_s));
    QCOMPARE(m_window->windowTitle(), u"Plovera - a.qln"_s);
}

void tst_Editor::saveAsksBeforeReplacingCharacters()
{
    answerShape(ShapeKind::Sphere);
    // "é" is a character the scene file's text encoding cannot hold, so saving asks before writing
    // it as "?".
    m_prompts->answers << u"café"_s;
    m_window->cmdAdd->click();
    m_prompts->shown.clear();

    m_prompts->answers << path(u"c.qln"_s) << u"no"_s;
    m_window->mnuFileSave->trigger();
    // The first recorded prompt is the save dialog. The second is the question, which names the
    // component by number and name and quotes the character that will be replaced.
    const auto question = m_prompts->shown.at(1);
    QCOMPARE(question.buttons, Prompts::Buttons::YesNo);
    QVERIFY2(question.text.contains(u"部品 2「café」の名前：「é」"_s), qPrintable(question.text));
    QVERIFY(question.text.contains(u"「?」として保存されます"_s));
    // Answering no writes nothing and leaves the scene untitled and modified.
    QVERIFY(!QFile::exists(path(u"c.qln"_s)));
    QVERIFY(m_window->isModified());
    QVERIFY(m_window->currentPath().isEmpty());

    m_prompts->answers << path(u"c.qln"_s) << u"yes"_s;
    m_window->mnuFileSave->trigger();
    QVERIFY(!m_window->isModified());
    Scene saved;
    QVERIFY(LoadSceneFile(path(u"c.qln"_s), saved).ok());
    // Yes writes the replacement to the file only: the document in memory keeps the original
    // character.
    QCOMPARE(saved.back().Name, u"caf?"_s);
    QCOMPARE(m_window->sceneDocument().back().Name, u"café"_s);
}

void tst_Editor::messagesNameEveryText()
{
    // Every text and value slot holds a character code page 932 lacks: each is named as the
    // property list names it.
    GeometryRecord r;
    const QString e = u"é"_s;
    r.Name = r.Reserved = r.Texture.Url = r.ShapeParams = e;
    for (Vector3Setting *v : {&r.Position, &r.Scale, &r.Color1, &r.Color2, &r.Color3})
        v->X = v->Y = v->Z = SettingValue(e);
    r.Rotation.X = r.Rotation.Y = r.Rotation.Z = r.Rotation.Angle = SettingValue(e);
    r.Transparency.Value = SettingValue(e);
    QList<TextProblem> problems;
    // With `Unencodable::Refuse` the encoder returns no bytes and fills `problems` with one entry
    // per slot holding the character.
    QVERIFY(encodeScene(Scene{r}, Unencodable::Refuse, &problems).isEmpty());
    QStringList labels;
    for (const TextProblem &p : problems) {
        const QString text = textTooLongText(p);
        const QString prefix = u"部品 1「é」の"_s;
        const QString suffix = u"が長すぎるため (65535 バイトまで)、保存できません。"_s;
        QVERIFY2(text.startsWith(prefix) && text.endsWith(suffix), qPrintable(text));
        // Each message names the component by number and name. The slot label is cut from between
        // that fixed start and the fixed end, so the comparison covers the labels only, in the
        // order the problems were reported.
        labels << text.mid(prefix.size(), text.size() - prefix.size() - suffix.size());
    }
    QCOMPARE(labels,
             (QStringList{u"名前"_s,        u"予備"_s,        u"位置 (X)"_s,    u"位置 (Y)"_s,    u"位置 (Z)"_s,
                          u"回転 (X)"_s,    u"回転 (Y)"_s,    u"回転 (Z)"_s,    u"回転 (角度)"_s, u"倍率 (X)"_s,
                          u"倍率 (Y)"_s,    u"倍率 (Z)"_s,    u"通常色 (赤)"_s, u"通常色 (緑)"_s, u"通常色 (青)"_s,
                          u"鏡面色 (赤)"_s, u"鏡面色 (緑)"_s, u"鏡面色 (青)"_s, u"発光色 (赤)"_s, u"発光色 (緑)"_s,
                          u"発光色 (青)"_s, u"透明度"_s,      u"テクスチャ"_s,  u"形"_s}));
}

// Each row sets whether the scene is edited, whether it already has a file, and the scripted
// answers. It then says whether the window closes and whether "n.qln" ends up holding the edit.
// "cancel" answers the three-button question.
void tst_Editor::closing_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("titled"); // the scene has a file
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved"); // the scene's file holds the edit afterwards
    QTest::newRow("unmodified") << false << false << QStringList{} << true << false;
    QTest::newRow("no") << true << true << QStringList{u"no"_s} << true << false;
    QTest::newRow("cancel") << true << true << QStringList{u"cancel"_s} << false << false;
    QTest::newRow("yes, titled") << true << true << QStringList{u"yes"_s} << true << true;
    QTest::newRow("yes, untitled, saved as") << true << false << QStringList{u"yes"_s, u"@n.qln"_s} << true << true;
    QTest::newRow("yes, untitled, dialog cancelled") << true << false << QStringList{u"yes"_s, u""_s} << false << false;
    QTest::newRow("yes, write fails") << true << false << QStringList{u"yes"_s, u"@file/n.qln"_s} << false << false;
}

void tst_Editor::closing()
{
    QFETCH(bool, modified);
    QFETCH(bool, titled);
    QFETCH(QStringList, answers);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    // "file" is a plain file so that "file/n.qln" in the last row cannot be written.
    writeAllTo(path(u"file"_s), "x");
    if (titled) {
        m_prompts->answers << path(u"n.qln"_s);
        m_window->mnuFileSaveas->trigger();
    }
    if (modified) {
        answerShape(ShapeKind::Box);
        m_prompts->answers << u"箱"_s;
        m_window->cmdAdd->click();
    }
    m_prompts->shown.clear();
    for (const QString &a : answers)
        m_prompts->answers << (a.startsWith(u'@') ? path(a.mid(1)) : a);

    // `close()` returns false when the close event was refused. The window must then stay visible.
    QCOMPARE(m_window->close(), closes);

    if (modified) {
        QCOMPARE(m_prompts->shown.at(0).text, u"変更されています。保存しますか？"_s);
        QCOMPARE(m_prompts->shown.at(0).buttons, Prompts::Buttons::YesNoCancel);
    } else {
        QVERIFY(m_prompts->shown.isEmpty());
    }
    QCOMPARE(m_window->isVisible(), !closes);
    // The preview is told to close for good exactly once, even when the window ends up refusing to
    // close.
    QCOMPARE(m_preview->closedForGood, 1); // also when the close is refused
    Scene onDisk;
    const bool hasFile = LoadSceneFile(path(u"n.qln"_s), onDisk).ok();
    // The edit adds a second component, so the file holds the edit only if it loads and has two
    // components.
    QCOMPARE(hasFile && onDisk.size() == 2, saved);
    if (!closes && modified)
        QCOMPARE(m_window->sceneDocument().size(), size_t(2));
}

void tst_Editor::exportWritesTheStartupScene()
{
    m_prompts->answers << path(u"out.wrl"_s);
    m_window->mnuFileMakeVRML->trigger();
    const auto &dialog = m_prompts->shown.at(0);
    QCOMPARE(dialog.title, u"VRMLファイルの出力"_s);
    QCOMPARE(dialog.filter, u"VRMLファイル(*.wrl);;すべてのファイル(*)"_s);
    QCOMPARE(dialog.suffix, u"wrl"_s);
    // The startup scene's VRML must match the "startup.wrl" fixture byte for byte, and exporting
    // changes neither the modified flag nor the title.
    QCOMPARE(readAllOf(path(u"out.wrl"_s)), readFixture(u"startup.wrl"_s));
    QVERIFY(!m_window->isModified());
    QCOMPARE(m_window->windowTitle(), kUntitled);

    // A cancelled export dialog is the only prompt of the second trigger: no message follows.
    m_prompts->answers << u""_s; // cancelled: nothing happens
    m_window->mnuFileMakeVRML->trigger();
    QCOMPARE(m_prompts->kinds(), (QStringList{u"save"_s, u"save"_s}));
}

// Import writes a model's VRML beside the scene under a name of its own and adds it in one step;
// undone, the file stays. A model that cannot be read is one message and nothing added.
void tst_Editor::importModels()
{
    // Opening a scene from the temporary folder gives the scene a folder for the written VRML to
    // sit beside.
    useScene(startupScene());
    QDir().mkpath(path(u"models"_s));
    writeAllTo(path(u"models/chair.obj"_s), "mtllib chair.mtl\nusemtl red\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    writeAllTo(path(u"models/chair.mtl"_s), "newmtl red\nKd 1 0 0\n");
    writeAllTo(path(u"models/broken.obj"_s), "v 0 0 0\nf 1 2 3\n");
    // A "chair.wrl" already exists and is not the importer's, so the output must take another name
    // and leave that file untouched.
    writeAllTo(path(u"chair.wrl"_s), "not mine");

    m_prompts->answers << path(u"models/chair.obj"_s);
    m_window->mnuGeometryImport->trigger();
    QCOMPARE(m_window->mnuGeometryImport->text(), u"読み込み(&I)..."_s);
    QCOMPARE(m_prompts->kinds(), (QStringList{u"open"_s, u"message"_s}));
    QVERIFY(m_prompts->shown.at(0).filter.startsWith(u"3Dモデル(*.stl *.obj *.gltf *.glb *.ply *.3mf"_s));
    // Because "chair.wrl" is taken, the output is "chair (2).wrl". The component gets that base
    // name and refers to the file by its name alone, relative to the scene.
    const QString written = path(u"chair (2).wrl"_s);
    QCOMPARE(m_prompts->shown.at(1).icon, Prompts::Icon::Information);
    QCOMPARE(m_prompts->shown.at(1).text,
             u"モデルをVRMLファイルに書き出して部品にしました。\nchair.obj → %1"_s.arg(written));
    QCOMPARE(readAllOf(path(u"chair.wrl"_s)), QByteArray("not mine"));
    // The material's `Kd 1 0 0` must come through as the VRML diffuse colour.
    QVERIFY(readAllOf(written).contains("diffuseColor 1 0 0"));
    QCOMPARE(m_window->sceneDocument().size(), size_t(2));
    const GeometryRecord &added = m_window->sceneDocument().at(1);
    QCOMPARE(added.ShapeKind, ShapeKind::External);
    QCOMPARE(added.ShapeParams, u"chair (2).wrl"_s);
    QCOMPARE(added.Name, u"chair (2)"_s);
    QCOMPARE(m_window->mnuEditUndo->text(), u"元に戻す(&U): 「chair (2)」の読み込み"_s);

    // Undo removes the added component but leaves the written VRML file on disk.
    m_window->mnuEditUndo->trigger();
    QCOMPARE(m_window->sceneDocument().size(), size_t(1));
    QVERIFY(QFile::exists(written));

    m_prompts->shown.clear();
    // "broken.obj" has a face naming vertices that do not exist. The result is a critical message
    // naming the model, and the redo entry must not mention the model, since nothing was added.
    m_prompts->answers << path(u"models/broken.obj"_s);
    m_window->mnuGeometryImport->trigger();
    QCOMPARE(m_prompts->kinds(), (QStringList{u"open"_s, u"message"_s}));
    QCOMPARE(m_prompts->shown.at(1).icon, Prompts::Icon::Critical);
    QVERIFY2(
        m_prompts->shown.at(1).text.startsWith(u"モデルを読み込めません。\n%1: "_s.arg(path(u"models/broken.obj"_s))),
        qPrintable(m_prompts->shown.at(1).text));
    QCOMPARE(m_window->sceneDocument().size(), size_t(1));
    QVERIFY(!m_window->mnuEditRedo->text().contains(u"broken"_s));

    // An untitled scene asks where the VRML goes; the component names it by its whole path.
    m_window->mnuFileNew->trigger();
    m_prompts->shown.clear();
    QDir().mkpath(path(u"elsewhere"_s));
    m_prompts->answers << path(u"models/chair.obj"_s) << path(u"elsewhere/mine.wrl"_s);
    m_window->mnuGeometryImport->trigger();
    QCOMPARE(m_prompts->kinds(), (QStringList{u"open"_s, u"save"_s, u"message"_s}));
    QCOMPARE(m_prompts->shown.at(1).title, u"読み込んだモデルの保存先"_s);
    QVERIFY(m_prompts->shown.at(1).folder.endsWith(u"/chair.wrl"_s));
    QCOMPARE(m_window->sceneDocument().size(), size_t(2));
    QCOMPARE(m_window->sceneDocument().at(1).ShapeParams, path(u"elsewhere/mine.wrl"_s));
    QVERIFY(readAllOf(path(u"elsewhere/mine.wrl"_s)).startsWith("#VRML V2.0 utf8"));
}

// The warnings the importer gives with a model it wrote reach the user with the message.
void tst_Editor::importWarningsComeBack()
{
    // An image the material names but that does not exist still gives a written model and a
    // component. The warning arrives in the message details, prefixed by the model path.
    useScene(startupScene());
    QDir().mkpath(path(u"models"_s));
    writeAllTo(path(u"models/lamp.obj"_s),
               "mtllib lamp.mtl\nusemtl wood\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
    writeAllTo(path(u"models/lamp.mtl"_s), "newmtl wood\nKd 1 1 1\nmap_Kd wood.png\n");
    m_prompts->answers << path(u"models/lamp.obj"_s);
    m_window->mnuGeometryImport->trigger();
    QCOMPARE(m_prompts->kinds(), (QStringList{u"open"_s, u"message"_s}));
    QCOMPARE(m_prompts->shown.at(1).text,
             u"モデルをVRMLファイルに書き出して部品にしました。\nlamp.obj → %1"_s.arg(path(u"lamp.wrl"_s)));
    QCOMPARE(m_prompts->shown.at(1).details,
             u"%1: the image wood.png is missing; drawn without it"_s.arg(path(u"models/lamp.obj"_s)));
    QCOMPARE(m_window->sceneDocument().size(), size_t(2));
}

// However the importer's process ends short of its work (a crash, a limit, a hang, a program that
// is not there), the model is refused like an unreadable one, naming it and saying how, and nothing
// it began to write is left: neither the files it named nor the temporary file of a write cut short.
void tst_Editor::importRefusesWhatStopsTheImporter_data()
{
    QTest::addColumn<QByteArray>("script"); // the importer's shell script ("" none: it cannot be started)
    QTest::addColumn<int>("cpuSeconds");
    QTest::addColumn<int>("wallSeconds");
    QTest::addColumn<QString>("why"); // what the message says after "MODEL: " (its start)
    // Names the image and the VRML as the converter does, starts on each, and crashes.
    const QByteArray written =
        "dir=$(dirname \"$2\")\n"
        "printf 'writing\\t%s\\n' \"$dir/lamp_0.png\"\n"
        "printf 'PNG' > \"$dir/lamp_0.png\"\n"
        "printf 'writing\\t%s\\n' \"$2\"\n"
        "printf '#VRML' > \"$dir/.lamp.wrl.Ab12Cd\"\n";
    QTest::newRow("crash") << QByteArray("kill -SEGV $$\n") << 60 << 60
                           << u"the importer stopped (signal 11, a segmentation fault)"_s;
    QTest::newRow("crash while writing") << written + "kill -SEGV $$\n"
                                         << 60 << 60 << u"the importer stopped (signal 11, a segmentation fault)"_s;
    QTest::newRow("abort") << written + "kill -ABRT $$\n" << 60 << 60 << u"the importer stopped (signal 6, aborted)"_s;
    QTest::newRow("processor time") << written + "while :; do :; done\n"
                                    << 1 << 600
                                    << u"the importer took more than 1 s of processor time and was stopped"_s;
    QTest::newRow("hang") << written + "exec sleep 600\n"
                          << 60 << 1 << u"the importer took longer than 1 s and was stopped"_s;
    QTest::newRow("its own reason") << written + "echo \"plovera-convert: $1: no meshes\" >&2\nexit 1\n"
                                    << 60 << 60 << u"no meshes"_s;
    QTest::newRow("no reason") << QByteArray("exit 3\n") << 60 << 60 << u"the importer stopped (exit status 3)"_s;
    QTest::newRow("nothing written") << QByteArray("exit 0\n") << 60 << 60
                                     << u"the importer ended without writing <output>"_s;
    // An empty script means no importer file is written at all, so starting the process fails and
    // the message gives the system's reason after the importer path.
    QTest::newRow("no importer") << QByteArray() << 60 << 60 << u"the importer <importer> cannot be started: "_s;
}

void tst_Editor::importRefusesWhatStopsTheImporter()
{
    QFETCH(QByteArray, script);
    QFETCH(int, cpuSeconds);
    QFETCH(int, wallSeconds);
    QFETCH(QString, why);
    useScene(startupScene());
    QDir().mkpath(path(u"models"_s));
    const QString model = path(u"models/lamp.obj"_s);
    writeAllTo(model, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const QString importer = path(u"models/importer"_s);
    if (!script.isEmpty()) {
        writeAllTo(importer, "#!/bin/sh\n" + script);
        // The script must be executable by its owner to be started as a program.
        QVERIFY(QFile::setPermissions(importer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // Installs the script with limits: processor seconds, an address space of 4 GiB (`4 << 30`
    // bytes), wall-clock seconds, and a fourth value. It lasts until the next `init` resets the
    // importer.
    ModelImportCommand::setImporter(importer, {cpuSeconds, qint64(4) << 30, wallSeconds, 300});
    // Lists every entry of the temporary folder, hidden ones included, so any file left by the
    // importer changes the list compared afterwards.
    const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    m_prompts->answers << model;
    m_window->mnuGeometryImport->trigger();
    QCOMPARE(m_prompts->kinds(), (QStringList{u"open"_s, u"message"_s}));
    QCOMPARE(m_prompts->shown.at(1).icon, Prompts::Icon::Critical);
    why.replace(u"<output>"_s, path(u"lamp.wrl"_s)).replace(u"<importer>"_s, importer);
    const QString expected = u"モデルを読み込めません。\n%1: "_s.arg(model) + why;
    QVERIFY2(m_prompts->shown.at(1).text.startsWith(expected), qPrintable(m_prompts->shown.at(1).text));
    QCOMPARE(m_window->sceneDocument().size(), size_t(1));
    // The folder must hold exactly what it held before: the announced image, the hidden temporary
    // file and the output are all gone.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

// A model that takes long shows that it is being read, and Cancel stops it: no message, no file,
// no component, and the window went on drawing meanwhile.
void tst_Editor::importCanBeCancelled()
{
    useScene(startupScene());
    QDir().mkpath(path(u"models"_s));
    const QString model = path(u"models/lamp.obj"_s);
    writeAllTo(model, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const QString importer = path(u"models/importer"_s);
    // An importer that announces the output, creates it empty, then sleeps, so the import stays
    // busy until cancelled.
    writeAllTo(importer, "#!/bin/sh\nprintf 'writing\\t%s\\n' \"$2\"\n: > \"$2\"\nexec sleep 600\n");
    QVERIFY(QFile::setPermissions(importer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ModelImportCommand::setImporter(importer);

    bool seen = false;
    int ticks = 0;
    QTimer clock;
    // Fires every 20 ms while the import runs inside `trigger()`. Ticks counting up prove that the
    // event loop kept running during the import. After five ticks with the progress dialog
    // visible, it checks the label and the Cancel button and clicks it.
    QObject::connect(&clock, &QTimer::timeout, [&] {
        ++ticks;
        auto *progress = m_window->findChild<QProgressDialog *>();
        if (!progress || !progress->isVisible() || ticks < 5)
            return;
        seen = true;
        QVERIFY(progress->labelText().contains(u"lamp.obj"_s));
        auto *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), u"キャンセル"_s);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    clock.start(20);
    m_prompts->answers << model;
    m_window->mnuGeometryImport->trigger();
    clock.stop();
    QVERIFY(seen);
    // Cancelling shows no message, and it leaves no component, no output file and no progress
    // dialog behind.
    QCOMPARE(m_prompts->kinds(), QStringList{u"open"_s});
    QCOMPARE(m_window->sceneDocument().size(), size_t(1));
    QVERIFY(!QFile::exists(path(u"lamp.wrl"_s)));
    QVERIFY(!m_window->findChild<QProgressDialog *>());
}

void tst_Editor::exportFailureShowsTheSystemText()
{
    // The export path goes through the plain file "file", so the write fails. The message is only
    // the operating system's error text, with no icon.
    writeAllTo(path(u"file"_s), "x");
    m_prompts->answers << path(u"file/out.wrl"_s);
    m_window->mnuFileMakeVRML->trigger();
    QCOMPARE(m_prompts->kinds(), (QStringList{u"save"_s, u"message"_s}));
    QCOMPARE(m_prompts->shown.last().icon, Prompts::Icon::None);
    QCOMPARE(m_prompts->shown.last().text, u"パスの途中にフォルダでないものがあります。"_s);
}

// Each row gives the name typed into the export dialog, the filter reported as chosen, whether the
// cone has an unreadable texture, the files expected in "out" sorted by name, how the last of them
// starts, and how any message after the dialog starts.
void tst_Editor::meshExport_data()
{
    QTest::addColumn<QString>("name");        // the name typed ("" cancels)
    QTest::addColumn<QString>("filter");      // the filter chosen, "" the first one
    QTest::addColumn<bool>("textured");       // the cone has a texture that cannot be read
    QTest::addColumn<QStringList>("written"); // the files written
    QTest::addColumn<QByteArray>("starts");   // how the main file starts
    QTest::addColumn<QString>("message");     // what the message after the dialog starts with, "" none
    const QString glb = u"glTFバイナリ(*.glb)"_s;
    const QString stl = u"STLファイル(*.stl)"_s;
    const QString obj = u"OBJファイル(*.obj)"_s;
    const QString all = u"すべてのファイル(*)"_s;
    QTest::newRow("glb") << u"a.glb"_s << QString() << false << QStringList{u"a.glb"_s} << QByteArray("glTF")
                         << QString();
    QTest::newRow("the name's suffix over the filter")
        << u"a.STL"_s << glb << false << QStringList{u"a.STL"_s} << QByteArray() << QString();
    QTest::newRow("no suffix: the filter's")
        << u"a"_s << stl << false << QStringList{u"a.stl"_s} << QByteArray() << QString();
    // An unknown suffix is kept and the filter's suffix is added, so the OBJ export writes
    // "a.v2.obj" with its material file "a.v2.mtl" beside it.
    QTest::newRow("an unknown suffix: the filter's")
        << u"a.v2"_s << obj << false << QStringList{u"a.v2.mtl"_s, u"a.v2.obj"_s} << QByteArray("# ") << QString();
    QTest::newRow("3mf for printing") << u"p.3mf"_s << QString() << false << QStringList{u"p.3mf"_s}
                                      << QByteArray("PK\x03\x04") << QString();
    QTest::newRow("web page by its filter")
        << u"scene"_s << u"Web ページ (*.html)"_s << false << QStringList{u"scene.html"_s}
        << QByteArray("<!DOCTYPE html>") << QString();
    QTest::newRow("wrl: meshes") << u"m.wrl"_s << all << false << QStringList{u"m.wrl"_s}
                                 << QByteArray("#VRML V2.0 utf8") << QString();
    // With the all-files filter and a suffix no exporter knows, nothing is written and a message
    // says the file type is unknown.
    QTest::newRow("all files, no known suffix")
        << u"a.txt"_s << all << false << QStringList{} << QByteArray() << u"ファイルの種類が分かりません。"_s;
    // There is no folder named "file" under "out", so the write fails and the message names the
    // failure.
    QTest::newRow("cannot be written") << u"file/a.glb"_s << QString() << false << QStringList{} << QByteArray()
                                       << u"エクスポートできませんでした。\r\n"_s;
    QTest::newRow("a texture left out") << u"t.glb"_s << QString() << true << QStringList{u"t.glb"_s}
                                        << QByteArray("glTF") << u"エクスポートしましたが、"_s;
    QTest::newRow("cancelled") << u""_s << QString() << false << QStringList{} << QByteArray() << QString();
}

void tst_Editor::meshExport()
{
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(bool, textured);
    QFETCH(QStringList, written);
    QFETCH(QByteArray, starts);
    QFETCH(QString, message);
    QCOMPARE(m_window->mnuFileExport->text(), u"エクスポート(&P)..."_s);
    writeAllTo(path(u"file"_s), "x");
    if (textured) {
        Scene scene = startupScene();
        // A texture switched on with a file that does not exist makes the export succeed with a
        // message naming the missing image.
        scene.front().Texture.Enabled = kTrue;
        scene.front().Texture.Url = u"missing.png"_s;
        useScene(scene);
    }
    QDir out(path(u"out"_s));
    QVERIFY(out.mkpath(u"."_s));
    // The scripted save dialog reports this filter as the one chosen. An empty value means the
    // first filter in the list.
    m_prompts->chosenFilter = filter;
    m_prompts->answers << (name.isEmpty() ? QString() : out.filePath(name));
    m_window->mnuFileExport->trigger();

    const auto &dialog = m_prompts->shown.at(0);
    QCOMPARE(dialog.kind, u"save"_s);
    QCOMPARE(dialog.title, u"エクスポート"_s);
    QVERIFY(dialog.filter.startsWith(u"glTFバイナリ(*.glb);;glTFファイル(*.gltf);;STLファイル(*.stl)"_s));
    QVERIFY(dialog.filter.endsWith(u";;すべてのファイル(*)"_s));
    QCOMPARE(dialog.suffix, QString()); // the suffix follows the chosen filter
    // Sorting by name puts the main file last in the OBJ case, so the start check reads the ".obj"
    // and not the ".mtl".
    QCOMPARE(out.entryList(QDir::Files, QDir::Name), written);
    if (!written.isEmpty())
        QVERIFY(readAllOf(out.filePath(written.last())).startsWith(starts));
    if (message.isEmpty()) {
        QCOMPARE(m_prompts->kinds(), QStringList{u"save"_s});
    } else {
        QCOMPARE(m_prompts->kinds(), (QStringList{u"save"_s, u"message"_s}));
        QVERIFY2(m_prompts->shown.at(1).text.startsWith(message), qPrintable(m_prompts->shown.at(1).text));
        if (textured)
            QVERIFY(m_prompts->shown.at(1).text.contains(u"missing.png"_s));
    }
    // The export must restore the cursor, leaving no override cursor set, whether it succeeded,
    // failed or was cancelled.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(!m_window->isModified() || textured);
}

void tst_Editor::fullDiskLosesNothing()
{
    // A disk that can be filled on demand. The scene and its VRML are first written while space is
    // left, so there is known good content to compare against after failed writes.
    FullDisk disk;
    REQUIRE_FULL_DISK(disk);
    const QString scene = disk.filePath(u"a.qln"_s);
    const QString vrml = disk.filePath(u"a.wrl"_s);
    m_prompts->answers << scene << vrml;
    m_window->mnuFileSaveas->trigger();
    m_window->mnuFileMakeVRML->trigger();
    const QByteArray savedScene = readAllOf(scene);
    const QByteArray savedVrml = readAllOf(vrml);
    QVERIFY(!savedScene.isEmpty() && !savedVrml.isEmpty());
    answerShape(ShapeKind::Sphere);
    m_prompts->answers << u"球"_s;
    m_window->cmdAdd->click();
    // With the disk full, saving must fail with the disk-full text. The file on disk must keep its
    // earlier bytes, and the scene must stay modified.
    QVERIFY(disk.fill());
    m_prompts->shown.clear();

    m_window->mnuFileSave->trigger();
    QCOMPARE(m_prompts->kinds(), QStringList{u"message"_s});
    QCOMPARE(m_prompts->shown.last().text,
             u"ファイル「%1」に保存できませんでした。\r\nディスクの空き容量が足りません。"_s.arg(scene));
    QVERIFY(m_window->isModified());
    QCOMPARE(readAllOf(scene), savedScene);

    // Closing with Yes tries the save again; it fails, so the window stays open with the work.
    m_prompts->answers << u"yes"_s;
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->sceneDocument().size(), size_t(2));

    m_prompts->answers << vrml;
    m_window->mnuFileMakeVRML->trigger();
    QCOMPARE(m_prompts->shown.last().text, u"ディスクの空き容量が足りません。"_s);
    QCOMPARE(readAllOf(vrml), savedVrml);
    // Only the two files remain on the disk, so the failed writes left no temporary files behind.
    QCOMPARE(disk.entries(), (QStringList{u"a.qln"_s, u"a.wrl"_s}));
}

void tst_Editor::afterEditRefreshesAVisiblePreview()
{
    // `AfterEdit` with -1 marks the scene modified. With the preview hidden it sends no preview
    // command.
    m_window->AfterEdit(-1);
    QCOMPARE(m_preview->commands, 0);
    QVERIFY(m_window->isModified());

    m_preview->visible = true;
    selectComponent(0);
    // With the preview visible, `AfterEdit` sends one command and makes the given property row
    // current again.
    m_window->AfterEdit(4);
    QCOMPARE(m_preview->commands, 1);
    QCOMPARE(m_window->lstProperty->currentRow(), 4);

    // Showing the preview from the menu sends one more command, with an empty path for an untitled
    // scene.
    m_window->mnuViewPreview->trigger();
    QCOMPARE(m_preview->commands, 2);
    QVERIFY(m_preview->lastPath.isEmpty());
}

void tst_Editor::shapeDialogKeys()
{
    // Each case closes a fresh shape dialog another way. Only Enter and the OK button leave
    // `Canceled` false.
    struct Case
    {
        const char *name;
        std::function<void(frmGeometrySelect &)> act;
        Flag canceled;
    };
    const QList<Case> cases{
        {"Enter", [](frmGeometrySelect &d) { QTest::keyClick(&d, Qt::Key_Return); }, kFalse},
        {"Esc", [](frmGeometrySelect &d) { QTest::keyClick(&d, Qt::Key_Escape); }, kTrue},
        {"close box", [](frmGeometrySelect &d) { d.close(); }, kTrue},
        {"Alt+B then OK",
         [](frmGeometrySelect &d) {
             // Alt+B goes to the box option through its mnemonic before OK is pressed.
             QTest::keyClick(&d, Qt::Key_B, Qt::AltModifier);
             d.cmdOK->click();
         },
         kFalse},
    };
    for (const Case &c : cases) {
        frmGeometrySelect dialog;
        QCOMPARE(dialog.windowTitle(), u"図形の選択"_s);
        // A new dialog starts as cancelled with the cone chosen, so closing it any way other than
        // OK reports a cancel.
        QCOMPARE(dialog.Canceled, kTrue);
        QCOMPARE(dialog.selectedKind(), ShapeKind::Cone);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        c.act(dialog);
        QVERIFY2(dialog.Canceled == c.canceled, c.name);
        QVERIFY2(!dialog.isVisible(), c.name);
    }
    frmGeometrySelect dialog;
    dialog.optBox->setChecked(true);
    QCOMPARE(dialog.selectedKind(), ShapeKind::Box);
    // The external-file option maps to `ShapeKind::External`.
    dialog.optInport->setChecked(true);
    QCOMPARE(dialog.selectedKind(), ShapeKind::External);
}

void tst_Editor::versionTexts_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("text");
    // Minor numbers are padded to two digits and revisions to four, and wider numbers are printed
    // in full: revision 12345 stays 12345.
    QTest::newRow("1.2.3") << 1 << 2 << 3 << u"Version 1.02.0003"_s;
    QTest::newRow("zero") << 0 << 0 << 0 << u"Version 0.00.0000"_s;
    QTest::newRow("0.12.27") << 0 << 12 << 27 << u"Version 0.12.0027"_s;
    QTest::newRow("10.5.12345") << 10 << 5 << 12345 << u"Version 10.05.12345"_s;
}

void tst_Editor::versionTexts()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(int, revision);
    QFETCH(QString, text);
    QCOMPARE(::versionText({major, minor, revision}), text);
}

void tst_Editor::aboutBox()
{
    // The about box is modal, so it is examined inside the dialog hook. There it is shown and
    // closed twice, by Return and then by Escape, and each key must hide it.
    m_dialogAnswers << [](QDialog &dialog) {
        auto &about = dynamic_cast<frmVerinfo &>(dialog);
        QCOMPARE(about.windowTitle(), u"バージョン情報"_s);
        QCOMPARE(about.Label1->text(), u"Plovera"_s);
        QCOMPARE(about.lblVer->text(), versionText(programVersion()));
        QVERIFY(!about.Image1->pixmap().isNull());
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            about.show();
            QVERIFY(QTest::qWaitForWindowExposed(&about));
            QTest::keyClick(&about, key);
            QVERIFY(!about.isVisible());
        }
    };
    m_window->mnuHelpVerinfo->trigger();
}

void tst_Editor::useScene(const Scene &scene)
{
    // The file is encoded with `Unencodable::Refuse`, so every scene passed in must be fully
    // encodable.
    writeAllTo(path(u"use.qln"_s), encodeScene(scene, Unencodable::Refuse, nullptr));
    // When the scene is modified, Open first asks whether to discard it, and "yes" answers that
    // before the file name.
    if (m_window->isModified())
        m_prompts->answers << u"yes"_s;
    m_prompts->answers << path(u"use.qln"_s);
    m_window->mnuFileOpen->trigger();
    // Forgets the open dialog so the test's own checks index the prompts from zero.
    m_prompts->shown.clear();
}

void tst_Editor::editingNeedsARowAndAComponent()
{
    selectComponent(0);
    // With no property row current, the double-click handler does nothing and the scene stays
    // unmodified.
    m_window->lstProperty_DblClick(); // no property row selected
    QVERIFY(!m_window->isModified());

    // Enter on a row edits it.
    m_window->lstProperty->setCurrentRow(0);
    m_prompts->answers << u"x"_s;
    m_window->lstProperty->setFocus();
    // Enter on the focused property list edits the current row, here the name, like a
    // double-click.
    QTest::keyClick(m_window->lstProperty, Qt::Key_Return);
    QCOMPARE(m_window->sceneDocument().front().Name, u"x"_s);

    // After a deletion no component is selected: nothing happens.
    answerShape(ShapeKind::Box);
    m_prompts->answers << u"b"_s;
    m_window->cmdAdd->click();
    m_prompts->answers << u"yes"_s;
    // Deleting clears the selection, so the double-click afterwards finds no component and shows
    // nothing.
    m_window->cmdDelete->click();
    m_prompts->shown.clear();
    m_window->lstProperty_DblClick();
    QVERIFY(m_prompts->shown.isEmpty());
}

void tst_Editor::nameRow()
{
    Scene scene = startupScene();
    scene.front().Name.clear();
    useScene(scene);
    // The empty answer cancels the name box. An empty name is offered as the list's placeholder
    // text.
    m_prompts->answers << u""_s;
    edit(0);
    const auto &box = m_prompts->shown.at(0);
    QCOMPARE(box.text, u"新しい名前を入力してください"_s);
    QCOMPARE(box.title, u"名前の入力"_s);
    QCOMPARE(box.defaultText, u"(名称未定義)"_s);
    // Cancel keeps the name but still counts as an edit.
    QVERIFY(m_window->sceneDocument().front().Name.isEmpty());
    // Even the cancelled name box marks the scene modified and keeps row 0 current.
    QVERIFY(m_window->isModified());
    QCOMPARE(m_window->lstProperty->currentRow(), 0);

    m_prompts->answers << u"箱A"_s;
    edit(0);
    // A new name updates both the component list and the property row.
    QCOMPARE(m_window->lstGeometry->item(0)->text(), u"箱A"_s);
    QCOMPARE(m_window->lstProperty->item(0)->text(), u"－名前\t\t| 箱A"_s);
}

Q_DECLARE_METATYPE(std::function<void(QDialog &)>)

void tst_Editor::dialogRows_data()
{
    // Each row gives a property row, whether its dialog is confirmed, and the text that row must
    // show afterwards.
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("rowText"); // the property row afterwards
    QTest::newRow("position") << 1 << true << u"－位置\t\t| 1.5 abc "_s;
    QTest::newRow("position cancelled") << 1 << false << u"－位置\t\t| 0 0 0"_s;
    QTest::newRow("rotation") << 2 << true << u"○回転\t\t| 0 1 0 1.57"_s;
    QTest::newRow("scale") << 3 << true << u"○倍率\t\t| 2 2 2"_s;
    QTest::newRow("colour 1") << 4 << true << u"×通常色\t| 0.2 0.4 0.6"_s;
    QTest::newRow("colour 3") << 6 << true << u"○発光色\t| 0.2 0.4 0.6"_s;
    QTest::newRow("colour cancelled") << 5 << false << u"×鏡面色\t| 1 1 1"_s;
    QTest::newRow("transparency") << 7 << true << u"○透明度\t| 0.25"_s;
    QTest::newRow("texture") << 8 << true << u"○テクスチャ\t| wood.jpg"_s;
    QTest::newRow("texture cancelled") << 8 << false << u"×テクスチャ\t| "_s;
    QTest::newRow("kind") << 9 << true << u"－形\t\t| 球"_s;
}

void tst_Editor::dialogRows()
{
    QFETCH(int, row);
    QFETCH(bool, ok);
    QFETCH(QString, rowText);
    const GeometryRecord before = m_window->sceneDocument().front();
    GeometryRecord expected = before;
    switch (row) {
    case 1:
        // The position dialog hides its on/off box, and confirming it turns the position on. A
        // cleared Z field gives an empty value, and the row shows that as a trailing space after
        // "abc".
        answer<frmXYZ>(
            [](frmXYZ &d) {
                QVERIFY(!d.chkEnabled->isVisibleTo(&d));
                QCOMPARE(d.windowTitle(), u"座標の入力 - 部品 1"_s);
                QCOMPARE(d.lblCapX->text(), u"X座標(&X)："_s);
                d.txtX->setText(u"1.5"_s);
                d.txtY->setText(u"abc"_s);
                d.txtZ->clear();
            },
            ok);
        expected.Position = {SettingValue(u"1.5"_s), SettingValue(u"abc"_s), SettingValue(u""_s), kTrue};
        break;
    case 2:
        // The rotation dialog is told which component it edits (0). Its angle field starts at "0",
        // and only Y and the angle are changed here.
        answer<frmXYZS>(
            [](frmXYZS &d) {
                QCOMPARE(d.SelectedObj, 0);
                QCOMPARE(d.windowTitle(), u"回転方向・倍率の入力 - 部品 1"_s);
                QCOMPARE(d.txtS->text(), u"0"_s);
                d.txtY->setText(u"1"_s);
                d.txtS->setText(u"1.57"_s);
                d.chkEnabled->setChecked(true);
            },
            ok);
        expected.Rotation = {SettingValue(u"0"_s), SettingValue(u"1"_s), SettingValue(u"0"_s), SettingValue(u"1.57"_s),
                             kTrue};
        break;
    case 3:
        answer<frmXYZ>(
            [](frmXYZ &d) {
                QVERIFY(d.chkEnabled->isVisibleTo(&d));
                QCOMPARE(d.windowTitle(), u"倍率の入力 - 部品 1"_s);
                QCOMPARE(d.lblCapZ->text(), u"Z方向(&Z)："_s);
                for (QLineEdit *box : {d.txtX, d.txtY, d.txtZ})
                    box->setText(u"2"_s);
                d.chkEnabled->setChecked(true);
            },
            ok);
        expected.Scale = {SettingValue(u"2"_s), SettingValue(u"2"_s), SettingValue(u"2"_s), kTrue};
        break;
    case 4:
    case 5:
    case 6:
        // The same colour dialog serves rows 4, 5 and 6, told which colour by `ColorType` 1 to 3.
        // Sliders run to 200 for white: 40, 80 and 120 give 0.2, 0.4 and 0.6.
        answer<frmMakeColor>(
            [row](frmMakeColor &d) {
                QCOMPARE(d.ColorType, row - 3);
                QCOMPARE(d.SelectedObj, 0);
                QCOMPARE(d.hscRed->value(), 200);
                QCOMPARE(d.swatchColor(), QColor(Qt::white));
                d.hscRed->setValue(40);
                d.hscGreen->setValue(80);
                d.hscBlue->setValue(120);
                d.chkEnabled->setChecked(row == 6);
            },
            ok);
        (row == 4   ? expected.Color1
         : row == 5 ? expected.Color2
                    : expected.Color3) = Vector3Setting{SettingValue(u"0.2"_s), SettingValue(u"0.4"_s),
                                                        SettingValue(u"0.6"_s), row == 6 ? kTrue : kFalse};
        break;
    case 7:
        answer<frmTransparency>(
            [](frmTransparency &d) {
                QCOMPARE(d.txtTransparency->text(), u"0"_s);
                QCOMPARE(d.hscTransparency->value(), 0);
                // The transparency slider uses the same 200 steps: 50 gives 0.25.
                d.hscTransparency->setValue(50);
                d.chkEnabled->setChecked(true);
            },
            ok);
        expected.Transparency = {SettingValue(u"0.25"_s), kTrue};
        break;
    case 8:
        answer<frmTexture>(
            [](frmTexture &d) {
                QCOMPARE(d.cboRepeatS->currentIndex(), 0);
                d.txtUrl->setText(u"wood.jpg"_s);
                d.cboRepeatS->setCurrentIndex(2);
                d.cboRepeatT->setCurrentIndex(1);
                d.chkEnabled->setChecked(true);
            },
            ok);
        // The texture stores on, URL and the two repeat choices by combo index.
        expected.Texture = {kTrue, u"wood.jpg"_s, 2, 1};
        break;
    case 9:
        answer<frmGeometrySelect>(
            [](frmGeometrySelect &d) {
                QVERIFY(d.optCone->isChecked());
                d.optSphere->setChecked(true);
            },
            ok);
        // Changing the shape to a sphere also resets its parameters to the sphere's default
        // radius.
        expected.ShapeKind = ShapeKind::Sphere;
        expected.ShapeParams = u"radius 1"_s;
        break;
    }
    edit(row);
    QVERIFY(m_window->sceneDocument().front() == (ok ? expected : before));
    // OK, and Cancel on rows 0 and 8, count as an edit and select the row again.
    const bool edited = ok || row == 8;
    QCOMPARE(m_window->isModified(), edited);
    QCOMPARE(m_window->lstProperty->item(row)->text(), rowText);
    if (edited)
        QCOMPARE(m_window->lstProperty->currentRow(), row);
}

void tst_Editor::boxSize_data()
{
    // Each row gives the parameter text of a box and the three sizes its dialog must offer. Only a
    // size line with exactly three parts is read, and numbers are rounded half to even.
    QTest::addColumn<QString>("params");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("rounded") << u"size 1.5 2 3"_s << QStringList{u"2"_s, u"2"_s, u"3"_s};
    QTest::newRow("halves to even") << u"size 2.5 0.5 1"_s << QStringList{u"2"_s, u"0"_s, u"1"_s};
    QTest::newRow("two parts") << u"size 1 2"_s << QStringList{u"1"_s, u"1"_s, u"1"_s};
    QTest::newRow("four parts") << u"size 1 2 3 4"_s << QStringList{u"1"_s, u"1"_s, u"1"_s};
    QTest::newRow("no size line") << u"radius 1"_s << QStringList{u"1"_s, u"1"_s, u"1"_s};
    // Parts that are not numbers are offered as they stand. The double space gives an empty middle
    // part, and 70000 is kept as typed.
    QTest::newRow("not numbers kept") << u"size a  70000"_s << QStringList{u"a"_s, u""_s, u"70000"_s};
    // "1,500" is read as 1.5 because the comma is the German decimal separator. It is not read as
    // a grouped 1500, so it rounds to 2.
    QTest::newRow("comma and three digits") << u"size 1,500 2 3"_s << QStringList{u"2"_s, u"2"_s, u"3"_s};
}

void tst_Editor::boxSize()
{
    QFETCH(QString, params);
    QFETCH(QStringList, shown);
    // A locale whose decimal separator is the comma, which also groups digits with ".".
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    // Puts the process-wide default locale back when the test ends, even after a failed check.
    const auto restore = qScopeGuard([&previous] { QLocale::setDefault(previous); });
    Scene scene = startupScene();
    scene.front().ShapeKind = ShapeKind::Box;
    // An extra parameter line after the size line does not survive the edit: the result holds only
    // the new size line.
    scene.front().ShapeParams = params + u"\r\nother 1"_s;
    useScene(scene);
    answer<frmXYZ>([shown](frmXYZ &d) {
        QCOMPARE((QStringList{d.txtX->text(), d.txtY->text(), d.txtZ->text()}), shown);
        QCOMPARE(d.windowTitle(), u"箱の大きさ - 部品 1"_s);
        QCOMPARE(d.lblCapX->text(), u"X(&X)"_s);
        QVERIFY(!d.chkEnabled->isVisibleTo(&d));
        d.txtZ->setText(u"6"_s);
    });
    // Row 10 is the size row of a box.
    edit(10);
    QCOMPARE(m_window->sceneDocument().front().ShapeParams, u"size %1 %2 6"_s.arg(shown.at(0), shown.at(1)));
}

void tst_Editor::inputBoxRows()
{
    // Each case sets a shape, opens one of its sub-rows, and gives the input box title, the value
    // offered and the parameters after answering "7". An empty title means no box appears.
    struct Case
    {
        int kind;
        QString params;
        int row;
        QString title; // empty: no box is shown
        QString offered;
        QString result; // ShapeParams after answering "7"
    };
    // A sphere without a radius line gets one added on a new line. A cone's row 10 edits its
    // bottom radius, and an external file's row 10 replaces the whole text with the address.
    const QList<Case> cases{
        {ShapeKind::Sphere, u"radius 3"_s, 10, u"半径の入力 - 部品 1"_s, u"3"_s, u"radius 7"_s},
        {ShapeKind::Sphere, u"x 1"_s, 10, u"半径の入力 - 部品 1"_s, u"1"_s, u"x 1\r\nradius 7"_s},
        {ShapeKind::Cone, u"bottomRadius 1\r\nheight 2"_s, 10, u"半径の入力 - 部品 1"_s, u"1"_s,
         u"bottomRadius 7\r\nheight 2"_s},
        {ShapeKind::Cylinder, u"radius 1\r\nheight 2"_s, 11, u"高さの入力 - 部品 1"_s, u"2"_s,
         u"radius 1\r\nheight 7"_s},
        {ShapeKind::External, u"a.wrl"_s, 10, u"アドレスの入力 - 部品 1"_s, u"a.wrl"_s, u"7"_s},
        {ShapeKind::Sphere, u"radius 3"_s, 11, QString(), QString(), u"radius 3"_s},
    };
    for (const Case &c : cases) {
        Scene scene = startupScene();
        scene.front().ShapeKind = std::int16_t(c.kind);
        scene.front().ShapeParams = c.params;
        useScene(scene);
        if (!c.title.isEmpty())
            m_prompts->answers << u"7"_s;
        edit(c.row);
        if (c.title.isEmpty()) {
            // A sphere has no row 11, so editing it shows nothing and changes nothing.
            QVERIFY(m_prompts->shown.isEmpty());
        } else {
            QCOMPARE(m_prompts->shown.at(0).title, c.title);
            QCOMPARE(m_prompts->shown.at(0).defaultText, c.offered);
            QVERIFY(m_prompts->shown.at(0).text.endsWith(u"\r\n(空白はキャンセルになります)"_s));
        }
        QCOMPARE(m_window->sceneDocument().front().ShapeParams, c.result);
        // An empty answer changes nothing.
        if (!c.title.isEmpty()) {
            m_prompts->answers << u""_s;
            edit(c.row);
            QCOMPARE(m_window->sceneDocument().front().ShapeParams, c.result);
        }
    }
}

void tst_Editor::livePreviewLeavesTheSceneAlone()
{
    // With the preview visible, the colour dialog starts in real-time mode and sends each slider
    // change to the preview. The preview gets the component index, the trial record and the
    // unchanged scene, and Cancel leaves the document unmodified.
    m_preview->visible = true;
    answer<frmMakeColor>(
        [](frmMakeColor &d) {
            QVERIFY(d.chkRealTimePreview->isChecked());
            d.hscBlue->setValue(0);
        },
        false);
    edit(4);
    QVERIFY(!m_preview->live.isEmpty());
    const auto &last = m_preview->live.last();
    QCOMPARE(last.index, 0);
    QCOMPARE(last.record.Color1.Z, SettingValue(u"0"_s));
    QVERIFY(last.scene == startupScene());
    QVERIFY(m_window->sceneDocument() == startupScene());
    QVERIFY(!m_window->isModified());

    m_preview->live.clear();
    // Moving the rotation X slider to 100 sends one live preview with X "1". With the default OK
    // the value reaches the document too.
    answer<frmXYZS>([](frmXYZS &d) { d.hscX->setValue(100); });
    edit(2);
    QCOMPARE(m_preview->live.size(), 1);
    QCOMPARE(m_preview->live.at(0).record.Rotation.X, SettingValue(u"1"_s));
    QCOMPARE(m_window->sceneDocument().front().Rotation.X, SettingValue(u"1"_s)); // confirmed
}

void tst_Editor::previewAfterALiveDialog_data()
{
    // Each row gives a dialog row, whether the preview is visible, whether a slider is moved, how
    // the dialog is closed, and how many preview commands must follow from the scene.
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("visible"); // the preview window, when the dialog opens
    QTest::addColumn<bool>("moveSlider");
    QTest::addColumn<QString>("close"); // "ok", "cancel" or "close box"
    QTest::addColumn<int>("refreshes"); // preview commands from the scene afterwards
    QTest::newRow("rotation previewed, Cancel") << 2 << true << true << u"cancel"_s << 1;
    QTest::newRow("rotation previewed, close box") << 2 << true << true << u"close box"_s << 1;
    QTest::newRow("rotation not previewed, Cancel") << 2 << true << false << u"cancel"_s << 0;
    QTest::newRow("rotation previewed, OK") << 2 << true << true << u"ok"_s << 1;
    QTest::newRow("colour previewed, Cancel") << 4 << true << false << u"cancel"_s << 1;
    QTest::newRow("colour, no preview window") << 4 << false << true << u"cancel"_s << 0;
}

void tst_Editor::previewAfterALiveDialog()
{
    // A Cancel puts back the scene in a preview that showed the dialog's values.
    QFETCH(int, row);
    QFETCH(bool, visible);
    QFETCH(bool, moveSlider);
    QFETCH(QString, close);
    QFETCH(int, refreshes);
    m_preview->visible = visible;
    // The dialog is handled through the base type: the rotation dialog moves X, the colour dialog
    // moves red, and the dialog is then closed by the close box or by a button found by object
    // name.
    m_dialogAnswers << [moveSlider, close](QDialog &dialog) {
        if (moveSlider) {
            if (auto *rotation = qobject_cast<frmXYZS *>(&dialog))
                rotation->hscX->setValue(100);
            else
                qobject_cast<frmMakeColor *>(&dialog)->hscRed->setValue(0);
        }
        if (close == u"close box"_s)
            dialog.close();
        else
            dialog.findChild<QPushButton *>(close == u"ok"_s ? u"cmdOK"_s : u"cmdCancel"_s)->click();
    };
    edit(row);
    QCOMPARE(m_preview->liveDialogs, 1); // a failure already reported is reported again
    QCOMPARE(m_preview->commands, refreshes);
    // Only OK marks the scene modified. Cancel and the close box leave the document equal to the
    // startup scene.
    QCOMPARE(m_window->isModified(), close == u"ok"_s);
    if (close != u"ok"_s)
        QVERIFY(m_window->sceneDocument() == startupScene());
}

void tst_Editor::clickOnTheSelectedComponentShowsItsProperties()
{
    selectComponent(0);
    m_window->lstProperty->setCurrentRow(3);
    // Clicks the already-selected component at the centre of its row, which must rebuild the
    // property list even though the selection stays the same.
    const QRect row = m_window->lstGeometry->visualItemRect(m_window->lstGeometry->item(0));
    QTest::mouseClick(m_window->lstGeometry->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(m_window->selectedComponent(), 0);
    QCOMPARE(rowsOf(m_window->lstProperty), startupConeRows());
    QCOMPARE(m_window->lstProperty->currentRow(), -1); // the list was built anew
}

void tst_Editor::propertyEditorSaysWhatItDid_data()
{
    // Each row gives a property row and a shape kind, the input box answer (a null string when no
    // box should appear), and the flags the editor must return plus whether the record changed.
    // Every dialog is rejected by the hook.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("answer"); // to an input box ("" cancels); every dialog is cancelled
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("nameChanged");
    QTest::addColumn<bool>("changed"); // the record differs afterwards
    QTest::newRow("name") << 0 << 2 << u"x"_s << true << true << true;
    QTest::newRow("name cancelled") << 0 << 2 << u""_s << true << false << false;
    QTest::newRow("texture cancelled") << 8 << 2 << QString() << true << false << false;
    // Cancelling the shape dialog does not count as an edit, although Cancel on the texture row
    // does.
    QTest::newRow("kind cancelled") << 9 << 2 << QString() << false << false << false;
    QTest::newRow("radius") << 10 << 0 << u"7"_s << true << false << true;
    QTest::newRow("radius cancelled") << 10 << 0 << u""_s << false << false << false;
    QTest::newRow("height of a sphere") << 11 << 0 << QString() << false << false << false;
    QTest::newRow("past the last row") << 12 << 2 << QString() << false << false << false;
}

void tst_Editor::propertyEditorSaysWhatItDid()
{
    QFETCH(int, row);
    QFETCH(int, kind);
    QFETCH(QString, answer);
    QFETCH(bool, edited);
    QFETCH(bool, nameChanged);
    QFETCH(bool, changed);
    // Tests `PropertyEditor` on its own, without a window: a local prompt script, a hook that
    // counts and rejects every dialog, and callbacks that do nothing and return false.
    ScriptedPrompts prompts;
    if (!answer.isNull())
        prompts.answers << answer;
    int dialogs = 0;
    PropertyEditor editor(
        nullptr, prompts,
        [&dialogs](QDialog &dialog) {
            ++dialogs;
            dialog.reject();
        },
        {{[] { return false; }, [](int, const std::function<void(GeometryRecord &)> &) {}}, [] {}, [] {}});
    GeometryRecord record = startupScene().front();
    record.ShapeKind = std::int16_t(kind);
    const GeometryRecord before = record;

    // `edit` changes the record in place and reports whether it counts as an edit, which row to
    // select again, and whether the name changed.
    const PropertyEdit done = editor.edit(record, PropertyRow(row), 0);

    QCOMPARE(done.edited, edited);
    if (edited)
        QCOMPARE(done.row, row);
    QCOMPARE(done.nameChanged, nameChanged);
    QCOMPARE(record != before, changed);
    // Rows below 11 show exactly one prompt or dialog. A sphere's row 11 and row 12, past the end
    // of the list, show none.
    QCOMPARE(prompts.shown.size() + dialogs, row < 11 ? 1 : 0);
    QVERIFY(prompts.unexpected.isEmpty());
}

QTEST_MAIN(tst_Editor)
#include "tst_editor.moc"
