/*
 * Tests SceneDoc: the signals each edit and its undo or redo emit, how the modified flag tracks
 * the undo stack's saved state, when selection changes are signalled, how several records are
 * changed in one step, what reset does, and when the recovery copy is written or removed. The
 * helpers build scenes from strings of one-letter names and read names, runs and selections back
 * as text. SignalLog connects to every document signal and turns each emission into a short entry,
 * so a whole sequence of signals can be compared with one expected string.
 */
#include "editor/scenedoc.h"
#include "editor/scenerecovery.h"
#include "testutil.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A record named name: a box for a capital letter, a sphere otherwise.
GeometryRecord named(QChar name)
{
    // Each record starts from the defaults, so two records made from the same letter compare
    // equal; the test of several records relies on this when it compares an untouched row with
    // named(u'b').
    GeometryRecord r;
    InitDefaultRecord(r);
    r.Name = name;
    r.ShapeKind = name.isUpper() ? ShapeKind::Box : ShapeKind::Sphere;
    // The parameters are taken after the kind is chosen so they match the box or sphere shape.
    r.ShapeParams = DefaultShapeParams(r.ShapeKind);
    return r;
}

// One record per character, in order: "aB" gives sphere a, then box B. An empty string gives an
// empty scene.
Scene sceneOf(const QString &names)
{
    Scene scene;
    for (QChar c : names)
        scene.push_back(named(c));
    return scene;
}

// Concatenates names in row order, so a scene built by sceneOf reads back as the same string, and
// uppercased names show which rows an edit replaced.
QString namesOf(const SceneDoc &document)
{
    QString names;
    for (const GeometryRecord &r : document.records())
        names += r.Name;
    return names;
}

// Each run is an inclusive first-last pair, joined with commas: {0,0},{2,3} gives "0-0,2-3".
QString runsText(const QList<SceneDoc::Run> &runs)
{
    QStringList text;
    for (const auto &[first, last] : runs)
        text << u"%1-%2"_s.arg(first).arg(last);
    return text.join(u',');
}

// "0,2@2": the selected rows and the current one; "" when nothing is selected.
QString selectionText(const ComponentSelection &s)
{
    // An empty selection gives an empty string, which is why the logs show "selection " with
    // nothing after it.
    if (s.isEmpty())
        return QString();
    QStringList rows;
    for (int row : s.rows())
        rows << QString::number(row);
    return rows.join(u',') + u'@' + QString::number(s.current());
}

// "1,2@2" → that selection.
ComponentSelection selectionOf(const QString &text)
{
    // An empty string selects nothing, so data rows can start with no selection.
    if (text.isEmpty())
        return {};
    // The text before '@' lists the rows and the text after it is the current row.
    const QStringList parts = text.split(u'@');
    QList<int> rows;
    for (const QString &row : parts.at(0).split(u','))
        rows << row.toInt();
    return ComponentSelection(rows, parts.at(1).toInt());
}

// Every signal of a document, in the order they came: "changed 1-1", "inserted 2-3",
// "removed 0-0,4-4", "moved 1-2 by -1", "reset", "selection 1,2@2", "step 3", "path x.qln",
// "modified 1".
class SignalLog
{
public:
    // Every connection uses the document as its context object, so the lambdas are disconnected
    // when the document is destroyed.
    explicit SignalLog(SceneDoc &d)
    {
        QObject::connect(&d, &SceneDoc::recordsChanged, &d,
                         [this](int first, int last) { entries << u"changed %1-%2"_s.arg(first).arg(last); });
        QObject::connect(&d, &SceneDoc::recordsInserted, &d,
                         [this](const QList<SceneDoc::Run> &runs) { entries << u"inserted "_s + runsText(runs); });
        QObject::connect(&d, &SceneDoc::recordsRemoved, &d,
                         [this](const QList<SceneDoc::Run> &runs) { entries << u"removed "_s + runsText(runs); });
        QObject::connect(&d, &SceneDoc::recordsMoved, &d, [this](const QList<SceneDoc::Run> &runs, int step) {
            entries << u"moved %1 by %2"_s.arg(runsText(runs)).arg(step);
        });
        QObject::connect(&d, &SceneDoc::sceneReset, &d, [this] { entries << u"reset"_s; });
        QObject::connect(&d, &SceneDoc::selectionChanged, &d,
                         [this](const ComponentSelection &s) { entries << u"selection "_s + selectionText(s); });
        QObject::connect(&d, &SceneDoc::stepApplied, &d, [this](int row) { entries << u"step %1"_s.arg(row); });
        QObject::connect(&d, &SceneDoc::pathChanged, &d,
                         [this](const QString &path) { entries << u"path "_s + QFileInfo(path).fileName(); });
        QObject::connect(&d, &SceneDoc::modifiedChanged, &d,
                         [this](bool modified) { entries << u"modified %1"_s.arg(int(modified)); });
    }
    // The entries since the last take.
    QString take()
    {
        // Entries are joined with "; ", the separator the expected strings use.
        const QString text = entries.join(u"; "_s);
        // Clearing means each comparison sees only the signals emitted since the previous take.
        entries.clear();
        return text;
    }
    QStringList entries;
};

} // namespace

class tst_Document : public QObject
{
    Q_OBJECT
private slots:
    void editsSignalWhatTheyChange_data();
    void editsSignalWhatTheyChange();
    void modifiedFollowsTheSavedState();
    void selectionSignalsOnlyWhenItChanges();
    void fieldOfSeveralRecordsIsOneStep();
    void resetStartsAFreshHistory();
    void recoveryCopyIsKeptWhileModified();
};

// Each row gives a starting selection in "abcdefgh", an edit command, the resulting names, and the
// signal logs of the edit and of its undo. The replace rows expect "step" to carry the property
// row passed to changeRecords; structural edits expect -1. After an edit, modified comes before
// step; after an undo, it comes after.
void tst_Document::editsSignalWhatTheyChange_data()
{
    QTest::addColumn<QString>("selected"); // before the edit, in "abcdefgh"
    QTest::addColumn<QString>("edit");     // "replace 1,3", "insert 2 XY", "remove", "up", "down"
    QTest::addColumn<QString>("names");    // afterwards
    QTest::addColumn<QString>("done");     // the signals of the edit
    QTest::addColumn<QString>("undone");   // the signals of its undo

    // Rows 1 and 3 are not adjacent, so they are reported as two changes. The selection is left as
    // it was, so no selection signal appears.
    QTest::newRow("replace two, apart") << u"1@1"_s << u"replace 1,3"_s << u"aBcDefgh"_s
                                        << u"changed 1-1; changed 3-3; modified 1; step 4"_s
                                        << u"changed 1-1; changed 3-3; step 4; modified 0"_s;
    // Adjacent rows 5, 6 and 7 are merged into one change, 5-7.
    QTest::newRow("replace a run") << u""_s << u"replace 5,6,7"_s << u"abcdeFGH"_s
                                   << u"changed 5-7; modified 1; step 4"_s << u"changed 5-7; step 4; modified 0"_s;
    // Inserting "XY" at row 1 fills rows 1-2 and selects them with row 1 current. The undo removes
    // the same run and restores 0@0.
    QTest::newRow("insert") << u"0@0"_s << u"insert 1 XY"_s << u"aXYbcdefgh"_s
                            << u"inserted 1-2; selection 1,2@1; modified 1; step -1"_s
                            << u"removed 1-2; selection 0@0; step -1; modified 0"_s;
    // At the end (row 8 equals the count) the test keeps the old selection, so neither the edit
    // nor its undo signals a selection.
    QTest::newRow("insert at the end, selection kept")
        << u"2@2"_s << u"insert 8 Z"_s << u"abcdefghZ"_s << u"inserted 8-8; modified 1; step -1"_s
        << u"removed 8-8; step -1; modified 0"_s;
    // Rows 0, 2, 3 and 7 are grouped into runs 0-0, 2-3 and 7-7, leaving "befg" with nothing
    // selected. The undo reinserts the same runs.
    QTest::newRow("remove scattered") << u"0,2,3,7@2"_s << u"remove"_s << u"befg"_s
                                      << u"removed 0-0,2-3,7-7; selection ; modified 1; step -1"_s
                                      << u"inserted 0-0,2-3,7-7; selection 0,2,3,7@2; step -1; modified 0"_s;
    // Runs 1-2 and 5-5 each move up one: "bc" passes "a" and "f" passes "e". The selection follows
    // the rows to 0,1,4@4.
    QTest::newRow("up, two runs") << u"1,2,5@5"_s << u"up"_s << u"bcadfegh"_s
                                  << u"moved 1-2,5-5 by -1; selection 0,1,4@4; modified 1; step -1"_s
                                  << u"moved 0-1,4-4 by 1; selection 1,2,5@5; step -1; modified 0"_s;
    // Rows 5-6 move to 6-7, so "h" ends up before "fg", and the selection follows to 6,7@7.
    QTest::newRow("down to the end") << u"5,6@6"_s << u"down"_s << u"abcdehfg"_s
                                     << u"moved 5-6 by 1; selection 6,7@7; modified 1; step -1"_s
                                     << u"moved 6-7 by -1; selection 5,6@6; step -1; modified 0"_s;
}

void tst_Document::editsSignalWhatTheyChange()
{
    QFETCH(QString, selected);
    QFETCH(QString, edit);
    QFETCH(QString, names);
    QFETCH(QString, done);
    QFETCH(QString, undone);
    // Every data row gets a fresh document, and the selection is set before the log is connected,
    // so the starting selection is never logged.
    SceneDoc document(sceneOf(u"abcdefgh"_s));
    document.select(selectionOf(selected));
    SignalLog log(document);

    const QStringList words = edit.split(u' ');
    // The replace edit uppercases each listed record's name and makes it a box.
    if (words[0] == u"replace") {
        QList<int> rows;
        for (const QString &row : words[1].split(u','))
            rows << row.toInt();
        QVERIFY(document.changeRecords(
            u"x"_s, rows,
            [](GeometryRecord &r) {
                r.Name = r.Name.toUpper();
                r.ShapeKind = ShapeKind::Box;
            },
            int(PropertyRow::Color1)));
    } else if (words[0] == u"insert") {
        const int at = words[1].toInt();
        const int count = int(words[2].size());
        // When inserting at the end, the current selection is kept. Otherwise the new rows are
        // selected as one run, with the first of them current.
        const ComponentSelection after =
            at == document.count() ? document.selection() : ComponentSelection::fromRuns({{at, at + count - 1}}, at);
        document.insertRecords(u"x"_s, at, sceneOf(words[2]), after);
    } else if (words[0] == u"remove") {
        document.removeRecords(u"x"_s, document.selection());
    } else {
        document.moveRecords(u"x"_s, document.selection(), words[0] == u"up" ? -1 : 1);
    }
    QCOMPARE(namesOf(document), names);
    QCOMPARE(log.take(), done);
    QVERIFY(document.isModified());

    // Undo must restore the names, the starting selection and the unmodified state, with exactly
    // the logged signals.
    document.undoStack().undo();
    QCOMPARE(namesOf(document), u"abcdefgh"_s);
    QCOMPARE(log.take(), undone);
    QCOMPARE(selectionText(document.selection()), selected);
    QVERIFY(!document.isModified());

    // Redo must repeat the original edit's signals, in the same order.
    document.undoStack().redo();
    QCOMPARE(namesOf(document), names);
    QCOMPARE(log.take(), done);
}

void tst_Document::modifiedFollowsTheSavedState()
{
    SceneDoc document(sceneOf(u"abc"_s));
    QSignalSpy modified(&document, &SceneDoc::modifiedChanged);
    QSignalSpy path(&document, &SceneDoc::pathChanged);
    document.select(selectionOf(u"0@0"_s));

    // Row 0 moves down twice while the selection follows it: "abc" becomes "bac", then "bca".
    document.moveRecords(u"down"_s, document.selection(), 1);
    document.moveRecords(u"down"_s, document.selection(), 1);
    QVERIFY(document.isModified());
    // Two steps emit modifiedChanged only once, when the flag first turns on.
    QCOMPARE(modified.size(), 1); // set once, not per step

    // Saving records the path and marks the undo stack clean.
    document.markSaved(u"/tmp/saved.qln"_s);
    QVERIFY(!document.isModified());
    QCOMPARE(document.path(), u"/tmp/saved.qln"_s);
    QCOMPARE(path.size(), 1);
    QVERIFY(document.undoStack().isClean());

    // Away from the saved state and back, either way.
    document.undoStack().undo();
    QVERIFY(document.isModified());
    document.undoStack().redo();
    QVERIFY(!document.isModified());
    // Two more undos reach the empty history at "abc", which differs from the saved state, so the
    // document counts as modified.
    document.undoStack().undo();
    document.undoStack().undo();
    QCOMPARE(namesOf(document), u"abc"_s);
    QVERIFY(document.isModified());

    // A step after undoing past the saved state leaves it out of reach.
    document.moveRecords(u"down"_s, document.selection(), 1);
    QVERIFY(document.isModified());
    while (document.undoStack().canUndo()) {
        document.undoStack().undo();
        QVERIFY(document.isModified());
    }

    // An edit without a step still counts.
    document.markSaved(document.path());
    document.markModified();
    QVERIFY(document.isModified());
    QCOMPARE(modified.takeLast().at(0).toBool(), true);
}

void tst_Document::selectionSignalsOnlyWhenItChanges()
{
    SceneDoc document(sceneOf(u"abcd"_s));
    QSignalSpy selection(&document, &SceneDoc::selectionChanged);
    QSignalSpy steps(&document, &SceneDoc::stepApplied);
    document.select(selectionOf(u"1,2@2"_s));
    // Selecting the same rows and current row again emits nothing.
    document.select(selectionOf(u"1,2@2"_s));
    QCOMPARE(selection.size(), 1);
    // The current component alone is a change.
    document.select(selectionOf(u"1,2@1"_s));
    QCOMPARE(selection.size(), 2);
    QCOMPARE(selectionText(selection.last().at(0).value<ComponentSelection>()), u"1,2@1"_s);
    // Selecting is no step and no change of the scene.
    QCOMPARE(steps.size(), 0);
    QVERIFY(!document.isModified());
    QCOMPARE(document.undoStack().count(), 0);
    // recordsOf returns the selected records in row order, here b then c.
    Scene chosen = document.recordsOf(document.selection());
    QCOMPARE(chosen.size(), size_t(2));
    QCOMPARE(chosen[0].Name, u"b"_s);
    QCOMPARE(chosen[1].Name, u"c"_s);
}

void tst_Document::fieldOfSeveralRecordsIsOneStep()
{
    SceneDoc document(sceneOf(u"abcd"_s));
    document.select(selectionOf(u"0,2,3@0"_s));
    const auto red = [](GeometryRecord &r) {
        r.Color1.X = SettingValue(u"1"_s);
        r.Color1.Y = SettingValue(u"0"_s);
    };
    // Changing three records succeeds as a single undo step, with "red" as its text.
    QVERIFY(document.changeRecords(u"red"_s, document.selection().rows(), red, int(PropertyRow::Color1)));
    QCOMPARE(document.undoStack().count(), 1);
    QCOMPARE(document.undoStack().undoText(), u"red"_s);
    for (int row : {0, 2, 3})
        QCOMPARE(document.record(row).Color1.Y.toText(), u"0"_s);
    // Row 1 was not listed and stays equal to a freshly made record.
    QVERIFY(document.record(1) == named(u'b'));

    // Records it would not change are left out; none changed, no step.
    QVERIFY(!document.changeRecords(u"again"_s, {0, 2}, red));
    QCOMPARE(document.undoStack().count(), 1);

    // One undo restores all three records and the selection as it was when the step was made.
    document.undoStack().undo();
    QVERIFY(document.records() == sceneOf(u"abcd"_s));
    QCOMPARE(selectionText(document.selection()), u"0,2,3@0"_s);
}

void tst_Document::resetStartsAFreshHistory()
{
    SceneDoc document(sceneOf(u"abc"_s));
    document.select(selectionOf(u"1@1"_s));
    // The removal leaves an undo step and, as removals do, an empty selection before the log is
    // connected, so the reset below emits no selection signal.
    document.removeRecords(u"x"_s, document.selection());
    SignalLog log(document);

    // A reset that is not a restored copy logs reset, then modified 0, then the path. The new
    // scene starts with an empty selection and no undo history.
    document.reset(sceneOf(u"XY"_s), u"/tmp/opened.qln"_s, false);
    QCOMPARE(log.take(), u"reset; modified 0; path opened.qln"_s);
    QCOMPARE(namesOf(document), u"XY"_s);
    QVERIFY(document.selection().isEmpty());
    QVERIFY(!document.undoStack().canUndo());

    // A restored copy: modified, and no state of the new history is the saved one.
    document.select(selectionOf(u"0@0"_s));
    log.take();
    // A reset as a restored copy, with an empty path, clears the selection and sets the path
    // before reporting modified 1 last.
    document.reset(sceneOf(u"Z"_s), QString(), true);
    QCOMPARE(log.take(), u"reset; selection ; path ; modified 1"_s);
    // Undoing back to the restored scene still counts as modified, because no state in the new
    // history is the saved one.
    document.insertRecords(u"x"_s, 1, sceneOf(u"q"_s), {});
    document.undoStack().undo();
    QVERIFY(document.isModified());
}

void tst_Document::recoveryCopyIsKeptWhileModified()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    SceneDoc document(sceneOf(u"ab"_s));
    // The document takes ownership of a recovery object that writes into the temporary folder.
    document.setRecovery(std::make_unique<SceneRecovery>(folder.path()));
    const QString copy = document.recovery()->copyPath();

    // Nothing to keep while unmodified.
    QVERIFY(document.writeRecoveryCopy());
    QVERIFY(!QFileInfo::exists(copy));

    document.insertRecords(u"x"_s, 2, sceneOf(u"c"_s), {});
    // After the insert, the copy holds the whole current scene, "abc".
    QVERIFY(document.writeRecoveryCopy());
    SceneRecovery::Contents contents;
    QVERIFY(SceneRecovery::read(copy, contents));
    QVERIFY(contents.scene == sceneOf(u"abc"_s));

    // Written only when the scene changed since: a copy removed by hand stays away.
    QFile::remove(copy);
    QVERIFY(document.writeRecoveryCopy());
    QVERIFY(!QFileInfo::exists(copy));
    document.markModified();
    QVERIFY(document.writeRecoveryCopy());
    QVERIFY(QFileInfo::exists(copy));

    // Back at the saved state, the copy goes.
    document.undoStack().undo();
    QVERIFY(!document.isModified());
    QVERIFY(!QFileInfo::exists(copy));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_Document)
#include "tst_document.moc"
