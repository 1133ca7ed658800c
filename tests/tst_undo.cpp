/*
 * Drives a real frmMain through its Edit, File and Geometry actions, list clicks, key sequences
 * and preview picks. It then checks the scene, selection, modified flag, title, Undo and Redo
 * captions, shown prompts and enabled Edit items. ScriptedPrompts answers prompts from a queue
 * filled before the step that shows them and records every prompt shown; RecordingPreview records
 * selections and refresh commands and carries the window's pick callback. init builds a new window
 * for each test, and cleanup checks that no unscripted prompt appeared. The last test runs
 * RemoveComponentsCommand and MoveComponentsCommand directly against a Target with no window.
 */
#include "dialogs/frmgeometryselect.h"
#include "editor/componentclipboard.h"
#include "editor/frmmain.h"
#include "editor/propertyrows.h"
#include "editor/scenecommands.h"
#include "files/jsonscene.h"
#include "files/scenefile.h"
#include "scriptedprompts.h"
#include "testutil.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The records a scene is written with in the tables: A a cone, B a box, C a component of kind -1 (as a
// file may hold one); X' is X with colour slot 1 made red; N is a component added as a cone named N;
// P the sphere of kPastedText; S the start-up cone.
GeometryRecord token(const QString &name)
{
    // The name before the quote is built first and then only Color1 is replaced, with 1, 0, 0 and
    // enabled.
    if (name.endsWith(u'\'')) {
        GeometryRecord r = token(name.chopped(1));
        r.Color1 = {SettingValue(u"1"_s), SettingValue(u"0"_s), SettingValue(u"0"_s), kTrue};
        return r;
    }
    if (name == u"S")
        return startupScene().front();
    if (name == u"B")
        return namedComponent(name, ShapeKind::Box);
    if (name == u"C")
        return namedComponent(name, ShapeKind::Undefined);
    if (name == u"P")
        return namedComponent(name, ShapeKind::Sphere);
    // Any other token, such as A or N, becomes a cone named by the token itself.
    return namedComponent(name, ShapeKind::Cone);
}

// Tokens are split on single spaces with empty parts skipped. "A B C" gives three records in that
// order, and "" gives an empty scene.
Scene sceneOf(const QString &tokens)
{
    Scene scene;
    for (const QString &name : tokens.split(u' ', Qt::SkipEmptyParts))
        scene.push_back(token(name));
    return scene;
}

// "0,2@2": the selected rows and the current one; "" when nothing is selected.
QString selectionText(const ComponentSelection &s)
{
    if (s.isEmpty())
        return QString();
    QStringList rows;
    for (int row : s.rows())
        rows << QString::number(row);
    return rows.join(u',') + u'@' + QString::number(s.current());
}

// The JSON text of a scene holding only the sphere P; the "paste plain text" row puts it on the
// clipboard as plain text.
const QByteArray kPastedText = jsonSceneText(Scene{namedComponent(u"P"_s, ShapeKind::Sphere)});

} // namespace

// m_window is declared last, so on destruction it goes before the prompts and preview it refers
// to; cleanup resets it earlier anyway.
class tst_Undo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void editMenuAsDesigned();
    void commandSequences_data();
    void commandSequences();
    void everyPropertyEditIsOneStep_data();
    void everyPropertyEditIsOneStep();
    void undoAndRedoRefreshAVisiblePreview();
    void capHoldsForPasteAndDuplicate();
    void clipboardRoundTripBetweenWindows();
    void aPasteOfTooMuchIsRefused_data();
    void aPasteOfTooMuchIsRefused();
    void commandsMoveOnlyWhatTheyChange_data();
    void commandsMoveOnlyWhatTheyChange();

private:
    void open(const Scene &scene);
    void run(const QString &step);
    void clickRow(int row, Qt::KeyboardModifiers modifiers);
    QString enabledEditItems() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<RecordingPreview> m_preview;
    std::unique_ptr<frmMain> m_window;
};

void tst_Undo::init()
{
    // The clipboard is cleared first so that whether Paste is enabled never depends on an earlier
    // test.
    QGuiApplication::clipboard()->clear();
    m_dir = std::make_unique<QTemporaryDir>();
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_preview = std::make_unique<RecordingPreview>();
    m_window = std::make_unique<frmMain>(*m_prompts, *m_preview);
    // Every dialog is answered with OK: the shape dialog with a cone, the others with "1" and "0"s.
    m_window->setDialogHook([](QDialog &dialog) {
        if (auto *select = qobject_cast<frmGeometrySelect *>(&dialog))
            select->selectKind(ShapeKind::Cone);
        const QList<QLineEdit *> boxes = dialog.findChildren<QLineEdit *>();
        for (int i = 0; i < boxes.size(); ++i)
            boxes.at(i)->setText(i == 0 ? u"1"_s : u"0"_s);
        // The OK button is found by object name, so every dialog the window opens during these
        // tests needs a cmdOK button.
        dialog.findChild<QPushButton *>(u"cmdOK"_s)->click();
    });
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Shortcuts reach the active window only; Xvfb has no window manager to activate it.
    QApplication::setActiveWindow(m_window.get());
    QVERIFY(m_window->isActiveWindow());
}

// Any prompt ScriptedPrompts recorded as unexpected fails the test here. After the window is
// destroyed no top-level widget may remain, so no dialog may outlive it.
void tst_Undo::cleanup()
{
    QCOMPARE(m_prompts->unexpected, QStringList());
    m_window.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// Writes scene to s.qln and opens it through File > Open. Answers are queued in the order the
// prompts appear: a "yes" to the discard question only when the window holds unsaved changes, then
// the file name. The size check confirms the open took effect.
void tst_Undo::open(const Scene &scene)
{
    const QString file = m_dir->filePath(u"s.qln"_s);
    QVERIFY(SaveSceneFile(file, scene).ok());
    if (m_window->isModified())
        m_prompts->answers << u"yes"_s;
    m_prompts->answers << file;
    m_window->mnuFileOpen_Click();
    QCOMPARE(m_window->sceneDocument().size(), scene.size());
}

// Focus goes to the list first so that later key sequences reach it. The click lands at the centre
// of the row's rectangle with the given modifiers.
void tst_Undo::clickRow(int row, Qt::KeyboardModifiers modifiers)
{
    QListWidget *list = m_window->lstGeometry;
    list->setFocus();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(list->item(row)).center());
}

// One step of a sequence: "click 1", "ctrl 2", "shift 2", "key Alt+Up", "red" (colour slot 1 of the
// current component made red), "add", "del yes", "text …" (plain text on the clipboard), "save",
// "saveas b.qln", "new", "open", "pick 1" or "ctrlpick 1" (a click or Ctrl+click on a component's
// shape in the preview), or an Edit item: "undo", "redo", "cut", "copy", "paste", "dup",
// "up", "down", "all".
void tst_Undo::run(const QString &step)
{
    // verb is the first word and arg is everything after the first space, so "text not a scene"
    // keeps all its words.
    const QString verb = step.section(u' ', 0, 0);
    const QString arg = step.section(u' ', 1);
    frmMain &w = *m_window;
    // Steps with no special handling below are looked up here by verb and triggered.
    const QHash<QString, QAction *> items{
        {u"undo"_s, w.mnuEditUndo},     {u"redo"_s, w.mnuEditRedo},     {u"cut"_s, w.mnuEditCut},
        {u"copy"_s, w.mnuEditCopy},     {u"paste"_s, w.mnuEditPaste},   {u"dup"_s, w.mnuEditDuplicate},
        {u"up"_s, w.mnuEditMoveUp},     {u"down"_s, w.mnuEditMoveDown}, {u"all"_s, w.mnuEditSelectAll},
        {u"add"_s, w.mnuGeometryAdd},   {u"del"_s, w.mnuGeometryDel},   {u"save"_s, w.mnuFileSave},
        {u"saveas"_s, w.mnuFileSaveas}, {u"new"_s, w.mnuFileNew},
    };
    if (verb == u"click" || verb == u"ctrl" || verb == u"shift") {
        clickRow(arg.toInt(), verb == u"ctrl"    ? Qt::ControlModifier
                              : verb == u"shift" ? Qt::ShiftModifier
                                                 : Qt::NoModifier);
    } else if (verb == u"pick" || verb == u"ctrlpick") {
        // A pick step needs the pick callback the window installs on the preview.
        QVERIFY(m_preview->pick);
        m_preview->pick(arg.toInt(), verb == u"ctrlpick");
    } else if (verb == u"key") {
        // Delete asks for confirmation, so a yes is queued before the key is sent.
        if (arg == u"Del")
            m_prompts->answers << u"yes"_s;
        w.lstGeometry->setFocus();
        QTest::keySequence(w.lstGeometry, QKeySequence(arg));
    } else if (verb == u"red") {
        // Property row 4 is colour slot 1. The dialog hook fills its boxes with 1, 0, 0 and clicks
        // OK, which makes the colour red.
        w.lstProperty->setCurrentRow(4);
        w.lstProperty_DblClick();
    } else if (verb == u"text") {
        QGuiApplication::clipboard()->setText(arg);
    } else if (verb == u"open") {
        open(sceneOf(u"A B C"_s));
    } else {
        // add is answered with the name N. del takes its argument as the answer, yes by default.
        // new needs an answer only when there are unsaved changes. saveas gets a path in the
        // temporary folder.
        if (verb == u"add")
            m_prompts->answers << u"N"_s;
        else if (verb == u"del" || (verb == u"new" && w.isModified()))
            m_prompts->answers << (arg.isEmpty() ? u"yes"_s : arg);
        else if (verb == u"saveas")
            m_prompts->answers << m_dir->filePath(arg);
        // An unknown verb fails the test and names the step.
        QVERIFY2(items.contains(verb), qPrintable(step));
        // The menu's handler runs also when the item is disabled: it must refuse by itself.
        QMetaObject::invokeMethod(items.value(verb), "triggered");
    }
}

// The mnemonics of the Edit items that are enabled.
QString tst_Undo::enabledEditItems() const
{
    QString letters;
    // Action 1 of the menu bar is Edit. Each enabled item gives the character after its &, so
    // 元に戻す(&U) gives U.
    const QList<QAction *> items = m_window->menuBar()->actions().at(1)->menu()->actions();
    for (const QAction *item : items)
        if (!item->isSeparator() && item->isEnabled())
            letters += item->text().at(item->text().indexOf(u'&') + 1);
    return letters;
}

void tst_Undo::editMenuAsDesigned()
{
    QStringList titles;
    for (const QAction *menu : m_window->menuBar()->actions())
        titles << menu->text();
    // Menu titles and Edit items must match exactly and in order, with separators as "-" and each
    // item's first shortcut.
    QCOMPARE(titles, (QStringList{u"ファイル(&F)"_s, u"編集(&E)"_s, u"表示(&V)"_s, u"部品(&G)"_s, u"ヘルプ(&H)"_s}));
    QStringList items;
    for (const QAction *item : m_window->menuBar()->actions().at(1)->menu()->actions())
        items << (item->isSeparator() ? u"-"_s : item->text() + u' ' + item->shortcut().toString());
    QCOMPARE(items,
             (QStringList{u"元に戻す(&U) Ctrl+Z"_s, u"やり直し(&R) Ctrl+Y"_s, u"-"_s, u"切り取り(&T) Ctrl+X"_s,
                          u"コピー(&C) Ctrl+C"_s, u"貼り付け(&P) Ctrl+V"_s, u"複製(&D) Ctrl+D"_s, u"-"_s,
                          u"上へ移動(&K) Alt+Up"_s, u"下へ移動(&J) Alt+Down"_s, u"-"_s, u"すべて選択(&A) Ctrl+A"_s}));
    // Redo has a second shortcut besides Ctrl+Y.
    QCOMPARE(m_window->mnuEditRedo->shortcuts().value(1), QKeySequence(u"Ctrl+Shift+Z"_s));
    // Nothing selected, nothing on the clipboard, nothing to undo: only すべて選択 can act.
    QCOMPARE(enabledEditItems(), u"A"_s);
}

void tst_Undo::commandSequences_data()
{
    // The enabled column uses the mnemonics U undo, R redo, T cut, C copy, P paste, D duplicate, K
    // up, J down and A select all. In "colour edit" row 0 is current, so K is missing because it
    // cannot move up, and P is missing because the clipboard is empty.
    QTest::addColumn<QString>("steps"); // separated by "; ", on the saved scene "A B C" of file s.qln
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("file"); // the title's file name
    QTest::addColumn<QString>("undo"); // the step the Undo item names
    QTest::addColumn<QString>("redo");
    QTest::addColumn<QStringList>("shown"); // prompts shown by the steps, each as kind: beginning of the text | details
    QTest::addColumn<QString>("enabled");   // mnemonics of the Edit items that can act

    const QString q1 = u"question: 削除しますか？"_s;
    const QString a = u"「A」の通常色"_s;
    const QStringList none;
    // Returns the new row by reference so each table line can chain its values with <<.
    const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
    // clang-format off
    row("colour edit")           << u"click 0; red"_s << u"A' B C"_s << u"0@0"_s << true << u"s.qln"_s << a << u""_s << none << u"UTCDJA"_s;
    // Undoing back to the state that was saved clears the modified flag, and redo leaves that
    // state again.
    row("undo to the saved state") << u"click 0; red; undo"_s << u"A B C"_s << u"0@0"_s << false << u"s.qln"_s << u""_s << a << none << u"RTCDJA"_s;
    row("redo leaves it again")  << u"click 0; red; undo; redo"_s << u"A' B C"_s << u"0@0"_s << true << u"s.qln"_s << a << u""_s << none << u"UTCDJA"_s;
    // Here the save came after the edit, so undoing moves away from the saved state and the scene
    // is modified; redo returns to it.
    row("undo past a save")      << u"click 0; red; save; undo"_s << u"A B C"_s << u"0@0"_s << true << u"s.qln"_s << u""_s << a << none << u"RTCDJA"_s;
    row("redo to the save")      << u"click 0; red; save; undo; redo"_s << u"A' B C"_s << u"0@0"_s << false << u"s.qln"_s << a << u""_s << none << u"UTCDJA"_s;
    // Save As shows its path prompt and retitles the window to b.qln, and that file becomes the
    // saved state.
    row("undo after Save As")    << u"click 1; red; saveas b.qln; undo"_s << u"A B C"_s << u"1@1"_s << true << u"b.qln"_s << u""_s << u"「B」の通常色"_s << QStringList{u"save: "_s} << u"RTCDKJA"_s;
    row("redo to the Save As")   << u"click 1; red; saveas b.qln; undo; redo"_s << u"A B' C"_s << u"1@1"_s << false << u"b.qln"_s << u"「B」の通常色"_s << u""_s << QStringList{u"save: "_s} << u"UTCDKJA"_s;
    // The saved state A' B C can no longer be reached once the new edit drops the redo step, so
    // the window stays modified.
    row("saved state unreachable") << u"click 0; red; save; undo; click 1; red; undo"_s << u"A B C"_s << u"1@1"_s << true << u"s.qln"_s << u""_s << u"「B」の通常色"_s << none << u"RTCDKJA"_s;
    row("a new step drops redo") << u"click 0; red; undo; click 2; red"_s << u"A B C'"_s << u"2@2"_s << true << u"s.qln"_s << u"「C」の通常色"_s << u""_s << none << u"UTCDKA"_s;
    // Add appends N at the end and keeps the selection on B (1@1).
    row("add keeps the selection") << u"click 1; add"_s << u"A B C N"_s << u"1@1"_s << true << u"s.qln"_s << u"「N」の追加"_s << u""_s << QStringList{u"input: 部品の名前"_s} << u"UTCDKJA"_s;
    row("add undone")            << u"add; undo"_s << u"A B C"_s << u""_s << false << u"s.qln"_s << u""_s << u"「N」の追加"_s << QStringList{u"input: 部品の名前"_s} << u"RA"_s;
    // Deleting empties the selection, so only Undo and Select All can act.
    row("delete one")            << u"click 1; del"_s << u"A C"_s << u""_s << true << u"s.qln"_s << u"「B」の削除"_s << u""_s << QStringList{q1} << u"UA"_s;
    // Answering no changes nothing and records no step.
    row("delete answered no")    << u"click 1; del no"_s << u"A B C"_s << u"1@1"_s << false << u"s.qln"_s << u""_s << u""_s << QStringList{q1} << u"TCDKJA"_s;
    row("delete several")        << u"click 0; ctrl 2; del"_s << u"B"_s << u""_s << true << u"s.qln"_s << u"2 個の部品の削除"_s << u""_s << QStringList{u"question: 選択した 2 個の部品を削除しますか？"_s} << u"UA"_s;
    // Undoing a deletion restores both rows selected, with the current row as it was (0,2@2).
    row("delete several undone") << u"click 0; ctrl 2; del; undo"_s << u"A B C"_s << u"0,2@2"_s << false << u"s.qln"_s << u""_s << u"2 個の部品の削除"_s << QStringList{u"question: 選択した"_s} << u"RTCDA"_s;
    // Deleting or cutting every component is refused without a prompt or a step; with all rows
    // selected only Copy and Duplicate are enabled.
    row("every component stays") << u"all; del; cut"_s << u"A B C"_s << u"0,1,2@0"_s << false << u"s.qln"_s << u""_s << u""_s << none << u"CD"_s;
    row("Delete key")            << u"click 2; key Del"_s << u"A B"_s << u""_s << true << u"s.qln"_s << u"「C」の削除"_s << u""_s << QStringList{q1} << u"UA"_s;
    // Cutting row 0 leaves B C. With C current the paste goes after it, giving B C A with the
    // pasted row selected (2@2).
    row("cut, paste elsewhere")  << u"click 0; key Ctrl+X; click 1; paste"_s << u"B C A"_s << u"2@2"_s << true << u"s.qln"_s << u"「A」の貼り付け"_s << u""_s << none << u"UTCPDKA"_s;
    row("cut undone")            << u"click 0; cut; undo"_s << u"A B C"_s << u"0@0"_s << false << u"s.qln"_s << u""_s << u"「A」の切り取り"_s << none << u"RTCPDJA"_s;
    // Rows A and B are copied and pasted after C. The copies become the selection with the first
    // copy current (3,4@3).
    row("paste after current")   << u"click 0; shift 1; key Ctrl+C; click 2; paste"_s << u"A B C A B"_s << u"3,4@3"_s << true << u"s.qln"_s << u"2 個の部品の貼り付け"_s << u""_s << none << u"UTCPDKA"_s;
    // Ctrl-clicking the only selected row leaves no current row, so the paste goes to the end.
    row("paste with none current") << u"click 1; copy; ctrl 1; paste"_s << u"A B C B"_s << u"3@3"_s << true << u"s.qln"_s << u"「B」の貼り付け"_s << u""_s << none << u"UTCPDKA"_s;
    // Plain text holding a JSON scene pastes like copied components, after the current row.
    row("paste plain text")      << u"text "_s + QString::fromUtf8(kPastedText) + u"; click 0; key Ctrl+V"_s << u"A P B C"_s << u"1@1"_s << true << u"s.qln"_s << u"「P」の貼り付け"_s << u""_s << none << u"UTCPDKJA"_s;
    // Text that is not a scene shows a message with the parse detail and changes nothing.
    row("paste of bad text")     << u"text not a scene; click 0; paste"_s << u"A B C"_s << u"0@0"_s << false << u"s.qln"_s << u""_s << u""_s << QStringList{u"message: クリップボードの内容は部品として貼り付けられません。 | malformed JSON at byte"_s} << u"TCPDJA"_s;
    row("paste of an empty scene") << u"text {\"components\": []}; paste"_s << u"A B C"_s << u""_s << false << u"s.qln"_s << u""_s << u""_s << QStringList{u"message: クリップボードの内容は部品として貼り付けられません。 | components: the scene holds no components"_s} << u"PA"_s;
    row("duplicate")             << u"click 1; key Ctrl+D"_s << u"A B B C"_s << u"2@2"_s << true << u"s.qln"_s << u"「B」の複製"_s << u""_s << none << u"UTCDKJA"_s;
    // Rows 0 and 2 are selected with 0 current. The copies go as one block right after the current
    // row, in scene order, giving A A C B C and selecting the copies (1,2@1).
    row("duplicate several")     << u"click 2; ctrl 0; dup"_s << u"A A C B C"_s << u"1,2@1"_s << true << u"s.qln"_s << u"2 個の部品の複製"_s << u""_s << none << u"UTCDKJA"_s;
    row("move up")               << u"click 2; up"_s << u"A C B"_s << u"1@1"_s << true << u"s.qln"_s << u"「C」を上へ移動"_s << u""_s << none << u"UTCDKJA"_s;
    // Rows 0 and 1 move down together past C, giving C A B, and the selection follows them.
    row("Alt+Down moves several") << u"click 0; shift 1; key Alt+Down"_s << u"C A B"_s << u"1,2@2"_s << true << u"s.qln"_s << u"2 個の部品を下へ移動"_s << u""_s << none << u"UTCDKA"_s;
    row("move undone")           << u"click 2; key Alt+Up; key Ctrl+Z"_s << u"A B C"_s << u"2@2"_s << false << u"s.qln"_s << u""_s << u"「C」を上へ移動"_s << none << u"RTCDKA"_s;
    // Moving the top row up changes nothing and records no step.
    row("move past the top")     << u"click 0; up"_s << u"A B C"_s << u"0@0"_s << false << u"s.qln"_s << u""_s << u""_s << none << u"TCDJA"_s;
    row("Ctrl+Shift+Z and Ctrl+Y") << u"click 0; red; click 1; red; undo; undo; key Ctrl+Shift+Z; key Ctrl+Y"_s << u"A' B' C"_s << u"1@1"_s << true << u"s.qln"_s << u"「B」の通常色"_s << u""_s << none << u"UTCDKJA"_s;
    // Selection changes alone, by arrow, pick or Ctrl+pick, make no step and leave the scene
    // unmodified.
    row("arrow selects")         << u"click 0; key Down"_s << u"A B C"_s << u"1@1"_s << false << u"s.qln"_s << u""_s << u""_s << none << u"TCDKJA"_s;
    row("Shift+arrow extends")   << u"click 0; key Shift+Down"_s << u"A B C"_s << u"0,1@1"_s << false << u"s.qln"_s << u""_s << u""_s << none << u"TCDJA"_s;
    row("pick in the preview")   << u"click 0; pick 2"_s << u"A B C"_s << u"2@2"_s << false << u"s.qln"_s << u""_s << u""_s << none << u"TCDKA"_s;
    row("Ctrl+pick extends")     << u"click 0; ctrlpick 1"_s << u"A B C"_s << u"0,1@1"_s << false << u"s.qln"_s << u""_s << u""_s << none << u"TCDJA"_s;
    row("Ctrl+pick takes out")   << u"click 0; shift 2; ctrlpick 1"_s << u"A B C"_s << u"0,2@0"_s << false << u"s.qln"_s << u""_s << u""_s << none << u"TCDA"_s;
    // Picks address rows by their order after the move.
    row("pick after a move")     << u"click 2; up; pick 0; ctrlpick 1"_s << u"A C B"_s << u"0,1@1"_s << true << u"s.qln"_s << u"「C」を上へ移動"_s << u""_s << none << u"UTCDJA"_s;
    row("Ctrl+A")                << u"key Ctrl+A"_s << u"A B C"_s << u"0,1,2@0"_s << false << u"s.qln"_s << u""_s << u""_s << none << u"CD"_s;
    // New asks about the unsaved change, then shows the untitled startup scene with an empty
    // history.
    row("New clears the history") << u"click 0; red; new"_s << u"S"_s << u""_s << false << u"(無題)"_s << u""_s << u""_s << QStringList{u"question: 現在作成中"_s} << u"A"_s;
    // After the undo the scene is unmodified, so Open shows only its file prompt, and the history
    // is emptied.
    row("Open clears the history") << u"click 0; red; undo; open"_s << u"A B C"_s << u""_s << false << u"s.qln"_s << u""_s << u""_s << QStringList{u"open: "_s} << u"A"_s;
    // clang-format on
}

void tst_Undo::commandSequences()
{
    QFETCH(QString, steps);
    QFETCH(QString, scene);
    QFETCH(QString, selection);
    QFETCH(bool, modified);
    QFETCH(QString, file);
    QFETCH(QString, undo);
    QFETCH(QString, redo);
    QFETCH(QStringList, shown);
    QFETCH(QString, enabled);
    open(sceneOf(u"A B C"_s));
    // Prompts shown while opening are dropped, so only the steps' prompts are compared.
    m_prompts->shown.clear();

    for (const QString &step : steps.split(u"; "_s))
        run(step);

    // Scenes are compared as JSON text, so a failing comparison shows both scenes readably.
    QCOMPARE(QString::fromUtf8(jsonSceneText(m_window->sceneDocument())),
             QString::fromUtf8(jsonSceneText(sceneOf(scene))));
    QCOMPARE(selectionText(m_window->componentSelection()), selection);
    // The preview outlines what the list selects.
    QList<int> outlined = m_preview->selections.value(m_preview->selections.size() - 1);
    std::sort(outlined.begin(), outlined.end());
    QCOMPARE(outlined, m_window->componentSelection().rows());
    QCOMPARE(m_window->isModified(), modified);
    QCOMPARE(m_window->windowTitle(), u"Plovera - "_s + file);
    const auto caption = [](const QString &command, const QString &step) {
        // Undo and Redo show their step's name after a colon, or only the bare label when there is
        // no step.
        return step.isEmpty() ? command : command + u": "_s + step;
    };
    QCOMPARE(m_window->mnuEditUndo->text(), caption(u"元に戻す(&U)"_s, undo));
    QCOMPARE(m_window->mnuEditRedo->text(), caption(u"やり直し(&R)"_s, redo));
    QStringList seen;
    for (const ScriptedPrompts::Shown &s : m_prompts->shown)
        seen << s.kind + u": "_s + s.text + (s.details.isEmpty() ? QString() : u" | "_s + s.details);
    // The number of prompts must match exactly, but each text only has to begin with the expected
    // prefix.
    QCOMPARE(seen.size(), shown.size());
    for (int i = 0; i < shown.size(); ++i)
        QVERIFY2(seen.at(i).startsWith(shown.at(i)), qPrintable(seen.at(i)));
    QCOMPARE(enabledEditItems(), enabled);

    // The list and the property list show the scene and the current component.
    QStringList names;
    for (int i = 0; i < m_window->lstGeometry->count(); ++i)
        names << m_window->lstGeometry->item(i)->text();
    QStringList expectedNames;
    for (const GeometryRecord &r : m_window->sceneDocument())
        expectedNames << componentListName(r);
    QCOMPARE(names, expectedNames);
    QStringList properties;
    for (int i = 0; i < m_window->lstProperty->count(); ++i)
        properties << m_window->lstProperty->item(i)->text();
    // With no current component the property list must be empty.
    const int current = m_window->selectedComponent();
    QCOMPARE(properties, current < 0 ? QStringList() : propertyRows(m_window->sceneDocument().at(size_t(current))));
}

void tst_Undo::everyPropertyEditIsOneStep_data()
{
    // Row 10 is a different property for each shape kind: radius for kind 2, size for 3 and
    // address for 4. A & in the name is doubled in the caption so it is not taken as a mnemonic. A
    // 40-character name is cut to 31 characters plus an ellipsis, and an empty name shows a
    // placeholder.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("step"); // as the Undo item shows it
    QTest::newRow("name") << 0 << 2 << u"R&D"_s << u"「R&&D」の名前"_s;
    QTest::newRow("position") << 1 << 2 << u"A"_s << u"「A」の位置"_s;
    QTest::newRow("rotation") << 2 << 2 << u"A"_s << u"「A」の回転"_s;
    QTest::newRow("scale") << 3 << 2 << u"A"_s << u"「A」の倍率"_s;
    QTest::newRow("colour 1") << 4 << 2 << u""_s << u"「(名称未定義)」の通常色"_s;
    QTest::newRow("colour 2") << 5 << 2 << u"A"_s << u"「A」の鏡面色"_s;
    QTest::newRow("colour 3") << 6 << 2 << u"A"_s << u"「A」の発光色"_s;
    QTest::newRow("transparency") << 7 << 2 << u"A"_s << u"「A」の透明度"_s;
    QTest::newRow("texture") << 8 << 2 << u"A"_s << u"「A」のテクスチャ"_s;
    QTest::newRow("kind") << 9 << 0 << u"A"_s << u"「A」の形"_s;
    QTest::newRow("radius") << 10 << 2 << u"A"_s << u"「A」の半径"_s;
    QTest::newRow("box size") << 10 << 3 << u"A"_s << u"「A」のサイズ"_s;
    QTest::newRow("address") << 10 << 4 << u"A"_s << u"「A」のアドレス"_s;
    QTest::newRow("height") << 11 << 1 << u"A"_s << u"「A」の高さ"_s;
    QTest::newRow("long name") << 4 << 2 << QString(40, u'長') << u"「%1…」の通常色"_s.arg(QString(31, u'長'));
}

void tst_Undo::everyPropertyEditIsOneStep()
{
    QFETCH(int, row);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, step);
    GeometryRecord original = namedComponent(name, std::int16_t(kind));
    // Component 1 is edited, so restoring the selection can be told apart from staying on row 0.
    open({namedComponent(u"first"_s, ShapeKind::Box), original});
    clickRow(1, Qt::NoModifier);
    m_window->lstProperty->setCurrentRow(row);
    // Any input box takes 7, and other dialogs go through the hook. Leftover answers are cleared
    // so they cannot answer a later prompt.
    m_prompts->answers << u"7"_s; // to an input box
    m_window->lstProperty_DblClick();
    m_prompts->answers.clear();
    const GeometryRecord edited = m_window->sceneDocument().at(1);
    QVERIFY(edited != original);
    QCOMPARE(m_window->mnuEditUndo->text(), u"元に戻す(&U): "_s + step);

    // Back to the component as it was, selected, with the edited row selected in its property list.
    m_window->lstProperty->setCurrentRow(-1);
    m_window->lstGeometry->setCurrentRow(0);
    m_window->mnuEditUndo->trigger();
    QVERIFY(m_window->sceneDocument().at(1) == original);
    // The scene was just opened from its file, so undoing the only step returns to the saved
    // state.
    QVERIFY(!m_window->isModified());
    QCOMPARE(m_window->selectedComponent(), 1);
    QCOMPARE(m_window->lstGeometry->item(1)->text(), componentListName(original));
    QCOMPARE(m_window->lstProperty->count(), propertyRows(original).size());
    QCOMPARE(m_window->lstProperty->currentRow(), row);

    // Redo must apply the same edited record and again restore the edited property row.
    m_window->mnuEditRedo->trigger();
    QVERIFY(m_window->sceneDocument().at(1) == edited);
    QVERIFY(m_window->isModified());
    QCOMPARE(m_window->lstGeometry->item(1)->text(), componentListName(edited));
    QCOMPARE(m_window->lstProperty->item(0)->text(), propertyRows(edited).at(0));
    QCOMPARE(m_window->lstProperty->currentRow(), row);
}

void tst_Undo::undoAndRedoRefreshAVisiblePreview()
{
    open(sceneOf(u"A B"_s));
    clickRow(0, Qt::NoModifier);
    run(u"red"_s);
    // The preview is hidden, so the edit sends no refresh command.
    QCOMPARE(m_preview->commands, 0);
    m_preview->visible = true;
    run(u"undo"_s);
    run(u"redo"_s);
    run(u"key Alt+Down"_s);
    run(u"undo"_s);
    // Four steps with the preview visible give four commands, the last naming the opened file.
    QCOMPARE(m_preview->commands, 4);
    QCOMPARE(m_preview->lastPath, m_dir->filePath(u"s.qln"_s));

    // A cancelled name edit changes nothing and is no step, but still counts as an edit.
    m_prompts->answers << u""_s;
    m_window->lstProperty->setCurrentRow(0);
    m_window->lstProperty_DblClick();
    QCOMPARE(m_preview->commands, 5);
    // Undo still names the colour edit because the cancelled name edit added no step.
    QCOMPARE(m_window->mnuEditUndo->text(), u"元に戻す(&U): 「A」の通常色"_s);
}

void tst_Undo::capHoldsForPasteAndDuplicate()
{
    // The scene holds kMaxComponents - 1 = 32,767 components. Duplicating or pasting two would
    // give 32,769, so each shows a message and leaves the scene, modified flag and history
    // unchanged.
    Scene full(kMaxComponents - 1, namedComponent(u"A"_s, ShapeKind::Cone));
    open(full);
    m_prompts->shown.clear();
    clickRow(0, Qt::NoModifier);
    clickRow(1, Qt::ShiftModifier);
    run(u"dup"_s);
    run(u"copy"_s);
    run(u"paste"_s);
    QCOMPARE(m_window->sceneDocument().size(), size_t(kMaxComponents - 1));
    QCOMPARE(m_prompts->kinds(), (QStringList{u"message"_s, u"message"_s}));
    QCOMPARE(m_prompts->shown.at(0).text,
             u"部品は 32768 個までです。2 個を複製すると 32769 個になるため、複製できません。"_s);
    QCOMPARE(m_prompts->shown.at(1).text,
             u"部品は 32768 個までです。2 個を貼り付けると 32769 個になるため、貼り付けられません。"_s);
    QVERIFY(!m_window->isModified());
    QVERIFY(!m_window->mnuEditUndo->isEnabled());

    // One more still fits.
    clickRow(1, Qt::NoModifier);
    run(u"dup"_s);
    QCOMPARE(m_window->sceneDocument().size(), size_t(kMaxComponents));
    QCOMPARE(selectionText(m_window->componentSelection()), u"2@2"_s);
}

void tst_Undo::clipboardRoundTripBetweenWindows()
{
    // Both windows share the one application clipboard. The other window starts with the startup
    // scene S.
    open(sceneOf(u"A B C"_s));
    ScriptedPrompts otherPrompts;
    NoPreview otherPreview;
    frmMain other(otherPrompts, otherPreview);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));

    clickRow(1, Qt::NoModifier);
    clickRow(2, Qt::ControlModifier);
    run(u"copy"_s);
    // Copy puts the same JSON under kComponentsMimeType and as plain text, so other programs can
    // read it too.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(data->data(kComponentsMimeType), jsonSceneText(sceneOf(u"B C"_s)));
    QCOMPARE(data->text().toUtf8(), jsonSceneText(sceneOf(u"B C"_s)));

    other.lstGeometry->setCurrentRow(0);
    QVERIFY(other.mnuEditPaste->isEnabled());
    // With its row 0 current, the other window pastes B C after S and selects both (1,2@1).
    other.mnuEditPaste->trigger();
    QVERIFY(other.sceneDocument() == sceneOf(u"S B C"_s));
    QCOMPARE(selectionText(other.componentSelection()), u"1,2@1"_s);
    QCOMPARE(other.mnuEditUndo->text(), u"元に戻す(&U): 2 個の部品の貼り付け"_s);

    // And back: a cut in the other window pastes here.
    other.lstGeometry->setCurrentRow(0);
    // Cutting S in the other window leaves B C there. Pasting here after A gives A S B C, and the
    // other window shows no prompt.
    other.mnuEditCut->trigger();
    QVERIFY(other.sceneDocument() == sceneOf(u"B C"_s));
    m_window->lstGeometry->setCurrentRow(0);
    run(u"paste"_s);
    QVERIFY(m_window->sceneDocument() == sceneOf(u"A S B C"_s));
    QVERIFY(otherPrompts.shown.isEmpty());
}

void tst_Undo::aPasteOfTooMuchIsRefused_data()
{
    // Both routes into the paste path must apply the same size limit.
    QTest::addColumn<bool>("ours"); // under our type, or as plain text
    QTest::newRow("components") << true;
    QTest::newRow("text") << false;
}

// More than any scene can be: refused before it is read, with a word, the scene untouched.
void tst_Undo::aPasteOfTooMuchIsRefused()
{
    QFETCH(bool, ours);
    open(sceneOf(u"A B"_s));
    m_prompts->shown.clear();
    {
        // setMimeData hands this QMimeData to the clipboard, which owns it from then on.
        auto *data = new QMimeData;
        if (ours)
            data->setData(kComponentsMimeType, QByteArray(kMaxJsonSceneBytes + 1, ' '));
        else
            data->setText(QString(kMaxJsonSceneBytes + 1, u' '));
        QGuiApplication::clipboard()->setMimeData(data);
    }
    m_window->lstGeometry->setCurrentRow(0);
    run(u"paste"_s);
    QCOMPARE(m_prompts->kinds(), QStringList{u"message"_s});
    // One byte over kMaxJsonSceneBytes is enough for the message, which names the 256 MiB limit.
    QCOMPARE(m_prompts->shown.at(0).text, u"クリップボードの内容が大きすぎて貼り付けられません（256 MiB まで）。"_s);
    QVERIFY(m_window->sceneDocument() == sceneOf(u"A B"_s));
    QVERIFY(!m_window->isModified());
    // Cleared so the oversized data is not left on the clipboard.
    QGuiApplication::clipboard()->clear();
}

namespace {

// Scene commands on a scene of named records, without a window.
class Target : public SceneCommandTarget
{
public:
    Scene scene;
    QList<SceneChange> changes;
    Scene &commandScene() override { return scene; }
    void commandApplied(const SceneChange &change) override { changes.append(change); }
    // Concatenates the one-letter names, so a scene reads as "abcdefgh".
    QString names() const
    {
        QString n;
        for (const GeometryRecord &r : scene)
            n += r.Name;
        return n;
    }
};

} // namespace

void tst_Undo::commandsMoveOnlyWhatTheyChange_data()
{
    QTest::addColumn<QString>("command"); // "remove", "up", "down"
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QString>("after"); // the scene "abcdefgh" afterwards
    QTest::addColumn<QString>("selected");
    // Removing leaves no selection.
    QTest::newRow("remove first and last") << u"remove"_s << QList<int>{0, 7} << u"bcdefg"_s << u""_s;
    QTest::newRow("remove scattered") << u"remove"_s << QList<int>{1, 2, 4, 6} << u"adfh"_s << u""_s;
    // Rows 1, 2 and 5 (b, c and f) each move up one place, giving b c a d f e g h. The selection
    // follows to 0, 1 and 4, and current 5 becomes 4.
    QTest::newRow("up, runs apart") << u"up"_s << QList<int>{1, 2, 5} << u"bcadfegh"_s << u"0,1,4@4"_s;
    // Row 1 reaches the top and row 7 moves to 6, giving b a c d e f h g.
    QTest::newRow("up to the top") << u"up"_s << QList<int>{1, 7} << u"bacdefhg"_s << u"0,6@6"_s;
    QTest::newRow("down, runs apart") << u"down"_s << QList<int>{0, 3, 4} << u"bacfdegh"_s << u"1,4,5@5"_s;
    // f and g move down past h, giving a b c d e h f g.
    QTest::newRow("down to the end") << u"down"_s << QList<int>{5, 6} << u"abcdehfg"_s << u"6,7@7"_s;
}

void tst_Undo::commandsMoveOnlyWhatTheyChange()
{
    QFETCH(QString, command);
    QFETCH(QList<int>, rows);
    QFETCH(QString, after);
    QFETCH(QString, selected);
    Target target;
    for (QChar c : u"abcdefgh"_s)
        target.scene.push_back(namedComponent(c, ShapeKind::Box));
    // The current row is the last listed row.
    const ComponentSelection selection(rows, rows.last());
    std::unique_ptr<QUndoCommand> step;
    if (command == u"remove")
        step = std::make_unique<RemoveComponentsCommand>(target, u"x"_s, selection);
    else
        step = std::make_unique<MoveComponentsCommand>(target, u"x"_s, selection, command == u"up" ? -1 : 1);

    // The sequence is redo, undo, redo. Undo must restore both the order and the exact selection,
    // and the second redo must repeat the first.
    step->redo();
    QCOMPARE(target.names(), after);
    QCOMPARE(selectionText(target.changes.last().selection), selected);
    step->undo();
    QCOMPARE(target.names(), u"abcdefgh"_s);
    QCOMPARE(target.changes.last().selection, selection);
    step->redo();
    QCOMPARE(target.names(), after);
}

QTEST_MAIN(tst_Undo)
#include "tst_undo.moc"
