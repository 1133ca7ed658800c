/*
 * Drives the editor's workspace window through its real widgets, keys and mouse drags, and checks
 * what ends up in the scene document, its undo history and the 3D view. Each test builds a Rig: a
 * classic frmMain that owns the document, with a Workspace opened over that same document and
 * shown. Some tests build the windows by hand instead, for settings, for switching between the two
 * windows, or for the separate preview window. The helpers near the top turn the short strings of
 * the data tables into scenes, row lists and record text, so each table row reads as input and
 * expected text. Most tests count undo steps before and after a gesture, and several undo at the
 * end to prove that the gesture was exactly one step.
 */
#include "coinmatrix.h"
#include "dialogs/numbers.h"
#include "editor/commandline.h"
#include "editor/componentlistmodel.h"
#include "editor/frmmain.h"
#include "editor/numberfield.h"
#include "editor/placement.h"
#include "editor/propertypanel.h"
#include "editor/viewtools.h"
#include "editor/workspace.h"
#include "gltestsupport.h"
#include "preview/frmpreview.h"
#include "preview/previewcontroller.h"
#include "preview/vrmlbrowser.h"
#include "scriptedprompts.h"
#include "testutil.h"

#include <Inventor/VRMLnodes/SoVRMLTransform.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <memory>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {

// "A B C": cones of those names; "A:box": of another kind.
Scene sceneOf(const QString &names)
{
    Scene scene;
    // Each space-separated token is "name" or "name:kind". The part after the colon picks the
    // shape, and anything other than box or sphere, including no kind at all, gives a cone. For
    // example, "A:box B" gives a box named A followed by a cone named B.
    for (const QString &token : names.split(u' ', Qt::SkipEmptyParts)) {
        const QString name = token.section(u':', 0, 0);
        const QString kind = token.section(u':', 1);
        scene.push_back(namedComponent(name, kind == u"box"      ? ShapeKind::Box
                                             : kind == u"sphere" ? ShapeKind::Sphere
                                                                 : ShapeKind::Cone));
    }
    return scene;
}

QString namesOf(const SceneDoc &doc)
{
    // Names are joined by single spaces, so the scene's order can be compared with table strings
    // such as "B C A D E".
    QStringList names;
    for (const GeometryRecord &r : doc.records())
        names << r.Name;
    return names.join(u' ');
}

QList<int> rowsOf(const QString &text)
{
    // "0,2" gives {0, 2}. An empty string gives an empty list, which Rig::select turns into a
    // selection with no current row.
    QList<int> rows;
    for (const QString &row : text.split(u',', Qt::SkipEmptyParts))
        rows << row.toInt();
    return rows;
}

// The classic window and a workspace over its document, shown, the view's file in a folder of the
// test's own.
struct Rig
{
    // Members are destroyed in reverse order, so the workspace goes first and the classic window
    // second. Both go before the folder, prompts and preview that they were handed.
    ScriptedPrompts prompts;
    NoPreview preview;
    QTemporaryDir folder;
    std::unique_ptr<frmMain> classic;
    std::unique_ptr<Workspace> ws;

    // An empty scene leaves the document as the classic window starts it, with one component. Rig
    // has a user-declared destructor and unique_ptr members, so it is neither copied nor moved.
    // That keeps the this captured by the folder callback valid.
    explicit Rig(const Scene &scene = {})
    {
        classic = std::make_unique<frmMain>(prompts, preview);
        if (!scene.empty())
            classic->document().reset(scene, QString(), false);
        // The workspace gets no settings, so it runs on its defaults, and it writes its view's
        // file into the test's own temporary folder.
        ws = std::make_unique<Workspace>(*classic, prompts, nullptr, [this] { return folder.path(); });
        ws->show();
        ws->activateWindow();
        (void)QTest::qWaitForWindowActive(ws.get());
        // The view is rebuilt at once, so tests can inspect nodes and pixels without waiting for a
        // deferred refresh.
        ws->refreshViewNow();
    }
    ~Rig()
    {
        // Nothing left to ask about when the windows go.
        classic->document().markSaved(QString());
    }
    SceneDoc &doc() { return classic->document(); }
    // The first row listed becomes the current one. An empty list selects nothing and passes -1 as
    // the current row.
    void select(const QList<int> &rows) { doc().select(ComponentSelection(rows, rows.isEmpty() ? -1 : rows.first())); }
    // The number of entries in the shared undo history. Tests compare it before and after a
    // gesture to count steps.
    int steps() const { return classic->undoHistory().count(); }

    // The panel's field named as in the tables, and the record text it edits.
    QLineEdit *field(const QString &key)
    {
        PropertyPanel &p = *ws->panel;
        if (key == u"name")
            return p.nameEdit;
        if (key == u"address")
            return p.address;
        if (key == u"texture")
            return p.textureUrl;
        // Any other key goes through number(), so it must name a numeric field.
        return number(key)->edit();
    }
    NumberField *number(const QString &key)
    {
        PropertyPanel &p = *ws->panel;
        // The axis comes from the suffix. ".y" or ".g" gives 1, ".z" or ".b" gives 2, and ".x",
        // ".r" or no suffix gives 0.
        const int axis = key.endsWith(u".y") || key.endsWith(u".g")   ? 1
                         : key.endsWith(u".z") || key.endsWith(u".b") ? 2
                                                                      : 0;
        if (key.startsWith(u"position"))
            return p.position[size_t(axis)];
        if (key.startsWith(u"scale"))
            return p.scale[size_t(axis)];
        // "angle" is tested before the "rotation" prefix. It is the fourth rotation field, after
        // the three axis parts.
        if (key == u"angle")
            return p.rotation[3];
        if (key.startsWith(u"rotation"))
            return p.rotation[size_t(axis)];
        // The colour number is the character after "color". For example, "color3.b" gives digit 3,
        // so colour index 2, and axis 2.
        if (key.startsWith(u"color"))
            return p.colors[size_t(key.at(5).digitValue() - 1)][size_t(axis)];
        if (key == u"transparency")
            return p.transparency;
        if (key == u"radius")
            return p.radius;
        if (key == u"height")
            return p.height;
        if (key.startsWith(u"size"))
            return p.boxSize[size_t(axis)];
        // Keys that match nothing give nullptr.
        return nullptr;
    }
};

QString recordText(const GeometryRecord &r, const QString &key)
{
    if (key == u"name")
        return r.Name;
    if (key == u"position.x")
        return r.Position.X.toText();
    if (key == u"position.y")
        return r.Position.Y.toText();
    if (key == u"scale.z")
        return r.Scale.Z.toText();
    if (key == u"rotation.y")
        return r.Rotation.Y.toText();
    if (key == u"angle")
        return r.Rotation.Angle.toText();
    if (key == u"color1.g")
        return r.Color1.Y.toText();
    if (key == u"color3.b")
        return r.Color3.Z.toText();
    if (key == u"transparency")
        return r.Transparency.Value.toText();
    if (key == u"texture")
        return r.Texture.Url;
    // The shape's parameters whole, as the file keeps them.
    return r.ShapeParams;
}

// The node a component draws in the view, whose transform a drag changes in place.
SoVRMLTransform *shownNode(Workspace &ws, int row)
{
    // Null unless the row draws as exactly one node and that node is an SoVRMLTransform.
    const std::vector<std::pair<int, SoNode *>> nodes = ws.view->nodesOf({row});
    if (nodes.size() != 1 || !nodes.front().second->isOfType(SoVRMLTransform::getClassTypeId()))
        return nullptr;
    return static_cast<SoVRMLTransform *>(nodes.front().second);
}

SbMatrix matrixOf(const SoVRMLTransform &node)
{
    // Composes translation, rotation and scale the way the node applies them. Tests compare this
    // with the matrix built from the written record.
    SbMatrix m;
    m.setTransform(node.translation.getValue(), node.rotation.getValue(), node.scale.getValue());
    return m;
}

QString positionText(const GeometryRecord &r)
{
    // Gives "x y z" in the record's own text, which is the form the data tables use.
    return QStringList{r.Position.X.toText(), r.Position.Y.toText(), r.Position.Z.toText()}.join(u' ');
}

QString scaleText(const GeometryRecord &r)
{
    // Disabled scale gives an empty string, so a table's empty cell means nothing was written.
    if (r.Scale.Enabled == kFalse)
        return {};
    return QStringList{r.Scale.X.toText(), r.Scale.Y.toText(), r.Scale.Z.toText()}.join(u' ');
}

QString rotationText(const GeometryRecord &r)
{
    // Gives the axis then the angle in radians, or an empty string when rotation is disabled.
    if (r.Rotation.Enabled == kFalse)
        return {};
    return QStringList{r.Rotation.X.toText(), r.Rotation.Y.toText(), r.Rotation.Z.toText(), r.Rotation.Angle.toText()}
        .join(u' ');
}

// The mouse pressed at from and moved in steps along path (the keys held all the way); let go at
// its end unless release is false.
void dragMouse(QWidget *w, const QPointF &from, const QList<QPointF> &path, Qt::KeyboardModifiers keys = {},
               bool release = true)
{
    // Each leg of the path is split into five moves, at fifths of the way. A leg from (0,0) to
    // (100,0) moves through 20, 40, 60, 80 and 100. With release false the button stays down, so a
    // test can look at the live state, type an amount, press Esc or press the right button before
    // letting go.
    QTest::mousePress(w, Qt::LeftButton, keys, from.toPoint());
    QPointF at = from;
    for (const QPointF &to : path) {
        for (int i = 1; i <= 5; ++i)
            QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, keys, (at + (to - at) * (i / 5.0)).toPoint());
        at = to;
    }
    if (release)
        QTest::mouseRelease(w, Qt::LeftButton, keys, at.toPoint());
}

// The length in the scene of a pixel of the view at the selection's centre (the handles' middle).
double pixelLength(Workspace &ws)
{
    // Measured at the handles' middle, because the world length of a pixel depends on depth in a
    // perspective view.
    const placement::Vec3 c = ws.viewTools->centre();
    const SbVec3f centre{float(c[0]), float(c[1]), float(c[2])};
    // The view's world length per pixel at that point, scaled by the device pixel ratio. Tests
    // multiply it by mouse offsets given in widget coordinates to predict distances in the scene.
    return double(ws.view->view().worldPerPixel(centre, ws.view->viewport())) * ws.view->devicePixelRatioF();
}

void typeInto(QLineEdit *edit, const QString &text)
{
    // Focus is set and waited for before typing. Return then commits the text, which the tests
    // expect to be a single undo step.
    edit->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

// Qt Test runs initTestCase once, then each slot in turn with cleanup after each one. Each _data
// slot feeds rows to the slot of the same name without the suffix.
class tst_Workspace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void typedValueReplacesTheFieldAndIsOneStep_data();
    void typedValueReplacesTheFieldAndIsOneStep();
    void nudgesAndScrubsAreOneStepEach_data();
    void nudgesAndScrubsAreOneStepEach();
    void severalSelectedShowMixedAndTakeOneField_data();
    void severalSelectedShowMixedAndTakeOneField();
    void textureRepeatIsOneStep();
    void addInOneClick_data();
    void addInOneClick();
    void addingAnExternalFileAsksForIt();
    void renameInTheList();
    void dragReorderIsOneStep_data();
    void dragReorderIsOneStep();
    void switchingKeepsSceneSelectionAndHistory();
    void commandLineChoosesTheWay_data();
    void commandLineChoosesTheWay();
    void titleMarksUnsavedChanges();
    void viewKeysAndTurntable();
    void closingAsksAboutUnsavedChanges_data();
    void closingAsksAboutUnsavedChanges();
    void viewShowsTheSceneAndMakesThePicture();
    void arrowKeysNudgeTheSelection_data();
    void arrowKeysNudgeTheSelection();
    void gridSettingsAreRemembered();
    void statusBarShowsTheSelectionsSize();
    void toolKeysActInTheView_data();
    void toolKeysActInTheView();
    void thePreviewWindowTakesTheTools();
    void draggingAnArrowMovesLiveAndIsOneStep_data();
    void draggingAnArrowMovesLiveAndIsOneStep();
    void escapeOrRightButtonPutsBack_data();
    void escapeOrRightButtonPutsBack();
    void turnAndSizeGoRoundTheSelectionsCentre_data();
    void turnAndSizeGoRoundTheSelectionsCentre();
    void draggingASelectedShapeMovesItFacingTheCamera();
    void measureBetweenTwoFaces();
    void localAxesAreTheCurrentComponents_data();
    void localAxesAreTheCurrentComponents();
};

void tst_Workspace::initTestCase()
{
    // The drivers a view loads stay to the end, where the leak checker must name them.
    VrmlBrowser view;
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Grabbing the framebuffer forces a real render, so the GL drivers are loaded before they are
    // pinned.
    view.grabFramebuffer();
    pinLoadedGlDrivers();
}

void tst_Workspace::cleanup()
{
    // Passes when there are no top-level widgets or none of them is visible. A test must therefore
    // close or hide every window it shows, while hidden windows may remain.
    QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
            std::none_of(QApplication::topLevelWidgets().cbegin(), QApplication::topLevelWidgets().cend(),
                         [](const QWidget *w) { return w->isVisible(); }));
}

void tst_Workspace::typedValueReplacesTheFieldAndIsOneStep_data()
{
    // scene is fed to sceneOf, field is a Rig key, typed is the text entered, stored is the record
    // text read through recordText, and step is the expected undo text.
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("step");
    // The start-up cone: position 0 0 0, scale 0 0 0, colours 1 1 1, radius and height 0.5.
    QTest::newRow("position replaces 0") << u""_s << u"position.x"_s << u"3"_s << u"3"_s << u"「部品 1」の位置"_s;
    QTest::newRow("scale") << u""_s << u"scale.z"_s << u"2.5"_s << u"2.5"_s << u"「部品 1」の倍率"_s;
    // 90 degrees is written as π/2 in radians, 1.57079632679490 with the trailing zero dropped.
    QTest::newRow("degrees stored as radians")
        << u""_s << u"angle"_s << u"90"_s << u"1.5707963267949"_s << u"「部品 1」の回転"_s;
    // Text that is no number is kept as typed rather than refused.
    QTest::newRow("an angle that is no number stays text")
        << u""_s << u"angle"_s << u"quarter"_s << u"quarter"_s << u"「部品 1」の回転"_s;
    QTest::newRow("rotation axis") << u""_s << u"rotation.y"_s << u"1"_s << u"1"_s << u"「部品 1」の回転"_s;
    QTest::newRow("colour part") << u""_s << u"color1.g"_s << u"0.25"_s << u"0.25"_s << u"「部品 1」の通常色"_s;
    QTest::newRow("third colour") << u""_s << u"color3.b"_s << u"0"_s << u"0"_s << u"「部品 1」の発光色"_s;
    QTest::newRow("transparency") << u""_s << u"transparency"_s << u"0.5"_s << u"0.5"_s << u"「部品 1」の透明度"_s;
    // A cone's radius rewrites only the bottomRadius line of its parameters. The height line
    // stays, and the lines stay joined by CRLF.
    QTest::newRow("cone radius") << u""_s << u"radius"_s << u"2"_s << u"bottomRadius 2\r\nheight 0.5"_s
                                 << u"「部品 1」の半径"_s;
    QTest::newRow("cone height") << u""_s << u"height"_s << u"4"_s << u"bottomRadius 0.5\r\nheight 4"_s
                                 << u"「部品 1」の高さ"_s;
    // Only the y side of the box changes, and its x and z sides stay 1.
    QTest::newRow("box size keeps the other sides")
        << u"B:box"_s << u"size.y"_s << u"3"_s << u"size 1 3 1"_s << u"「B」のサイズ"_s;
    QTest::newRow("name") << u""_s << u"name"_s << u"Tower"_s << u"Tower"_s << u"「部品 1」の名前"_s;
    QTest::newRow("texture address") << u""_s << u"texture"_s << u"wood.png"_s << u"wood.png"_s
                                     << u"「部品 1」のテクスチャ"_s;
}

void tst_Workspace::typedValueReplacesTheFieldAndIsOneStep()
{
    QFETCH(QString, scene);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, step);
    Rig rig(sceneOf(scene));
    rig.select({0});
    const int before = rig.steps();
    // The edit is driven by real key presses, so the field's own commit path is the one tested.
    typeInto(rig.field(field), typed);
    // Compared as text, so a number written in another form fails.
    QCOMPARE(recordText(rig.doc().record(0), field), stored);
    // Exactly one step, whatever the field.
    QCOMPARE(rig.steps(), before + 1);
    QCOMPARE(rig.classic->undoHistory().undoText(), step);
    // Leaving the field again changes nothing more.
    rig.ws->componentList->setFocus();
    QCOMPARE(rig.steps(), before + 1);
}

void tst_Workspace::nudgesAndScrubsAreOneStepEach_data()
{
    // stored is position X afterwards, and an empty value means no change was expected.
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<QString>("stored");
    QTest::newRow("up arrow") << u"up"_s << u"0.1"_s;
    QTest::newRow("shift up: ten steps") << u"shift+up"_s << u"1"_s;
    QTest::newRow("down arrow") << u"down"_s << u"-0.1"_s;
    // The wheel event below carries an angle delta of 240, which is two notches of 120. At 0.1
    // each that gives 0.2.
    QTest::newRow("wheel, two notches") << u"wheel"_s << u"0.2"_s;
    QTest::newRow("scrub right 40 px in four moves") << u"scrub"_s << u"1"_s;
    // The scrub ends back at its starting x, so the net change is zero.
    QTest::newRow("scrub left and back") << u"scrub-back"_s << u""_s;
}

void tst_Workspace::nudgesAndScrubsAreOneStepEach()
{
    QFETCH(QString, gesture);
    QFETCH(QString, stored);
    Rig rig;
    rig.select({0});
    NumberField *x = rig.number(u"position.x"_s);
    const int before = rig.steps();
    // Both "up" and "shift+up" end with "up", so one branch serves both.
    if (gesture.endsWith(u"up") || gesture == u"down") {
        x->edit()->setFocus();
        QTest::keyClick(x->edit(), gesture == u"down" ? Qt::Key_Down : Qt::Key_Up,
                        gesture.startsWith(u"shift") ? Qt::ShiftModifier : Qt::NoModifier);
    } else if (gesture == u"wheel") {
        x->edit()->setFocus();
        QTRY_VERIFY(x->edit()->hasFocus());
        // The angle delta is (0, 240), two standard notches upward.
        QWheelEvent wheel(QPointF(5, 5), x->edit()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 240), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(x->edit(), &wheel);
    } else {
        QLabel *caption = x->caption();
        // The offsets are measured from the press at x 2. The scrub-back path ends at 0.
        const QList<int> moves = gesture == u"scrub" ? QList<int>{10, 20, 30, 40} : QList<int>{-20, -40, -10, 0};
        QTest::mousePress(caption, Qt::LeftButton, {}, QPoint(2, 2));
        for (int dx : moves) {
            QTest::mouseMove(caption, QPoint(2 + dx, 2));
            // Nothing is written while the caption is dragged.
            QCOMPARE(rig.doc().record(0).Position.X, SettingValue(std::int16_t(0)));
            QCOMPARE(rig.steps(), before);
        }
        QTest::mouseRelease(caption, Qt::LeftButton, {}, QPoint(2 + moves.last(), 2));
    }
    if (stored.isEmpty()) {
        // Back where it began: no step at all.
        QCOMPARE(rig.steps(), before);
        return;
    }
    QCOMPARE(rig.doc().record(0).Position.X.toText(), stored);
    // The field shows the same text that was written.
    QCOMPARE(x->text(), stored);
    QCOMPARE(rig.steps(), before + 1);
}

void tst_Workspace::severalSelectedShowMixedAndTakeOneField_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("field");
    // mixed means that the selected records differ in that field, so the field shows no text.
    QTest::addColumn<bool>("mixed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("stored"); // each record's text afterwards
    QTest::addColumn<QString>("step");
    // Records 1 and 2 are moved to X 1 and 2 before the edit (record 0 stays at 0).
    QTest::newRow("X differs: mixed, written into all three")
        << u"A B C"_s << u"0,1,2"_s << u"position.x"_s << true << u"7"_s << QStringList{u"7"_s, u"7"_s, u"7"_s}
        << u"3 個の部品の位置"_s;
    QTest::newRow("Y is common; only the selected change")
        << u"A B C"_s << u"0,2"_s << u"position.y"_s << false << u"5"_s << QStringList{u"5"_s, u"0"_s, u"5"_s}
        << u"2 個の部品の位置"_s;
    QTest::newRow("radius only where there is one")
        << u"A:sphere B:box C"_s << u"0,1,2"_s << u"radius"_s << false << u"3"_s
        << QStringList{u"radius 3"_s, u"size 1 1 1"_s, u"bottomRadius 3\r\nheight 1"_s} << u"2 個の部品の半径"_s;
}

void tst_Workspace::severalSelectedShowMixedAndTakeOneField()
{
    QFETCH(QString, scene);
    QFETCH(QString, selected);
    QFETCH(QString, field);
    QFETCH(bool, mixed);
    QFETCH(QString, typed);
    QFETCH(QStringList, stored);
    QFETCH(QString, step);
    Scene records = sceneOf(scene);
    // Setting X on records 1 and 2 before the Rig exists makes X differ across the three records.
    records[1].Position.X = SettingValue(u"1"_s);
    records[2].Position.X = SettingValue(u"2"_s);
    Rig rig(records);
    rig.select(rowsOf(selected));
    NumberField *number = rig.number(field);
    QCOMPARE(number->isMixed(), mixed);
    // A mixed field shows empty text, and a common value shows that value.
    QCOMPARE(number->text().isEmpty(), mixed);
    const Scene before = rig.doc().records();
    const int steps = rig.steps();
    typeInto(number->edit(), typed);
    // Every record is checked, not just the selected ones, so an edit that leaked to unselected
    // rows fails here.
    for (int i = 0; i < rig.doc().count(); ++i)
        QCOMPARE(recordText(rig.doc().record(i), field), stored.at(i));
    QCOMPARE(rig.steps(), steps + 1);
    QCOMPARE(rig.classic->undoHistory().undoText(), step);
    QVERIFY(!number->isMixed());
    // Only that field changed: X stays as it was where Y was written.
    if (field == u"position.y")
        QCOMPARE(rig.doc().record(2).Position.X, before[2].Position.X);
    // One undo restores all the records, and the mixed state comes back with them.
    rig.doc().undoStack().undo();
    QVERIFY(rig.doc().records() == before);
    QCOMPARE(number->isMixed(), mixed);
}

// The texture's repeat across and up: 無効, False or True, one step each, shown again after undo.
void tst_Workspace::textureRepeatIsOneStep()
{
    Rig rig(sceneOf(u"A B"_s));
    rig.select({0, 1});
    const int before = rig.steps();
    QComboBox *across = rig.ws->panel->textureRepeat[0];
    QComboBox *up = rig.ws->panel->textureRepeat[1];
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices. The
    // signal is therefore emitted by hand to stand in for the user picking the item.
    across->setCurrentIndex(2);
    emit across->activated(2);
    QCOMPARE(rig.steps(), before + 1);
    for (int row : {0, 1}) {
        QCOMPARE(rig.doc().record(row).Texture.RepeatS, std::int16_t(2)); // True
        QCOMPARE(rig.doc().record(row).Texture.RepeatT, std::int16_t(0)); // untouched
    }
    up->setCurrentIndex(1);
    emit up->activated(1);
    QCOMPARE(rig.doc().record(1).Texture.RepeatT, std::int16_t(1)); // False
    QCOMPARE(rig.steps(), before + 2);
    // Two undos for the two repeat changes. The combo box then shows index 0 again.
    rig.doc().undoStack().undo();
    rig.doc().undoStack().undo();
    QCOMPARE(rig.doc().record(0).Texture.RepeatS, std::int16_t(0));
    QCOMPARE(across->currentIndex(), 0);
}

void tst_Workspace::addInOneClick_data()
{
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("button");
    // name is what the new component is called. Its number is the first one not already taken by
    // an existing name of that form.
    QTest::addColumn<QString>("name");
    // row is where the new component lands: after the current row, or at the end when nothing is
    // selected.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("params");
    QTest::newRow("first sphere") << u""_s << u"0"_s << u"sphere"_s << u"球 1"_s << 1 << u"radius 1"_s;
    QTest::newRow("the number after the taken ones")
        << u"球:sphere 球_1 X"_s << u""_s << u"sphere"_s << u"球 2"_s << 3 << u"radius 1"_s;
    QTest::newRow("the first free number")
        << u"箱_1 箱_3 箱_x"_s << u"0"_s << u"box"_s << u"箱 2"_s << 1 << u"size 1 1 1"_s;
    QTest::newRow("cylinder after the current one")
        << u"A B C"_s << u"1"_s << u"cylinder"_s << u"円柱 1"_s << 2 << u"radius 1\r\nheight 1"_s;
    QTest::newRow("cone") << u"円錐_1"_s << u"0"_s << u"cone"_s << u"円錐 2"_s << 1 << u"bottomRadius 1\r\nheight 1"_s;
}

void tst_Workspace::addInOneClick()
{
    QFETCH(QString, scene);
    QFETCH(QString, selected);
    QFETCH(QString, button);
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(QString, params);
    Scene records = sceneOf(scene);
    // "_" in the tables is a space of the name.
    for (GeometryRecord &r : records)
        r.Name.replace(u'_', u' ');
    Rig rig(records);
    rig.select(rowsOf(selected));
    // The isometric view gives a defined pivot. The new component is expected at that pivot to
    // within 1e-3.
    rig.ws->lookFrom(ViewDirection::Iso);
    const std::array<float, 3> pivot = rig.ws->pivot();
    const int count = rig.doc().count();
    const int steps = rig.steps();
    QAction *action = button == u"sphere" ? rig.ws->actAddSphere
                      : button == u"box"  ? rig.ws->actAddBox
                      : button == u"cone" ? rig.ws->actAddCone
                                          : rig.ws->actAddCylinder;
    // The click goes to the toolbar's own button for the action, which must carry a tooltip.
    QWidget *toolButton = rig.ws->tools->widgetForAction(action);
    QVERIFY(toolButton);
    QVERIFY(!toolButton->toolTip().isEmpty());
    QTest::mouseClick(toolButton, Qt::LeftButton);
    QCOMPARE(rig.doc().count(), count + 1);
    QCOMPARE(rig.steps(), steps + 1);
    const GeometryRecord &added = rig.doc().record(row);
    QCOMPARE(added.Name, name);
    QCOMPARE(added.ShapeParams, params);
    for (int axis = 0; axis < 3; ++axis) {
        const SettingValue &v = axis == 0 ? added.Position.X : axis == 1 ? added.Position.Y : added.Position.Z;
        QCOMPARE_LT(std::abs(v.toText().toDouble() - pivot[size_t(axis)]), 1e-3);
    }
    // The new component becomes the only selection and the current row, in both the document and
    // the list.
    QCOMPARE(rig.doc().selection(), ComponentSelection({row}, row));
    QCOMPARE(rig.ws->componentList->currentIndex().row(), row);
    rig.doc().undoStack().undo();
    QCOMPARE(rig.doc().count(), count);
}

void tst_Workspace::addingAnExternalFileAsksForIt()
{
    Rig rig;
    const QString file = rig.folder.filePath(u"tree.wrl"_s);
    writeAllTo(file, "#VRML V2.0 utf8\nShape { geometry Box {} }\n");
    // An empty answer stands for a cancelled file prompt. Nothing is added, and the count stays at
    // the single start-up component.
    rig.prompts.answers = {QString()};
    QVERIFY(!rig.ws->addComponent(ShapeKind::External));
    QCOMPARE(rig.doc().count(), 1);
    // With a path answered, the component is external, its parameters hold the path, and it is
    // selected as current.
    rig.prompts.answers = {file};
    QVERIFY(rig.ws->addComponent(ShapeKind::External));
    const GeometryRecord &added = rig.doc().record(1);
    QCOMPARE(added.ShapeKind, ShapeKind::External);
    QCOMPARE(added.ShapeParams, file);
    QCOMPARE(added.Name, u"別ファイル 1"_s);
    QCOMPARE(rig.doc().selection().current(), 1);
}

void tst_Workspace::renameInTheList()
{
    Rig rig(sceneOf(u"A B"_s));
    rig.select({1});
    const int steps = rig.steps();
    rig.ws->actRename->trigger();
    // The list's inline editor exists only while editing, as a QLineEdit child of the list.
    QLineEdit *editor = rig.ws->componentList->findChild<QLineEdit *>();
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClicks(editor, u"Tower"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    // The list commits what the editor holds once the key is handled.
    QTRY_COMPARE(namesOf(rig.doc()), u"A Tower"_s);
    QCOMPARE(rig.steps(), steps + 1);
    QCOMPARE(rig.ws->panel->nameEdit->text(), u"Tower"_s);
    // An empty name is no rename.
    QVERIFY(!rig.ws->components->setData(rig.ws->components->index(0), QString()));
    QCOMPARE(rig.steps(), steps + 1);
}

void tst_Workspace::dragReorderIsOneStep_data()
{
    QTest::addColumn<QString>("selected");
    // to is an insertion row counted in the order before the move. 5, the row count, means after
    // the last one.
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("after"); // the selection afterwards
    QTest::newRow("one down past two") << u"0"_s << 3 << u"B C A D E"_s << u"2"_s;
    QTest::newRow("one to the top") << u"3"_s << 0 << u"D A B C E"_s << u"0"_s;
    QTest::newRow("to the end") << u"1"_s << 5 << u"A C D E B"_s << u"4"_s;
    // A and D are taken out and put back before C, giving B A D C E. They end up selected at rows
    // 1 and 2.
    QTest::newRow("two apart gather") << u"0,3"_s << 2 << u"B A D C E"_s << u"1,2"_s;
    // Moving a run of rows to a place inside or just after itself leaves the order unchanged, so
    // there is no move and no step.
    QTest::newRow("a run onto itself: nothing") << u"1,2"_s << 2 << u""_s << u""_s;
    QTest::newRow("just below itself: nothing") << u"1"_s << 2 << u""_s << u""_s;
}

void tst_Workspace::dragReorderIsOneStep()
{
    QFETCH(QString, selected);
    QFETCH(int, to);
    QFETCH(QString, order);
    QFETCH(QString, after);
    Rig rig(sceneOf(u"A B C D E"_s));
    rig.select(rowsOf(selected));
    const int steps = rig.steps();
    // The model's move is called directly with the document's selection and reports whether
    // anything moved.
    const bool moved = rig.ws->components->moveComponents(rig.doc().selection(), to);
    if (order.isEmpty()) {
        QVERIFY(!moved);
        QCOMPARE(rig.steps(), steps);
        return;
    }
    QVERIFY(moved);
    QCOMPARE(namesOf(rig.doc()), order);
    QCOMPARE(rig.doc().selection().rows(), rowsOf(after));
    // The list view's selection follows the document's selection.
    QCOMPARE(rig.ws->componentList->selectionModel()->selectedRows().size(), rowsOf(after).size());
    // The model's first row shows the new first name.
    QCOMPARE(rig.ws->components->data(rig.ws->components->index(0)).toString(), order.section(u' ', 0, 0));
    QCOMPARE(rig.steps(), steps + 1);
    // Undo restores both the order and the original selection.
    rig.doc().undoStack().undo();
    QCOMPARE(namesOf(rig.doc()), u"A B C D E"_s);
    QCOMPARE(rig.doc().selection().rows(), rowsOf(selected));
}

void tst_Workspace::switchingKeepsSceneSelectionAndHistory()
{
    QTemporaryDir dir;
    // A settings file in its own temporary folder, so the switch's remembered choice starts unset.
    QSettings settings(dir.filePath(u"plovera.conf"_s), QSettings::IniFormat);
    ScriptedPrompts prompts;
    NoPreview preview;
    frmMain classic(prompts, preview, &settings);
    QWidget *inUse = nullptr;
    // The last callback receives whichever window is now in use. The test records it to check each
    // switch.
    WorkspaceSwitch ways(
        classic, prompts, &settings, [&dir] { return dir.path(); }, [&inUse](QWidget *w) { inUse = w; });
    QVERIFY(!WorkspaceSwitch::remembered(&settings));
    ways.show();
    QVERIFY(classic.isVisible());
    // The classic window's View menu switches.
    ways.classicAction->trigger();
    Workspace *ws = ways.workspace();
    QVERIFY(ws && ws->isVisible());
    QVERIFY(!classic.isVisible());
    QCOMPARE(inUse, ws);
    QVERIFY(WorkspaceSwitch::remembered(&settings));
    QVERIFY(ws->actWorkspace->isChecked());

    ws->addComponent(ShapeKind::Sphere);
    ws->addComponent(ShapeKind::Box);
    // Rows 0 and 2 are selected with row 2 current, to be seen again in the classic window's list.
    classic.document().select(ComponentSelection({0, 2}, 2));
    const QString undo = classic.undoHistory().undoText();
    QCOMPARE(undo, u"「箱 1」の追加"_s);

    // Back to the classic window: the same scene, selection and history.
    ws->actWorkspace->trigger();
    QVERIFY(classic.isVisible());
    QVERIFY(!ws->isVisible());
    QCOMPARE(inUse, &classic);
    QVERIFY(!WorkspaceSwitch::remembered(&settings));
    QVERIFY(!ways.classicAction->isChecked());
    QCOMPARE(classic.lstGeometry->count(), 3);
    QCOMPARE(classic.lstGeometry->item(2)->text(), u"箱 1"_s);
    QCOMPARE(classic.lstGeometry->selectedItems().size(), 2);
    QCOMPARE(classic.lstGeometry->currentRow(), 2);
    QVERIFY(classic.mnuEditUndo->text().contains(undo));
    // Undo through the classic window's own menu handler, to show that the workspace follows the
    // shared history.
    classic.mnuEditUndo_Click();

    // And to the workspace again: the undone step is gone there too, and can be redone there.
    ways.setWorkspace(true, false);
    QVERIFY(ws->isVisible());
    QVERIFY(!WorkspaceSwitch::remembered(&settings)); // for this run only
    QCOMPARE(ws->components->rowCount(), 2);
    // A redo from the classic window's menu shows up in the workspace's model.
    classic.mnuEditRedo->trigger();
    QCOMPARE(ws->components->rowCount(), 3);
    QCOMPARE(ws->components->data(ws->components->index(2)).toString(), u"箱 1"_s);
    // Marked saved so that closing asks nothing.
    classic.document().markSaved(QString());
    ws->close();
}

void tst_Workspace::commandLineChoosesTheWay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("way"); // -1 as last time, 0 classic, 1 workspace, 2 refused
    QTest::newRow("neither") << QStringList{} << -1;
    QTest::newRow("--workspace") << QStringList{u"--workspace"_s} << 1;
    QTest::newRow("--classic with a file") << QStringList{u"--classic"_s, u"a.qln"_s} << 0;
    QTest::newRow("both") << QStringList{u"--classic"_s, u"--workspace"_s} << 2;
}

void tst_Workspace::commandLineChoosesTheWay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, way);
    // The program name is prepended as the first argument, as on a real command line.
    const CommandLine line = parseCommandLine(QStringList{u"plovera"_s} + arguments);
    if (way == 2) {
        QCOMPARE(line.action, CommandLine::Action::Refuse);
        // A refusal names the conflicting option in its error text.
        QVERIFY(line.error.contains(u"--workspace"_s));
        return;
    }
    QCOMPARE(line.action, CommandLine::Action::Run);
    // Neither option leaves the choice unset, so the remembered one applies.
    QCOMPARE(line.workspace.has_value(), way >= 0);
    if (way >= 0)
        QCOMPARE(*line.workspace, way == 1);
}

void tst_Workspace::titleMarksUnsavedChanges()
{
    Rig rig;
    // An unsaved document with no file shows the untitled name, and a change adds an asterisk.
    QCOMPARE(rig.ws->windowTitle(), u"無題 – Plovera"_s);
    rig.ws->addComponent(ShapeKind::Sphere);
    QCOMPARE(rig.ws->windowTitle(), u"無題* – Plovera"_s);
    const QString path = rig.folder.filePath(u"garden.qln"_s);
    rig.doc().markSaved(path);
    QCOMPARE(rig.ws->windowTitle(), u"garden.qln – Plovera"_s);
    // Undo after the save point marks the document unsaved again.
    rig.doc().undoStack().undo();
    QCOMPARE(rig.ws->windowTitle(), u"garden.qln* – Plovera"_s);
}

void tst_Workspace::viewKeysAndTurntable()
{
    Scene scene = sceneOf(u"Ground:box Ball:sphere"_s);
    // The ground is a thin 6 by 6 slab, and the small ball sits at 2 1 -1.
    scene[0].ShapeParams = u"size 6 0.2 6"_s;
    scene[1].Position = {SettingValue(u"2"_s), SettingValue(u"1"_s), SettingValue(u"-1"_s), kTrue};
    scene[1].ShapeParams = u"radius 0.25"_s;
    Rig rig(scene);
    const auto near = [](const std::array<float, 3> &a, const std::array<float, 3> &b) {
        return std::abs(a[0] - b[0]) < 1e-2f && std::abs(a[1] - b[1]) < 1e-2f && std::abs(a[2] - b[2]) < 1e-2f;
    };
    // Maps a camera-local vector into the world through the camera's orientation. An Inventor
    // camera looks along its local -z, so axis((0,0,-1)) is the view direction.
    const auto axis = [&rig](const SbVec3f &local) {
        SbVec3f world;
        rig.ws->view->view().camera()->orientation.getValue().multVec(local, world);
        return world;
    };
    // F turns round the selected ball, Home round the whole scene (the ground's middle).
    rig.select({1});
    QTest::keyClick(rig.ws->componentList, Qt::Key_F);
    QVERIFY2(near(rig.ws->pivot(), {2, 1, -1}), "F frames the selection");
    QTest::keyClick(rig.ws->componentList, Qt::Key_Home);
    QVERIFY(!near(rig.ws->pivot(), {2, 1, -1}));
    // 7 looks down from the top, Ctrl+1 from the back.
    QTest::keyClick(rig.ws->view, Qt::Key_7);
    // Looking down from the top, the view direction points almost straight down in y.
    QVERIFY(axis(SbVec3f(0, 0, -1))[1] < -0.99f);
    QTest::keyClick(rig.ws->view, Qt::Key_1, Qt::ControlModifier);
    // From the back, the view direction points along +z.
    QVERIFY(axis(SbVec3f(0, 0, -1))[2] > 0.99f);
    // Diagonal drags turn the view without tilting the horizon; dragging down looks from higher up.
    QTest::keyClick(rig.ws->view, Qt::Key_0);
    const float heightBefore = axis(SbVec3f(0, 0, -1))[1];
    QWidget *surface = rig.ws->view;
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(100, 100));
    // Six moves of (15, 4) add up to (90, 24), ending at (190, 124).
    for (int step = 1; step <= 6; ++step)
        QTest::mouseMove(surface, QPoint(100 + step * 15, 100 + step * 4));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(190, 124));
    // The camera's x axis stays level, so the horizon is not tilted.
    QCOMPARE_LT(std::abs(axis(SbVec3f(1, 0, 0))[1]), 1e-3f);
    // The camera's up vector still points upward.
    QVERIFY(axis(SbVec3f(0, 1, 0))[1] > 0);
    // A view direction with a lower y looks down more steeply, from higher up.
    QCOMPARE_LT(axis(SbVec3f(0, 0, -1))[1], heightBefore);
    // A drag is no pick: the selection stays.
    QCOMPARE(rig.doc().selection().rows(), QList<int>{1});
}

void tst_Workspace::closingAsksAboutUnsavedChanges_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::newRow("cancel keeps the window") << u"cancel"_s << false;
    QTest::newRow("no closes without saving") << u"no"_s << true;
}

void tst_Workspace::closingAsksAboutUnsavedChanges()
{
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    Rig rig;
    rig.ws->addComponent(ShapeKind::Box);
    // The scripted answer to the question that the close raises.
    rig.prompts.answers = {answer};
    // Exit in the File menu closes the window as its close box does.
    QAction *exit = nullptr;
    // The Exit action is found by its Ctrl+Q shortcut. If several match, the last one found is
    // taken.
    for (QAction *a : rig.ws->findChildren<QAction *>())
        if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q))
            exit = a;
    QVERIFY(exit);
    exit->trigger();
    // Exactly one prompt, and it is a question.
    QCOMPARE(rig.prompts.kinds(), QStringList{u"question"_s});
    QCOMPARE(rig.ws->isVisible(), !closed);
    // The document keeps both components whatever the answer, because no save or discard is done
    // here.
    QCOMPARE(rig.doc().count(), 2);
    // Hidden so that cleanup passes when a cancel left the window open.
    rig.ws->hide();
}

void tst_Workspace::viewShowsTheSceneAndMakesThePicture()
{
    Scene scene = sceneOf(u"Ground:box Ball:sphere Tower"_s);
    scene[0].ShapeParams = u"size 6 0.2 6"_s;
    scene[0].Color1 = {SettingValue(u"0.4"_s), SettingValue(u"0.7"_s), SettingValue(u"0.35"_s), kTrue};
    scene[1].Position = {SettingValue(u"-1.5"_s), SettingValue(u"1"_s), SettingValue(u"0.5"_s), kTrue};
    scene[1].Color1 = {SettingValue(u"0.9"_s), SettingValue(u"0.3"_s), SettingValue(u"0.2"_s), kTrue};
    scene[2].Position = {SettingValue(u"1.5"_s), SettingValue(u"1.1"_s), SettingValue(u"-0.5"_s), kTrue};
    scene[2].ShapeParams = u"bottomRadius 0.8\r\nheight 2"_s;
    scene[2].Color1 = {SettingValue(u"0.3"_s), SettingValue(u"0.45"_s), SettingValue(u"0.9"_s), kTrue};
    Rig rig(scene);
    rig.ws->resize(1180, 720);
    rig.select({1});
    // Axes are turned on so they appear in the frame and in the optional picture.
    rig.ws->actAxes->setChecked(true);
    rig.ws->refreshViewNow();
    QVERIFY(rig.ws->view->view().hasScene());
    // Each component's shapes are its own: a pick names it.
    const QImage frame = rig.ws->view->grabFramebuffer();
    // Every seventh pixel in each direction is sampled. More than 20 distinct colours means that
    // shaded shapes were drawn, not just a cleared background.
    QSet<QRgb> colours;
    for (int y = 0; y < frame.height(); y += 7)
        for (int x = 0; x < frame.width(); x += 7)
            colours.insert(frame.pixel(x, y));
    QVERIFY2(colours.size() > 20, "the view draws the scene");
    // The README's picture of the workspace, when asked for.
    const QString picture = qEnvironmentVariable("PLOVERA_WORKSPACE_PICTURE");
    if (!picture.isEmpty()) {
        // The wait gives the window time to paint before it is grabbed.
        QTest::qWait(200);
        QVERIFY(rig.ws->grab().save(picture));
    }
    // The README's picture of the handles: the ball with the move tool's, the tower with a measure.
    const QString handles = qEnvironmentVariable("PLOVERA_HANDLES_PICTURE");
    if (!handles.isEmpty()) {
        // Tool 4 is measure, the tool that M selects. The two clicks place points on the tower and
        // on the ground's top.
        rig.ws->actTools[4]->trigger();
        const ViewProjection seen(rig.ws->view->view(), rig.ws->view->viewport(), rig.ws->view->devicePixelRatioF());
        QTest::mouseClick(rig.ws->view, Qt::LeftButton, {}, seen.toPixel(SbVec3f(1.5f, 0.3f, 0.2f)).toPoint());
        QTest::mouseClick(rig.ws->view, Qt::LeftButton, {}, seen.toPixel(SbVec3f(0.5f, 0.1f, 2.9f)).toPoint());
        // Tool 1, move, then shows the selected ball's handles.
        rig.ws->actTools[1]->trigger();
        QTest::qWait(200);
        QVERIFY(rig.ws->grab().save(handles));
    }
}

void tst_Workspace::arrowKeysNudgeTheSelection_data()
{
    QTest::addColumn<int>("direction"); // the view's
    QTest::addColumn<bool>("snap");
    QTest::addColumn<double>("step");
    QTest::addColumn<QList<int>>("keys");   // pressed in the view; 0: the selection changes and comes back
    QTest::addColumn<QString>("positions"); // both components' "x y z" afterwards
    QTest::addColumn<int>("steps");

    // Components at 0.3 0 0 (current) and 2 1 -1.
    const auto front = int(ViewDirection::Front);
    QTest::newRow("right twice, snapped")
        << front << true << 0.5 << QList<int>{Qt::Key_Right, Qt::Key_Right} << u"1 0 0|2.7 1 -1"_s << 1;
    // Snapping applies to the current component: 0.3 snaps left to 0.25, and both move by -0.05.
    QTest::newRow("left, snapped") << front << true << 0.25 << QList<int>{Qt::Key_Left} << u"0.25 0 0|1.95 1 -1"_s << 1;
    // Without snapping, both move by the full -0.25.
    QTest::newRow("left, free") << front << false << 0.25 << QList<int>{Qt::Key_Left} << u"0.05 0 0|1.75 1 -1"_s << 1;
    // From the front, Up is +y and Page Up is toward the viewer, +z.
    QTest::newRow("up and toward") << front << false << 1.0 << QList<int>{Qt::Key_Up, Qt::Key_PageUp}
                                   << u"0.3 1 1|2 2 0"_s << 1;
    QTest::newRow("down and away") << front << false << 5.0 << QList<int>{Qt::Key_Down, Qt::Key_PageDown}
                                   << u"0.3 -5 -5|2 -4 -6"_s << 1;
    // From the top, Up goes away along -z, and Page Up comes toward the viewer along +y.
    QTest::newRow("from the top: up is away") << int(ViewDirection::Top) << false << 1.0
                                              << QList<int>{Qt::Key_Up, Qt::Key_PageUp} << u"0.3 1 -1|2 2 -2"_s << 1;
    // From the right, the view's right is the world's -z.
    QTest::newRow("from the right: right is away")
        << int(ViewDirection::Right) << false << 0.1 << QList<int>{Qt::Key_Right} << u"0.3 0 -0.1|2 1 -1.1"_s << 1;
    // The 0 entry reselects between the two presses, so the presses make two steps, each moving 1
    // along x.
    QTest::newRow("a new selection starts a step")
        << front << false << 1.0 << QList<int>{Qt::Key_Right, 0, Qt::Key_Right} << u"2.3 0 0|4 1 -1"_s << 2;
}

void tst_Workspace::arrowKeysNudgeTheSelection()
{
    QFETCH(int, direction);
    QFETCH(bool, snap);
    QFETCH(double, step);
    QFETCH(QList<int>, keys);
    QFETCH(QString, positions);
    QFETCH(int, steps);

    Scene scene = sceneOf(u"A B"_s);
    scene[0].Position = {SettingValue(u"0.3"_s), SettingValue(u"0"_s), SettingValue(u"0"_s), kTrue};
    scene[1].Position = {SettingValue(u"2"_s), SettingValue(u"1"_s), SettingValue(u"-1"_s), kTrue};
    Rig rig(scene);
    const Scene before = rig.doc().records();
    rig.select({0, 1});
    rig.ws->actSnap->setChecked(snap);
    // The grid step is chosen by its data value in the combo box.
    rig.ws->gridSteps->setCurrentIndex(rig.ws->gridSteps->findData(step));
    rig.ws->lookFrom(ViewDirection(direction));
    // The view needs focus, or the arrow keys go elsewhere.
    rig.ws->view->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(rig.ws->view->hasFocus());
    const int stepsBefore = rig.steps();
    for (int key : keys) {
        // A 0 entry changes the selection and sets it back, with no key press.
        if (key == 0) {
            rig.select({1});
            rig.select({0, 1});
        } else {
            QTest::keyClick(rig.ws->view, Qt::Key(key));
        }
    }
    QStringList written;
    for (const GeometryRecord &r : rig.doc().records())
        written << QStringList{r.Position.X.toText(), r.Position.Y.toText(), r.Position.Z.toText()}.join(u' ');
    QCOMPARE(written.join(u'|'), positions);
    QCOMPARE(rig.steps() - stepsBefore, steps);
    // Undoing exactly the expected number of steps must restore every record.
    for (int i = 0; i < steps; ++i)
        rig.doc().undoStack().undo();
    QVERIFY(rig.doc().records() == before);
}

void tst_Workspace::gridSettingsAreRemembered()
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(u"p.conf"_s), QSettings::IniFormat);
    ScriptedPrompts prompts;
    NoPreview preview;
    frmMain classic(prompts, preview);
    {
        Workspace ws(classic, prompts, &settings, [&] { return dir.path(); });
        // The defaults with empty settings: snapping on, a grid of 0.5 and local axes off.
        QVERIFY(ws.actSnap->isChecked());
        QCOMPARE(ws.gridStep(), 0.5);
        QVERIFY(!ws.actLocalAxes->isChecked());
        ws.actSnap->trigger();
        ws.actLocalAxes->trigger();
        ws.gridSteps->setCurrentIndex(ws.gridSteps->findData(5.0));
    }
    Workspace again(classic, prompts, &settings, [&] { return dir.path(); });
    QVERIFY(!again.actSnap->isChecked());
    QCOMPARE(again.gridStep(), 5.0);
    QVERIFY(again.actLocalAxes->isChecked());
    classic.document().markSaved(QString());
}

void tst_Workspace::statusBarShowsTheSelectionsSize()
{
    Scene scene = sceneOf(u"A:box B:sphere"_s);
    // The box's scale is 1 2 0.5, so alone it measures 1 × 2 × 0.5.
    scene[0].Scale = {SettingValue(u"1"_s), SettingValue(u"2"_s), SettingValue(u"0.5"_s), kTrue};
    scene[1].Position = {SettingValue(u"3"_s), SettingValue(u"0"_s), SettingValue(u"0"_s), kTrue};
    Rig rig(scene);
    QVERIFY(rig.ws->selectionSize->text().isEmpty());
    rig.select({0});
    QCOMPARE(rig.ws->selectionSize->text(), u"大きさ 1 × 2 × 0.5"_s);
    // Both: from the box's left face at -0.5 to the sphere's right at 4.
    rig.select({0, 1});
    // The widths add up from -0.5 to 4, giving 4.5. The height is the larger of 2 and 2. The depth
    // is the sphere's 2 against the box's 0.5.
    QCOMPARE(rig.ws->selectionSize->text(), u"大きさ 4.5 × 2 × 2"_s);
    // A change shows once the view has it.
    rig.doc().changeRecords(u"scale"_s, {0}, [](GeometryRecord &r) { r.Scale.Y = SettingValue(u"4"_s); });
    rig.ws->refreshViewNow();
    QCOMPARE(rig.ws->selectionSize->text(), u"大きさ 4.5 × 4 × 2"_s);
    rig.select({});
    QVERIFY(rig.ws->selectionSize->text().isEmpty());
}

void tst_Workspace::toolKeysActInTheView_data()
{
    QTest::addColumn<int>("key");
    // The index into actTools that the key should check.
    QTest::addColumn<int>("tool"); // of actTools
    QTest::addColumn<int>("handles");

    QTest::newRow("W moves") << int(Qt::Key_W) << 1 << int(HandleTool::Move);
    QTest::newRow("E turns") << int(Qt::Key_E) << 2 << int(HandleTool::Turn);
    QTest::newRow("R sizes") << int(Qt::Key_R) << 3 << int(HandleTool::Size);
    QTest::newRow("M measures, without handles") << int(Qt::Key_M) << 4 << int(HandleTool::None);
}

void tst_Workspace::toolKeysActInTheView()
{
    QFETCH(int, key);
    QFETCH(int, tool);
    QFETCH(int, handles);
    Rig rig(sceneOf(u"A:box"_s));
    rig.select({0});
    // In the list the letters are the list's.
    rig.ws->componentList->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(rig.ws->componentList->hasFocus());
    QTest::keyClick(rig.ws->componentList, Qt::Key(key));
    // Picking, tool 0, stays checked, and no handles are shown.
    QVERIFY(rig.ws->actTools[0]->isChecked());
    QCOMPARE(rig.ws->viewTools->handles().tool(), HandleTool::None);
    rig.ws->view->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(rig.ws->view->hasFocus());
    QTest::keyClick(rig.ws->view, Qt::Key(key));
    // In the view the letter checks its tool and shows the matching handles.
    QVERIFY(rig.ws->actTools[size_t(tool)]->isChecked());
    QCOMPARE(int(rig.ws->viewTools->handles().tool()), handles);
    // No selection, no handles; Q goes back to picking.
    rig.select({});
    QCOMPARE(rig.ws->viewTools->handles().tool(), HandleTool::None);
    rig.select({0});
    // Q returns to picking and hides the handles.
    QTest::keyClick(rig.ws->view, Qt::Key_Q);
    QVERIFY(rig.ws->actTools[0]->isChecked());
    QCOMPARE(rig.ws->viewTools->handles().tool(), HandleTool::None);
}

void tst_Workspace::draggingAnArrowMovesLiveAndIsOneStep_data()
{
    QTest::addColumn<bool>("snap");
    QTest::addColumn<int>("keys");      // held while dragging
    QTest::addColumn<double>("pixels"); // how far the box follows, at the handles' middle (0: to the grid)

    QTest::newRow("snapped: the position lands on the grid") << true << 0 << 0.0;
    QTest::newRow("free") << false << 0 << 100.0;
    // Ctrl turns snapping off for this drag even with the snap action on.
    QTest::newRow("Ctrl leaves snapping off") << true << int(Qt::ControlModifier) << 100.0;
    // With Shift, a 100 pixel drag moves as far as 10 pixels would.
    QTest::newRow("Shift is ten times finer") << false << int(Qt::ShiftModifier) << 10.0;
}

// The separate preview window's view takes the same tools by their keys, for the classic window's
// document; its menus stay as they are.
void tst_Workspace::thePreviewWindowTakesTheTools()
{
    QTemporaryDir program;
    ScriptedPrompts prompts;
    // The controller writes its preview file into this folder.
    PreviewController controller(prompts, [&] { return program.path(); });
    frmMain classic(prompts, controller);
    Scene scene = sceneOf(u"B:box"_s);
    scene[0].ShapeParams = u"size 1 1 1"_s;
    scene[0].Position = {SettingValue(u"0.3"_s), SettingValue(u"0"_s), SettingValue(u"0"_s), kTrue};
    classic.document().reset(scene, QString(), false);
    classic.document().select(ComponentSelection({0}, 0));
    // Opens the preview window on the classic window's document.
    controller.previewCommand(classic.sceneDocument(), QString());
    frmPreview *preview = controller.window();
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    VrmlBrowser *view = preview->WebBrowser1;
    // The view is waited on until it has finished reading the scene, so the handles have something
    // to sit on.
    QTRY_VERIFY(!view->reading());
    auto *tools = preview->findChild<ViewTools *>();
    QVERIFY(tools);
    const QList<QAction *> menusBefore = preview->menuBar()->actions();

    preview->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(view->hasFocus());
    QTest::keyClick(view, Qt::Key_W);
    QCOMPARE(tools->tool(), ViewTools::Tool::Move);
    // The pixel of the x-axis arrow of the move handles.
    const std::optional<QPointF> arrow = tools->gripPixel({Grip::Axis, 0});
    QVERIFY(arrow);
    const QByteArray written = readAllOf(QDir(program.path()).filePath(u"preview.wrl"_s));
    const int steps = classic.undoHistory().count();
    // While the button is held, the status bar gains a label, and neither the history nor the
    // preview file changes.
    dragMouse(view, *arrow, {*arrow + QPointF(100, 0)}, {}, false);
    QVERIFY(preview->statusBar()->findChildren<QLabel *>().size() > 1);
    QCOMPARE(classic.undoHistory().count(), steps);
    QCOMPARE(readAllOf(QDir(program.path()).filePath(u"preview.wrl"_s)), written);
    // Letting go writes the move as one step.
    QTest::mouseRelease(view, Qt::LeftButton, {}, (*arrow + QPointF(100, 0)).toPoint());
    QCOMPARE(classic.undoHistory().count(), steps + 1);
    // Snapped to the grid (0.5 without settings), to the right of where it stood.
    const double x = classic.document().record(0).Position.X.toText().toDouble();
    // The x value must be an exact multiple of 0.5 and lie to the right of 0.3.
    QVERIFY2(x > 0.3 && std::fmod(x, 0.5) == 0, qPrintable(QString::number(x)));
    QCOMPARE(classic.document().record(0).Position.Y.toText(), u"0"_s);
    // The preview follows the edit, and undo puts it back.
    QTRY_VERIFY(readAllOf(QDir(program.path()).filePath(u"preview.wrl"_s)) != written);
    classic.document().undoStack().undo();
    QCOMPARE(positionText(classic.document().record(0)), u"0.3 0 0"_s);

    // The arrow keys and Page Up nudge the selection along the view's axes, one step for them all.
    view->view().camera()->orientation.setValue(SbRotation::identity());
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Up, Qt::Key_PageUp})
        QTest::keyClick(view, key);
    // On the 0.5 grid, Right twice takes x from 0.3 to 0.5 and then to 1. Up snaps y to 0.5, and
    // Page Up snaps z to 0.5. All four keys make one step.
    QCOMPARE(positionText(classic.document().record(0)), u"1 0.5 0.5"_s);
    QCOMPARE(classic.undoHistory().count(), steps + 1);
    classic.document().undoStack().undo();
    QCOMPARE(positionText(classic.document().record(0)), u"0.3 0 0"_s);
    // The preview window's menu bar is unchanged by the tools.
    QCOMPARE(preview->menuBar()->actions(), menusBefore);
    classic.document().markSaved(QString());
    // Marked saved first, so closing the controller's window asks nothing.
    controller.closeForGood();
}

void tst_Workspace::draggingAnArrowMovesLiveAndIsOneStep()
{
    QFETCH(bool, snap);
    QFETCH(int, keys);
    QFETCH(double, pixels);
    Scene scene = sceneOf(u"B:box"_s);
    scene[0].ShapeParams = u"size 1 1 1"_s;
    scene[0].Position = {SettingValue(u"0.3"_s), SettingValue(u"0"_s), SettingValue(u"0"_s), kTrue};
    Rig rig(scene);
    const Scene before = rig.doc().records();
    rig.select({0});
    rig.ws->actSnap->setChecked(snap);
    rig.ws->lookFrom(ViewDirection::Front);
    // Tool 1 is move.
    rig.ws->actTools[1]->trigger();
    const std::optional<QPointF> arrow = rig.ws->viewTools->gripPixel({Grip::Axis, 0});
    QVERIFY(arrow);
    // The x arrow is drawn in red over the box it starts inside.
    const QImage frame = rig.ws->view->grabFramebuffer();
    // The framebuffer is in device pixels, so the widget point is scaled by the device pixel
    // ratio.
    const QColor drawn = frame.pixelColor((*arrow * rig.ws->view->devicePixelRatioF()).toPoint());
    QVERIFY2(drawn.red() > 200 && drawn.green() < 120 && drawn.blue() < 120, qPrintable(drawn.name()));
    // Under the mouse it turns yellow: it would be taken.
    QMouseEvent hover(QEvent::MouseMove, *arrow, rig.ws->view->mapToGlobal(*arrow), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(rig.ws->view, &hover);
    const QColor hovered =
        rig.ws->view->grabFramebuffer().pixelColor((*arrow * rig.ws->view->devicePixelRatioF()).toPoint());
    QVERIFY2(hovered.red() > 200 && hovered.green() > 180 && hovered.blue() < 100, qPrintable(hovered.name()));

    const double perPixel = pixelLength(*rig.ws);
    // The box follows the mouse along x by pixels times the pixel length. With a pixel length of
    // 0.01, the free case expects 1.3 and the Shift case 0.4. The snapped case is the free end
    // point put on the 0.5 grid.
    const double expected = pixels > 0 ? 0.3 + pixels * perPixel : placement::snapped(0.3 + 100 * perPixel, 0.5, 0);
    const QString previewFile = QDir(rig.folder.path()).filePath(u"preview.wrl"_s);
    const QByteArray writtenBefore = readAllOf(previewFile);
    QVERIFY(!writtenBefore.isEmpty());
    const int stepsBefore = rig.steps();
    const QPointF end = *arrow + QPointF(100, 0);
    // The drag is held, so the live state can be checked before release.
    dragMouse(rig.ws->view, *arrow, {end}, Qt::KeyboardModifiers(keys), false);
    // Live: the node shown has moved; the document, its history and the view's file have not.
    SoVRMLTransform *node = shownNode(*rig.ws, 0);
    QVERIFY(node);
    QCOMPARE_LT(std::abs(double(node->translation.getValue()[0]) - expected), 2e-3);
    QVERIFY(rig.doc().records() == before);
    QCOMPARE(rig.steps(), stepsBefore);
    QCOMPARE(readAllOf(previewFile), writtenBefore);
    if (pixels == 0)
        QCOMPARE(rig.ws->toolStatus->text(), u"移動 Δx %1  Δy 0  Δz 0"_s.arg(ViewTools::amountText(expected - 0.3)));
    else
        QVERIFY(rig.ws->toolStatus->text().startsWith(u"移動 Δx "_s));

    QTest::mouseRelease(rig.ws->view, Qt::LeftButton, Qt::KeyboardModifiers(keys), end.toPoint());
    QCOMPARE(rig.steps(), stepsBefore + 1);
    const GeometryRecord &moved = rig.doc().record(0);
    if (pixels == 0)
        QCOMPARE(moved.Position.X.toText(), numberText(expected));
    else
        QCOMPARE_LT(std::abs(moved.Position.X.toText().toDouble() - expected), 2e-3);
    QCOMPARE(moved.Position.Y.toText(), u"0"_s);
    QCOMPARE(moved.Position.Z.toText(), u"0"_s);
    // The tool's status text clears once the drag ends.
    QVERIFY(rig.ws->toolStatus->text().isEmpty());
    // The preview file changes only after the view is refreshed with the written record.
    rig.ws->refreshViewNow();
    QVERIFY(readAllOf(previewFile) != writtenBefore);
    rig.doc().undoStack().undo();
    QVERIFY(rig.doc().records() == before);
}

void tst_Workspace::escapeOrRightButtonPutsBack_data()
{
    QTest::addColumn<bool>("escape"); // or the right button
    QTest::newRow("Esc") << true;
    QTest::newRow("right button") << false;
}

void tst_Workspace::escapeOrRightButtonPutsBack()
{
    QFETCH(bool, escape);
    Scene scene = sceneOf(u"A:box B:box"_s);
    scene[1].Position = {SettingValue(u"3"_s), SettingValue(u"0"_s), SettingValue(u"0"_s), kTrue};
    Rig rig(scene);
    const Scene before = rig.doc().records();
    rig.select({0, 1});
    rig.ws->lookFrom(ViewDirection::Front);
    rig.ws->actTools[1]->trigger();
    // The y-axis arrow, dragged 60 pixels upward, moves both selected boxes.
    const std::optional<QPointF> arrow = rig.ws->viewTools->gripPixel({Grip::Axis, 1});
    QVERIFY(arrow);
    const int stepsBefore = rig.steps();
    const SbRotation camera = rig.ws->view->view().camera()->orientation.getValue();
    dragMouse(rig.ws->view, *arrow, {*arrow + QPointF(0, -60)}, {}, false);
    // The second box's shown node has moved off y 0 while the drag is live.
    QVERIFY(std::abs(shownNode(*rig.ws, 1)->translation.getValue()[1]) > 0.1f);
    if (escape) {
        QTest::keyClick(rig.ws->view, Qt::Key_Escape);
    } else {
        QTest::mousePress(rig.ws->view, Qt::RightButton, {}, (*arrow + QPointF(0, -60)).toPoint());
        QTest::mouseRelease(rig.ws->view, Qt::RightButton, {}, (*arrow + QPointF(0, -60)).toPoint());
    }
    // Either way the drag is cancelled, and both shown nodes are back where they were.
    QVERIFY(!rig.ws->viewTools->dragging());
    QCOMPARE(shownNode(*rig.ws, 0)->translation.getValue(), SbVec3f(0, 0, 0));
    QCOMPARE(shownNode(*rig.ws, 1)->translation.getValue(), SbVec3f(3, 0, 0));
    QVERIFY(rig.ws->toolStatus->text().isEmpty());
    // The rest of that press neither turns the view nor picks.
    QTest::mouseEvent(QTest::MouseMove, rig.ws->view, Qt::NoButton, {}, (*arrow + QPointF(40, 0)).toPoint());
    QTest::mouseRelease(rig.ws->view, Qt::LeftButton, {}, (*arrow + QPointF(40, 0)).toPoint());
    QVERIFY(rig.ws->view->view().camera()->orientation.getValue() == camera);
    QCOMPARE(rig.doc().selection().rows(), (QList<int>{0, 1}));
    QCOMPARE(rig.steps(), stepsBefore);
    QVERIFY(rig.doc().records() == before);
}

void tst_Workspace::turnAndSizeGoRoundTheSelectionsCentre_data()
{
    QTest::addColumn<int>("tool"); // of actTools
    QTest::addColumn<int>("grip");
    QTest::addColumn<int>("axis");
    QTest::addColumn<QString>("how"); // "type:…", "quarter" (round the ring), "drag:dx,dy"
    QTest::addColumn<QString>("positions");
    QTest::addColumn<QString>("rotation");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QString>("step");

    // Boxes at 1 0 0 and 3 0 0: their centre is 2 0 0.
    const QString quarterTurn = u"0 0 1 1.5707963267949"_s;
    // Turning 90 degrees about z around the centre 2 0 0 takes box A's offset (-1,0) to (0,-1),
    // giving 2 -1 0. Box B's offset (1,0) goes to (0,1), giving 2 1 0.
    QTest::newRow("turn: 90 typed") << 2 << int(Grip::Ring) << 2 << u"type:90"_s << u"2 -1 0|2 1 0"_s << quarterTurn
                                    << QString() << u"2 個の部品の回転"_s;
    QTest::newRow("turn: a quarter round the ring, snapped")
        << 2 << int(Grip::Ring) << 2 << u"quarter"_s << u"2 -1 0|2 1 0"_s << quarterTurn << QString()
        << u"2 個の部品の回転"_s;
    // Doubling along x around the centre takes the offsets -1 and +1 to -2 and +2, so the
    // positions become 0 and 4.
    QTest::newRow("size: 2 typed on x") << 3 << int(Grip::Axis) << 0 << u"type:2"_s << u"0 0 0|4 0 0"_s << QString()
                                        << u"2 1 1"_s << u"2 個の部品の拡大縮小"_s;
    QTest::newRow("size: x dragged its own length, snapped")
        << 3 << int(Grip::Axis) << 0 << u"drag:90,0"_s << u"0 0 0|4 0 0"_s << QString() << u"2 1 1"_s
        << u"2 個の部品の拡大縮小"_s;
    // Halving all ways takes the offsets to ±0.5, so the positions become 1.5 and 2.5.
    QTest::newRow("size: 0.5 typed on the middle box")
        << 3 << int(Grip::Uniform) << -1 << u"type:0.5"_s << u"1.5 0 0|2.5 0 0"_s << QString() << u"0.5 0.5 0.5"_s
        << u"2 個の部品の拡大縮小"_s;
}

void tst_Workspace::turnAndSizeGoRoundTheSelectionsCentre()
{
    QFETCH(int, tool);
    QFETCH(int, grip);
    QFETCH(int, axis);
    QFETCH(QString, how);
    QFETCH(QString, positions);
    QFETCH(QString, rotation);
    QFETCH(QString, scale);
    QFETCH(QString, step);
    Scene scene = sceneOf(u"A:box B:box"_s);
    // Rotation and scale start disabled, so their text is empty unless the tool writes them.
    for (GeometryRecord &r : scene) {
        r.ShapeParams = u"size 1 1 1"_s;
        r.Rotation.Enabled = kFalse;
        r.Scale.Enabled = kFalse;
    }
    scene[0].Position = {SettingValue(u"1"_s), SettingValue(u"0"_s), SettingValue(u"0"_s), kTrue};
    scene[1].Position = {SettingValue(u"3"_s), SettingValue(u"0"_s), SettingValue(u"0"_s), kTrue};
    Rig rig(scene);
    rig.select({0, 1});
    rig.ws->lookFrom(ViewDirection::Front);
    rig.ws->actTools[size_t(tool)]->trigger();
    const std::optional<QPointF> held = rig.ws->viewTools->gripPixel({Grip::Kind(grip), axis});
    QVERIFY(held);
    const int stepsBefore = rig.steps();
    const bool typed = how.startsWith(u"type:");
    if (typed) {
        // A short drag grabs the grip, then the typed digits give the amount. Return is pressed
        // before the button is released.
        dragMouse(rig.ws->view, *held, {*held + QPointF(3, 3)}, {}, false);
        QTest::keyClicks(rig.ws->view, how.mid(5));
    } else if (how == u"quarter") {
        // From the ring's point round a quarter the way the hands of a clock do not.
        const QPointF middle = *rig.ws->viewTools->gripPixel({Grip::Uniform, -1});
        const QPointF r = *held - middle;
        // The widget's y grows downward, so y is negated to measure angles counter-clockwise on
        // screen. Six steps of π/12 make π/2.
        const double start = std::atan2(-r.y(), r.x());
        const double radius = std::hypot(r.x(), r.y());
        QList<QPointF> path;
        for (int k = 1; k <= 6; ++k) {
            const double a = start + k * std::numbers::pi / 12;
            path << middle + QPointF(radius * std::cos(a), -radius * std::sin(a));
        }
        dragMouse(rig.ws->view, *held, path, {}, false);
    } else {
        const QStringList by = how.mid(5).split(u',');
        dragMouse(rig.ws->view, *held, {*held + QPointF(by[0].toDouble(), by[1].toDouble())}, {}, false);
    }
    // What the view shows as the drag ends, to hold the written text against.
    const SbMatrix shown[] = {matrixOf(*shownNode(*rig.ws, 0)), matrixOf(*shownNode(*rig.ws, 1))};
    if (typed)
        QTest::keyClick(rig.ws->view, Qt::Key_Return);
    QTest::mouseRelease(rig.ws->view, Qt::LeftButton, {}, held->toPoint());

    // A turn or resize of both components is one step, and the selection survives it.
    QCOMPARE(rig.steps(), stepsBefore + 1);
    QCOMPARE(rig.doc().undoStack().undoText(), step);
    QCOMPARE(positionText(rig.doc().record(0)) + u'|' + positionText(rig.doc().record(1)), positions);
    for (int row : {0, 1}) {
        const GeometryRecord &r = rig.doc().record(row);
        QCOMPARE(rotationText(r), rotation);
        QCOMPARE(scaleText(r), scale);
        // The matrix built from the written text must equal what the view showed as the drag
        // ended.
        const SbMatrix written = coinMatrix(r);
        QVERIFY2(sameMatrix(written, shown[row]), qPrintable(matrixText(written) + u" ≠ "_s + matrixText(shown[row])));
    }
    QCOMPARE(rig.doc().selection().rows(), (QList<int>{0, 1}));
}

void tst_Workspace::draggingASelectedShapeMovesItFacingTheCamera()
{
    Scene scene = sceneOf(u"B:box S:sphere"_s);
    // A 2 × 2 × 2 box has its front face at z 1. The sphere sits well to the right.
    scene[0].ShapeParams = u"size 2 2 2"_s;
    scene[1].ShapeParams = u"radius 0.5"_s;
    scene[1].Position = {SettingValue(u"3"_s), SettingValue(u"0"_s), SettingValue(u"0"_s), kTrue};
    Rig rig(scene);
    rig.select({0});
    // Snapping off, so the move equals the mouse offset times the pixel length.
    rig.ws->actSnap->setChecked(false);
    rig.ws->lookFrom(ViewDirection::Front);
    rig.ws->actTools[1]->trigger();
    const ViewProjection seen(rig.ws->view->view(), rig.ws->view->viewport(), rig.ws->view->devicePixelRatioF());
    // The box's front face low on the left, away from the handles.
    const QPointF face = seen.toPixel(SbVec3f(-0.7f, -0.7f, 1));
    // No grip lies under the face point, so the press grabs the shape itself.
    QCOMPARE(rig.ws->viewTools->handles().gripAt(face, seen).kind, Grip::None);
    const double perPixel = pixelLength(*rig.ws);
    const int stepsBefore = rig.steps();
    // Dragging (40, -20) in widget pixels moves the box 40 pixels right and 20 up in a plane
    // facing the camera, leaving z at 0.
    dragMouse(rig.ws->view, face, {face + QPointF(40, -20)});
    QCOMPARE(rig.steps(), stepsBefore + 1);
    const placement::Vec3 p = placement::positionOf(rig.doc().record(0));
    QCOMPARE_LT(std::abs(p[0] - 40 * perPixel), 2e-3);
    QCOMPARE_LT(std::abs(p[1] - 20 * perPixel), 2e-3);
    QCOMPARE(rig.doc().record(0).Position.Z.toText(), u"0"_s);
    QCOMPARE(rig.doc().undoStack().undoText(), u"「B」の移動"_s);
    // A click with Move is still a pick, on the selection or off it.
    rig.ws->refreshViewNow();
    // A click on the sphere's front at z 0.5 selects only the sphere and adds no step.
    QTest::mouseClick(rig.ws->view, Qt::LeftButton, {}, seen.toPixel(SbVec3f(3, 0, 0.5f)).toPoint());
    QCOMPARE(rig.doc().selection().rows(), QList<int>{1});
    QCOMPARE(rig.steps(), stepsBefore + 1);
}

void tst_Workspace::measureBetweenTwoFaces()
{
    Scene scene = sceneOf(u"A:box B:box"_s);
    for (GeometryRecord &r : scene)
        r.ShapeParams = u"size 1 1 1"_s;
    // Box B is raised 0.5, so the two faces differ by 3 in x, 0.4 in y at the clicked points, and
    // 0 in z.
    scene[1].Position = {SettingValue(u"3"_s), SettingValue(u"0.5"_s), SettingValue(u"0"_s), kTrue};
    Rig rig(scene);
    rig.ws->lookFrom(ViewDirection::Front);
    rig.ws->view->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(rig.ws->view->hasFocus());
    // M switches to measuring while the view has focus.
    QTest::keyClick(rig.ws->view, Qt::Key_M);
    const ViewProjection seen(rig.ws->view->view(), rig.ws->view->viewport(), rig.ws->view->devicePixelRatioF());
    // Each box's front face, at z 0.5.
    QTest::mouseClick(rig.ws->view, Qt::LeftButton, {}, seen.toPixel(SbVec3f(0.2f, 0, 0.5f)).toPoint());
    // After the first click the status shows a partial reading.
    QVERIFY(!rig.ws->toolStatus->text().isEmpty());
    QTest::mouseClick(rig.ws->view, Qt::LeftButton, {}, seen.toPixel(SbVec3f(3.2f, 0.4f, 0.5f)).toPoint());
    const QRegularExpressionMatch found =
        QRegularExpression(u"^距離 (\\S+)  Δx (\\S+)  Δy (\\S+)  Δz (\\S+)$"_s).match(rig.ws->toolStatus->text());
    QVERIFY2(found.hasMatch(), qPrintable(rig.ws->toolStatus->text()));
    // A pixel's worth of the click's place either way; the faces' depth exactly.
    const double pixel = 2 * pixelLength(*rig.ws);
    QCOMPARE_LT(std::abs(found.captured(1).toDouble() - std::hypot(3.0, 0.4)), pixel);
    QCOMPARE_LT(std::abs(found.captured(2).toDouble() - 3), pixel);
    QCOMPARE_LT(std::abs(found.captured(3).toDouble() - 0.4), pixel);
    QCOMPARE(found.captured(4), u"0"_s);
    QVERIFY(rig.ws->viewTools->handles().measureShown());
    // The clicks measured, they picked nothing.
    QVERIFY(rig.doc().selection().rows().isEmpty());
    // Esc clears both the reading and its drawing.
    QTest::keyClick(rig.ws->view, Qt::Key_Escape);
    QVERIFY(rig.ws->toolStatus->text().isEmpty());
    QVERIFY(!rig.ws->viewTools->handles().measureShown());
}

void tst_Workspace::localAxesAreTheCurrentComponents_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<int>("tool"); // of actTools
    QTest::addColumn<int>("grip");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("positions");
    QTest::addColumn<QString>("rotations");

    // A current component turned a quarter about z (its x is the world's y) at 0 0 0, another at 2 0 0.
    const QString quarter = u"0 0 1 1.5707963267949"_s;
    // With world axes, a move of 1 along x adds 1 to x for both.
    QTest::newRow("move along the world's x")
        << false << 1 << int(Grip::Axis) << u"1"_s << u"1 0 0|3 0 0"_s << quarter + u'|';
    // Box A's own x is the world's y, so both boxes move 1 along y.
    QTest::newRow("move along its own x")
        << true << 1 << int(Grip::Axis) << u"1"_s << u"0 1 0|2 1 0"_s << quarter + u'|';
    // The centre 1 0 0 lies on the world's x axis, so turning about it leaves both positions and
    // changes only the rotations.
    QTest::newRow("turn about the world's x")
        << false << 2 << int(Grip::Ring) << u"90"_s << u"0 0 0|2 0 0"_s
        << u"0.577350269189626 -0.577350269189626 0.577350269189626 2.0943951023932|1 0 0 1.5707963267949"_s;
    // Round the centre 1 0 0: about the world's y the two swing out of the x axis.
    QTest::newRow("turn about its own x")
        << true << 2 << int(Grip::Ring) << u"90"_s << u"1 0 1|1 0 -1"_s
        << u"0.577350269189626 0.577350269189626 0.577350269189626 2.0943951023932|0 1 0 1.5707963267949"_s;
}

void tst_Workspace::localAxesAreTheCurrentComponents()
{
    QFETCH(bool, local);
    QFETCH(int, tool);
    QFETCH(int, grip);
    QFETCH(QString, typed);
    QFETCH(QString, positions);
    QFETCH(QString, rotations);
    Scene scene = sceneOf(u"A:box B:box"_s);
    scene[0].Position = {SettingValue(u"0"_s), SettingValue(u"0"_s), SettingValue(u"0"_s), kTrue};
    scene[0].Rotation = {SettingValue(u"0"_s), SettingValue(u"0"_s), SettingValue(u"1"_s),
                         SettingValue(u"1.5707963267949"_s), kTrue};
    scene[1].Position = {SettingValue(u"2"_s), SettingValue(u"0"_s), SettingValue(u"0"_s), kTrue};
    scene[1].Rotation.Enabled = kFalse;
    Rig rig(scene);
    // Box A, the turned one, is current, so its axes are the local ones.
    rig.doc().select(ComponentSelection({0, 1}, 0));
    rig.ws->actLocalAxes->setChecked(local);
    rig.ws->lookFrom(ViewDirection::Iso);
    rig.ws->actTools[size_t(tool)]->trigger();
    const std::optional<QPointF> held = rig.ws->viewTools->gripPixel({Grip::Kind(grip), 0});
    QVERIFY(held);
    // A short drag grabs the grip, and the typed amount with Return sets it before release.
    dragMouse(rig.ws->view, *held, {*held + QPointF(3, 3)}, {}, false);
    QTest::keyClicks(rig.ws->view, typed);
    QTest::keyClick(rig.ws->view, Qt::Key_Return);
    QTest::mouseRelease(rig.ws->view, Qt::LeftButton, {}, held->toPoint());
    QCOMPARE(positionText(rig.doc().record(0)) + u'|' + positionText(rig.doc().record(1)), positions);
    // The stored quarter turn is π/2 to 15 digits: the turn composed with it is as near.
    const QString turned = rotationText(rig.doc().record(0)) + u'|' + rotationText(rig.doc().record(1));
    // Splitting on spaces and the bar keeps a disabled rotation as an empty token. Emptiness must
    // match first, then each number must agree within 1e-12.
    const QStringList got = turned.split(QRegularExpression(u"[ |]"_s));
    const QStringList want = rotations.split(QRegularExpression(u"[ |]"_s));
    QCOMPARE(got.size(), want.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        QVERIFY2(got[i].isEmpty() == want[i].isEmpty() && std::abs(got[i].toDouble() - want[i].toDouble()) < 1e-12,
                 qPrintable(turned));
}

// QTEST_MAIN builds the application and runs the slots. The moc output is included because the
// class with Q_OBJECT is declared in this source file.
QTEST_MAIN(tst_Workspace)
#include "tst_workspace.moc"
