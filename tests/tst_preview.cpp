/*
 * Tests the preview end to end. VrmlBrowser reads VRML files into a Coin view, PreviewController
 * owns the frmPreview window and turns a Scene into preview.wrl, and RefreshPreview writes that
 * file and then either refreshes or navigates a BrowserControl. init gives every test its own
 * temporary folder and a shown 200 by 200 browser; cleanup destroys the browser and requires that
 * no top-level window is left, so tests that open a controller end with closeForGood. Most tests
 * write files with write(), navigate to them, and judge the result by the colour of the centre
 * pixel or by pixels found in a grabbed frame. FlakyBrowser counts calls and can refuse
 * navigation, so RefreshPreview's retries and its choice between Refresh and Navigate can be
 * checked without drawing.
 */
#include "files/vrmlwriter.h"
#include "gltestsupport.h"
#include "platform/programfolder.h"
#include "preview/componentnodes.h"
#include "preview/frmpreview.h"
#include "preview/frmwarnings.h"
#include "preview/previewcontroller.h"
#include "preview/refreshpreview.h"
#include "preview/savepicture.h"
#include "preview/vrmlbrowser.h"
#include "render/mergeddrawing.h"
#include "render/sceneblocks.h"
#include "scene/paths.h"
#include "scriptedprompts.h"
#include "testutil.h"
#include "vrml/vrmlsetup.h"
#include "vrml/vrmlsplit.h"
#include "vrmlfixtures.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/VRMLnodes/SoVRMLAppearance.h>
#include <Inventor/VRMLnodes/SoVRMLCone.h>
#include <Inventor/VRMLnodes/SoVRMLMaterial.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/VRMLnodes/SoVRMLTransform.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Lets QTest data columns and QFETCH carry GeometryRecord and Scene values.
Q_DECLARE_METATYPE(GeometryRecord)
Q_DECLARE_METATYPE(Scene)

namespace {

// A browser that fails its first failures calls of each kind, and counts every call.
class FlakyBrowser : public BrowserControl
{
public:
    // The number of Navigate calls that fail before one succeeds. It is decremented on every call,
    // so a value of 3 makes calls one to three fail and the fourth succeed.
    int navigateFailures = 0;
    // Call counters that the tests read after RefreshPreview returns.
    int navigates = 0, refreshes = 0, locations = 0;
    // What LocationURL reports: empty until a Navigate succeeds, then the file URL of that path.
    // Tests may overwrite it so the browser appears to show another address.
    QString location;
    QString navigatedTo;

    // A failed call changes neither location nor navigatedTo, so RefreshPreview sees the same
    // address on every retry.
    bool Navigate(const QString &path) override
    {
        ++navigates;
        if (navigateFailures-- > 0)
            return false;
        navigatedTo = path;
        location = ToFileUrl(path);
        return true;
    }
    // Always succeeds, since the incremented count is at least one.
    bool Refresh() override { return ++refreshes > 0; }
    // Always returns a value, empty before the first successful Navigate, and counts how often it
    // is asked.
    std::optional<QString> LocationURL() override
    {
        ++locations;
        return location;
    }
};

} // namespace

class tst_Preview : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void drawsScenes_data();
    void drawsScenes();
    void keepsTheLastGoodSceneAndSaysWhy();
    void listsEveryWarning();
    void namesTheComponentAndPropertyAtFault_data();
    void namesTheComponentAndPropertyAtFault();
    void readsWhileTheWindowGoesOn();
    void cancelKeepsTheLastPicture_data();
    void cancelKeepsTheLastPicture();
    void keepsTheCameraAcrossNavigateAndRefresh();
    void followsTheFilesLightsFromReadToRead();
    void retriesAtMostFiveTimes_data();
    void retriesAtMostFiveTimes();
    void refreshOrNavigateByAddress();
    void sameAddressCase_data();
    void sameAddressCase();
    void previewFileFolder();
    void plantedPreviewFileIsReplaced();
    void writeFailureIsReportedAndTheRefreshGoesOn();
    void closeHidesUntilTheProgramCloses();
    void previewCommandWritesBesideTheScene();
    void livePreviewShowsTheRecordAndReportsAFailureOnce();

    void componentsOfTheNodes_data();
    void componentsOfTheNodes();
    void picksTheComponentUnderTheMouse();
    void outlinesTheSelectedComponents();
    void axesAndGridAreAViewOption();
    void cachesTheSceneWhileTheViewStandsStill();
    void drawsMovedComponentsWithoutBuildingAgain_data();
    void drawsMovedComponentsWithoutBuildingAgain();
    void savesThePictureTheViewShows();
    void readsPictureSizes_data();
    void readsPictureSizes();

private:
    QString write(const QString &name, const QByteArray &text);
    Pixel centre(VrmlBrowser &browser);
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<VrmlBrowser> m_browser;
};

// The browser is shown, waited for until exposed, and drawn once before each test, so a test's
// first grab draws into a window that is already on screen. pinLoadedGlDrivers runs after that
// first frame.
void tst_Preview::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_browser = std::make_unique<VrmlBrowser>();
    m_browser->resize(200, 200);
    m_browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_browser.get()));
    m_browser->grabFramebuffer();
    pinLoadedGlDrivers();
}

// Deferred deletes are flushed before the check, because windows closed for good go away by
// deferred deletion. Any window a test leaves open makes this check fail.
void tst_Preview::cleanup()
{
    m_browser.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// Creates any missing parent folders, so names such as "parts/red.wrl" work, and returns the full
// path for Navigate.
QString tst_Preview::write(const QString &name, const QByteArray &text)
{
    const QString file = path(name);
    QDir().mkpath(QFileInfo(file).absolutePath());
    writeAllTo(file, text);
    return file;
}

// Grabs a fresh frame on each call, so the result reflects the scene as drawn now, and returns the
// pixel at the image's middle.
Pixel tst_Preview::centre(VrmlBrowser &browser)
{
    const QImage image = browser.grabFramebuffer();
    return {image.pixelColor(image.width() / 2, image.height() / 2)};
}

// Each row is a file text and the colour expected at the centre. "lightGrey" is what the start-up
// cone shows.
void tst_Preview::drawsScenes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("colour");
    QTest::newRow("start-up cone") << VrmlText(startupScene()) << u"lightGrey"_s;
    QTest::newRow("red diffuse cone") << kHeader + shape("1 0 0", "Cone{}") << u"red"_s;
    // The C++ literal puts tex\\green.png in the file, which is VRML's escape for a single
    // backslash, so the address uses a Windows separator.
    QTest::newRow("textured box, backslash address")
        << kHeader + "Shape{appearance Appearance{texture ImageTexture{url \"tex\\\\green.png\"}} geometry Box{}}\n"
        << u"green"_s;
    QTest::newRow("JPEG texture, repeated")
        << kHeader +
               "Shape{appearance Appearance{texture ImageTexture{url \"tex/green.jpg\" repeatS TRUE}} geometry Box{}}\n"
        << u"green"_s;
    // drawsScenes writes parts/red.wrl holding a red sphere, so the inline is reached through a
    // backslash path into a subfolder.
    QTest::newRow("inlined file in a subfolder") << kHeader + "Inline{url \"parts\\\\red.wrl\"}\n" << u"red"_s;
    // A fully transparent blue box sits at z 1.5 in front of the red box, and the centre must
    // still show red.
    QTest::newRow("transparent shape in front")
        << kHeader + shape("1 0 0", "Box{}") +
               "Transform{translation 0 0 1.5 children Shape{appearance Appearance{material Material{"
               "diffuseColor 0 0 1 transparency 1}} geometry Box{size 0.2 0.2 0.2}}}\n"
        << u"red"_s;
}

void tst_Preview::drawsScenes()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, colour);
    // A plain 8×8 green image is saved both as PNG and as JPEG. The JPEG row checks the second
    // format, and a single colour stays green after compression.
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(Qt::green);
    QDir().mkpath(path(u"tex"_s));
    QVERIFY(green.save(path(u"tex/green.png"_s)));
    QVERIFY(green.save(path(u"tex/green.jpg"_s), "JPG"));
    write(u"parts/red.wrl"_s, kHeader + shape("1 0 0", "Sphere{}"));

    // A browser that has read nothing reports an address, but an empty one.
    QVERIFY(m_browser->LocationURL()->isEmpty());
    const QString file = write(u"scene.wrl"_s, text);
    QVERIFY(m_browser->Navigate(file));
    QCOMPARE(*m_browser->LocationURL(), ToFileUrl(file));
    QCOMPARE(m_browser->statusText(), QString());
    const Pixel p = centre(*m_browser);
    // Picks the Pixel test named by the row's colour; any name other than red or green means
    // lightGrey.
    const bool matches = colour == u"red"_s ? p.red() : colour == u"green"_s ? p.green() : p.lightGrey();
    QVERIFY2(matches, qPrintable(p.c.name()));
    // The pixel at (2, 2) near the corner must be the black background, so the shape does not fill
    // the view.
    QVERIFY(Pixel{m_browser->grabFramebuffer().pixelColor(2, 2)}.black());
}

void tst_Preview::keepsTheLastGoodSceneAndSaysWhy()
{
    // A file that cannot be read at all keeps the last scene on view.
    const QString file = write(u"scene.wrl"_s, kHeader + shape("1 0 0", "Cone{}"));
    // First a red cone is read without fault; everything that follows is measured against it.
    m_browser->Navigate(file);
    // A VRML 1.0 header is refused as a whole, yet Refresh still returns true, and the message
    // starts with the file's path.
    write(u"scene.wrl"_s, "#VRML V1.0 ascii\nSeparator{}\n");
    QVERIFY(m_browser->Refresh());
    QVERIFY2(m_browser->statusText().startsWith(file + u": a VRML 1.0 file"_s), qPrintable(m_browser->statusText()));
    QVERIFY(centre(*m_browser).red());
    // A file read whole (DEF) loses only what the reader cannot take.
    write(u"scene.wrl"_s,
          kHeader + "DEF A Group{}\n\nTransform{translation abc 0 0 children " + shape("0 1 0", "Box{}") + "}\n");
    QVERIFY(m_browser->Refresh());
    QVERIFY2(m_browser->statusText().startsWith(file + u":4: bad value for field \"translation\""_s),
             qPrintable(m_browser->statusText()));
    QVERIFY(centre(*m_browser).green());

    // A missing inline is named in the status while the box after it is drawn.
    m_browser->Navigate(
        write(u"missing-inline.wrl"_s, kHeader + "Inline{url \"nowhere.wrl\"}\n" + shape("0 1 0", "Box{}")));
    QVERIFY(centre(*m_browser).green()); // the good part is shown; the message names what is missing
    QVERIFY(m_browser->statusText().contains(u"nowhere.wrl"_s));
    // A missing texture leaves the box with its red material.
    m_browser->Navigate(
        write(u"missing-texture.wrl"_s, kHeader + "Shape{appearance Appearance{material Material{diffuseColor 1 0 0} "
                                                  "texture ImageTexture{url \"nowhere.png\"}} geometry Box{}}\n"));
    QVERIFY(centre(*m_browser).red());
    QVERIFY(m_browser->statusText().contains(u"nowhere.png"_s));
    // Many faults make one line: the first and a count.
    m_browser->Navigate(
        write(u"many.wrl"_s, kHeader + "Inline{url \"a.wrl\"}\nInline{url \"b.wrl\"}\nInline{url \"c.wrl\"}\n"));
    // With three missing inlines, the status names the first and counts the other two as " (+2
    // more)".
    QVERIFY2(m_browser->statusText().contains(u"a.wrl"_s) && m_browser->statusText().endsWith(u" (+2 more)"_s),
             qPrintable(m_browser->statusText()));

    write(u"scene.wrl"_s, kHeader + shape("1 0 0", "Cone{}"));
    // Reading the good file again after the faults clears the status.
    m_browser->Navigate(file);
    QCOMPARE(m_browser->statusText(), QString());
    // Told that the scene on view is not the one to show (another scene was opened), a read that
    // fails leaves nothing on view.
    m_browser->forgetScene();
    m_browser->Navigate(write(u"opened.wrl"_s, "#VRML V1.0 ascii\nSeparator{}\n"));
    QVERIFY(!m_browser->view().hasScene());
    // refusal() holds the reason for the empty view.
    QVERIFY(!m_browser->refusal().isEmpty());
    // Reading a good file afterwards puts a scene on view again.
    m_browser->Navigate(file);
    QVERIFY(centre(*m_browser).red());
}

void tst_Preview::listsEveryWarning()
{
    // ScriptedPrompts records every prompt the controller would show, so no dialog appears.
    ScriptedPrompts prompts;
    QDir().mkpath(path(u"program"_s));
    // The controller takes the prompts and a function that returns the program folder.
    PreviewController controller(prompts, [this] { return path(u"program"_s); });
    frmPreview *preview = controller.window();
    // The menu item's text includes its keyboard accelerator.
    QCOMPARE(preview->mnuViewWarnings->text(), u"警告の一覧(&W)"_s);
    const QString file = write(u"odd.wrl"_s, kHeader + "Transform{foo 1\nchildren " + shape("1 0 0", "Box{}") +
                                                 "}\nNurbsSurface{}\n" + "Inline{url \"nowhere.wrl\"}\n");
    preview->show();
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    // WebBrowser1 is the window's VrmlBrowser. Its status shows the first fault and a count of the
    // other two.
    preview->WebBrowser1->Navigate(file);
    QCOMPARE(preview->lblStatus->text(), file + u":2: unknown field \"foo\" of Transform, left out (+2 more)"_s);
    // Too long for the window, the line ends in "…"; it is whole in the tooltip, and in a window wide
    // enough.
    preview->resize(200, preview->height());
    // QTRY is needed because the label is shortened only once the resize has been handled. The
    // shown text keeps the start of the full text, with "…" in place of the rest.
    QTRY_VERIFY2(preview->shownStatus().endsWith(u'…'), qPrintable(preview->shownStatus()));
    QVERIFY(preview->lblStatus->text().startsWith(preview->shownStatus().chopped(1)));
    QVERIFY(preview->lblStatus->toolTip().startsWith(preview->lblStatus->text()));
    preview->resize(1200, preview->height());
    QTRY_COMPARE(preview->shownStatus(), preview->lblStatus->text());
    // A click on the status line opens the list: every warning with its file and line.
    QVERIFY(!preview->warningsWindow());
    // No list exists before the click; a click on the status label creates the list and shows it.
    QTest::mouseClick(preview->lblStatus, Qt::LeftButton);
    frmWarnings *list = preview->warningsWindow();
    QVERIFY(list && list->isVisible());
    QCOMPARE(list->windowTitle(), u"警告の一覧"_s);
    // The columns are file name, line and message. A missing inlined file has no line, and its
    // message names the file that inlined it.
    QCOMPARE(list->lstWarnings->topLevelItemCount(), 3);
    const auto row = [&](int i) {
        const QTreeWidgetItem *item = list->lstWarnings->topLevelItem(i);
        return QStringList{item->text(0), item->text(1), item->text(2)};
    };
    QCOMPARE(row(0), (QStringList{u"odd.wrl"_s, u"2"_s, u"unknown field \"foo\" of Transform, left out"_s}));
    QCOMPARE(row(1), (QStringList{u"odd.wrl"_s, u"5"_s, u"unknown node type \"NurbsSurface\", left out"_s}));
    QCOMPARE(row(2), (QStringList{u"nowhere.wrl"_s, QString(), u"file not found (inlined by odd.wrl)"_s}));
    // The file column's tooltip gives the full path.
    QCOMPARE(list->lstWarnings->topLevelItem(2)->toolTip(0), path(u"nowhere.wrl"_s));
    // The open list follows the next read; the menu item opens the same list.
    write(u"odd.wrl"_s, kHeader + shape("1 0 0", "Box{}"));
    // After the corrected file is read again, the open list is emptied.
    preview->WebBrowser1->Refresh();
    QCOMPARE(list->lstWarnings->topLevelItemCount(), 0);
    list->hide();
    // The menu item shows the same window object again rather than making a new one.
    preview->mnuViewWarnings->trigger();
    QCOMPARE(preview->warningsWindow(), list);
    QVERIFY(list->isVisible());
    // Closes the window for good so cleanup finds no top-level window.
    controller.closeForGood();
}

void tst_Preview::namesTheComponentAndPropertyAtFault_data()
{
    QTest::addColumn<GeometryRecord>("broken"); // the second of three components
    QTest::addColumn<QString>("status");        // "@" stands for the program's folder
    // Copies the first start-up component, renames it and applies the row's change. The test shows
    // the result as the middle of three components.
    const auto with = [](const QString &name, const std::function<void(GeometryRecord &)> &change) {
        GeometryRecord r = startupScene().front();
        r.Name = name;
        change(r);
        return r;
    };
    // Builds values straight from text, so values that are not numbers can be set.
    const auto text = [](const QString &value) { return SettingValue(value); };
    // Each expected status names the component in 「」 and then the property at fault.
    QTest::newRow("position not a number") << with(u"部品 2"_s, [&](GeometryRecord &r) {
        r.Position = {text(u"abc"_s), text(u"2"_s), text(u"0"_s), 0};
    }) << u"「部品 2」の位置: 数値ではありません"_s;
    // An empty Z counts as not a number.
    QTest::newRow("too few numbers in the scale") << with(u"部品 2"_s, [&](GeometryRecord &r) {
        r.Scale = {text(u"1"_s), text(u"2"_s), text(QString()), kTrue};
    }) << u"「部品 2」の倍率: 数値ではありません"_s;
    QTest::newRow("specular colour") << with(u"赤"_s, [&](GeometryRecord &r) {
        r.Color2 = {text(u"1"_s), text(u"x"_s), text(u"0"_s), kTrue};
    }) << u"「赤」の鏡面色: 数値ではありません"_s;
    // The first number of the box's size is "a".
    QTest::newRow("box size") << with(u"箱"_s, [](GeometryRecord &r) {
        r.ShapeKind = ShapeKind::Box;
        r.ShapeParams = u"size a 1 1"_s;
    }) << u"「箱」のサイズ: 数値ではありません"_s;
    // Parameters are separated by "\r\n", and a fault on the second line is still put down to the
    // height.
    QTest::newRow("cone height, second line")
        << with(u"部品 2"_s, [](GeometryRecord &r) { r.ShapeParams = u"bottomRadius 0.5\r\nheight x"_s; })
        << u"「部品 2」の高さ: 数値ではありません"_s;
    // A field the cone does not have gives a message about the shape as a whole.
    QTest::newRow("a field the shape does not have")
        << with(u"部品 2"_s, [](GeometryRecord &r) { r.ShapeParams = u"bottomRadius 0.5\r\nfoo 1"_s; })
        << u"「部品 2」の形: 読み取れない値があります"_s;
    QTest::newRow("missing texture") << with(u"部品 2"_s, [](GeometryRecord &r) {
        r.Texture = {kTrue, u"nowhere.png"_s, 0, 0};
    }) << u"「部品 2」のテクスチャ: ファイルが見つかりません"_s;
    // namesTheComponentAndPropertyAtFault writes notimage.png with plain text, so the file exists
    // but cannot be loaded.
    QTest::newRow("texture that is no image") << with(u"部品 2"_s, [](GeometryRecord &r) {
        r.Texture = {kTrue, u"notimage.png"_s, 0, 0};
    }) << u"「部品 2」のテクスチャ: ファイルを読み込めません"_s;
    QTest::newRow("missing external file") << with(u"外部"_s, [](GeometryRecord &r) {
        r.ShapeKind = ShapeKind::External;
        r.ShapeParams = u"nowhere.wrl"_s;
    }) << u"「外部」のアドレス: ファイルが見つかりません"_s;
    // Worked example: bottomRadius 2 scaled by 3e38 gives 6e38, above float's largest value of
    // about 3.4e38. The message names only the component.
    QTest::newRow("scale past the largest float") << with(u"巨大"_s, [&](GeometryRecord &r) {
        r.Scale = {text(u"3e38"_s), text(u"3e38"_s), text(u"3e38"_s), kTrue};
        r.ShapeParams = u"bottomRadius 2\r\nheight 2"_s;
    }) << u"「巨大」: 値が大きすぎて表示できません"_s;
    // With no name, the expected status names the component 部品 2, unbracketed.
    QTest::newRow("no name") << with(QString(), [&](GeometryRecord &r) { r.Position.Z = text(u"z"_s); })
                             << u"部品 2の位置: 数値ではありません"_s;
    // A problem of another file, even one of the component's own, is told in the reader's words.
    QTest::newRow("in the file inlined") << with(u"外部"_s, [](GeometryRecord &r) {
        // The test writes odd.wrl with a texture gone.png that does not exist, so the status is
        // the reader's message, with "@" for the program folder.
        r.ShapeKind = ShapeKind::External;
        r.ShapeParams = u"odd.wrl"_s;
    }) << u"@/odd.wrl: texture not loaded: @/gone.png: file not found"_s;
}

void tst_Preview::namesTheComponentAndPropertyAtFault()
{
    QFETCH(GeometryRecord, broken);
    QFETCH(QString, status);
    // The files the rows refer to are written in the program folder.
    const QString program = path(u"program"_s);
    QDir().mkpath(program);
    writeAllTo(program + u"/notimage.png"_s, "not an image");
    writeAllTo(program + u"/odd.wrl"_s,
               kHeader + "Shape{appearance Appearance{texture ImageTexture{url \"gone.png\"}} geometry Box{}}\n");
    status.replace(u'@', program);
    ScriptedPrompts prompts;
    PreviewController controller(prompts, [&] { return program; });
    // The broken record is the middle one of three.
    Scene scene{startupScene().front(), broken, startupScene().front()};
    // An empty second argument means there is no scene file, so preview.wrl goes to the program
    // folder, as previewCommandWritesBesideTheScene shows.
    controller.previewCommand(scene, QString());
    frmPreview *preview = controller.window();
    QCOMPARE(preview->lblStatus->text(), status);
    // The reader's own words stay in the list and the tooltip.
    const VrmlWarnings &warnings = preview->WebBrowser1->warnings();
    QVERIFY(!warnings.isEmpty());
    // The status is reworded, but the tooltip holds the reader's first warning as written.
    QVERIFY2(preview->lblStatus->toolTip().contains(warnings.front().toString()),
             qPrintable(preview->lblStatus->toolTip()));
    // F5 reads the same file again; an edit of another component rebuilds only that one.
    preview->mnuViewReflesh->trigger();
    // Reading the same file again gives the same status.
    QCOMPARE(preview->lblStatus->text(), status);
    // An edit of component 0 leaves component 1's fault reported.
    scene[0].Position.X = SettingValue(u"-1"_s);
    controller.previewCommand(scene, QString());
    QCOMPARE(preview->lblStatus->text(), status);
    // Put right, nothing is left to say.
    scene[1] = startupScene().front();
    // Once the broken record is replaced by a good one, the status is cleared.
    controller.previewCommand(scene, QString());
    QCOMPARE(preview->lblStatus->text(), QString());
    controller.closeForGood();
}

namespace {

// Holds Coin on a thread of its own, as a read elsewhere would, until released: a read of the
// preview waits for it, however small its file.
class CoinHeld
{
public:
    // The constructor returns only once the thread holds coinLock, so nothing that needs that lock
    // can go on until release.
    CoinHeld()
        : m_thread([this] {
              const std::lock_guard lock(coinLock());
              // m_held tells the constructor that the lock is taken. Waiting on m_go then keeps
              // the thread, and so the lock, until release.
              m_held.release();
              m_go.acquire();
          })
    {
        m_held.acquire();
    }
    ~CoinHeld() { release(); }
    // Safe to call twice: after the join the thread is no longer joinable, so the destructor does
    // nothing after an explicit release.
    void release()
    {
        if (!m_thread.joinable())
            return;
        m_go.release();
        m_thread.join();
    }

private:
    std::binary_semaphore m_held{0};
    std::binary_semaphore m_go{0};
    // Declared after both semaphores, so they are built before the thread starts using them, since
    // members are initialised in declaration order.
    std::thread m_thread;
};

} // namespace

void tst_Preview::readsWhileTheWindowGoesOn()
{
    // A 4×4×4 red box fills the centre of the view.
    const QString file = write(u"red.wrl"_s, kHeader + shape("1 0 0", "Box{size 4 4 4}"));
    // From here on, any read of the browser waits for Coin.
    CoinHeld held;
    QStringList said;
    connect(m_browser.get(), &VrmlBrowser::statusChanged, this, [&](const QString &text) { said << text; });
    // A timer fires while the read waits; the fifth firing lets the read go on.
    int fired = 0;
    // Starts true and stays true only if reading() was true at every firing.
    bool readingSeen = true;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        readingSeen = readingSeen && m_browser->reading();
        if (++fired == 5)
            held.release();
    });
    timer.start(10);
    QVERIFY(m_browser->Navigate(file));
    timer.stop();
    QVERIFY(fired >= 5);
    QVERIFY(readingSeen);
    QVERIFY(!m_browser->reading());
    // The first status message announces the read with the file's name.
    QVERIFY2(!said.isEmpty() && said.constFirst().startsWith(u"Reading red.wrl… "_s), qPrintable(said.join(u'\n')));
    QCOMPARE(m_browser->statusText(), QString());
    // The reader thread may end after Navigate returns, hence QTRY.
    QTRY_VERIFY(!m_browser->readerRunning());
    QVERIFY(centre(*m_browser).red());
}

void tst_Preview::cancelKeepsTheLastPicture_data()
{
    QTest::addColumn<bool>("button"); // or Esc
    QTest::newRow("Esc") << false;
    QTest::newRow("the Cancel button") << true;
}

void tst_Preview::cancelKeepsTheLastPicture()
{
    QFETCH(bool, button);
    ScriptedPrompts prompts;
    QDir().mkpath(path(u"program"_s));
    PreviewController controller(prompts, [this] { return path(u"program"_s); });
    frmPreview *preview = controller.window();
    preview->show();
    preview->activateWindow();
    // The window must be active for the Esc key to reach it.
    QVERIFY(QTest::qWaitForWindowActive(preview));
    VrmlBrowser *browser = preview->WebBrowser1;
    const QString red = write(u"red.wrl"_s, kHeader + shape("1 0 0", "Box{size 4 4 4}"));
    const QString blue = write(u"blue.wrl"_s, kHeader + shape("0 0 1", "Box{size 4 4 4}"));
    browser->Navigate(red);
    QVERIFY(centre(*browser).red());

    // Holds Coin so the read of blue.wrl waits and can be cancelled.
    auto held = std::make_unique<CoinHeld>();
    QTimer guard; // a cancel that does not come fails the test instead of holding it for good
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [&] { held->release(); });
    // Thirty seconds.
    guard.start(30000);
    bool cancelShown = false;
    QMetaObject::Connection cancelling;
    // Reacts to the read starting. Disconnecting at once means only the blue read is cancelled,
    // not the Refresh at the end.
    cancelling = connect(browser, &VrmlBrowser::readingChanged, this, [&](bool reading) {
        if (!reading)
            return;
        disconnect(cancelling);
        // Queued with zero delay, the cancel runs from the event loop while Navigate waits, not
        // inside the signal.
        QTimer::singleShot(0, preview, [&] {
            // During the read, the Cancel button is shown and saving a picture is disabled.
            cancelShown = preview->cmdCancelRead->isVisible() && !preview->mnuFileSavePicture->isEnabled();
            if (button)
                QTest::mouseClick(preview->cmdCancelRead, Qt::LeftButton);
            else
                QTest::keyClick(preview, Qt::Key_Escape);
        });
    });
    browser->Navigate(blue);
    // A guard still running proves that the cancel, not the guard's release, ended Navigate.
    QVERIFY(guard.isActive());
    QVERIFY(cancelShown);
    // After the cancel, the controls are restored and no message is left.
    QVERIFY(!browser->reading());
    QVERIFY(!preview->cmdCancelRead->isVisible());
    QVERIFY(preview->mnuFileSavePicture->isEnabled());
    QCOMPARE(browser->statusText(), QString());
    // The read goes on to its end on its own thread, and the last picture stays on view meanwhile
    // and after.
    QVERIFY(browser->readerRunning());
    QVERIFY(centre(*browser).red());
    // Releasing Coin lets the abandoned read finish; its result is not put on view, so the picture
    // stays red.
    held.reset();
    QTRY_VERIFY(!browser->readerRunning());
    QVERIFY(centre(*browser).red());
    QCOMPARE(browser->document().topLevelCount(), 1);
    // Asked again, the file is read.
    browser->Refresh();
    // A Refresh reads blue.wrl anew.
    QVERIFY(centre(*browser).blue());
}

void tst_Preview::keepsTheCameraAcrossNavigateAndRefresh()
{
    // Two files in different folders, both named preview.wrl.
    const QString first = write(u"one/preview.wrl"_s, VrmlText(startupScene()));
    m_browser->Navigate(first);
    // The camera is fitted to the scene on the first read.
    const SbVec3f fitted = m_browser->view().camera()->position.getValue();
    // An orbit of 40 by 10 in a 200×200 viewport moves the camera.
    m_browser->view().orbit(40, 10, SbViewportRegion(200, 200));
    const SbVec3f moved = m_browser->view().camera()->position.getValue();
    QVERIFY(moved != fitted);

    Scene bigger = startupScene();
    bigger.front().ShapeParams = u"bottomRadius 5\r\nheight 5"_s;
    // A bigger cone read from another file leaves the camera where it was moved, rather than
    // fitting the new scene.
    m_browser->Navigate(write(u"two/preview.wrl"_s, VrmlText(bigger)));
    QVERIFY(m_browser->view().camera()->position.getValue() == moved);
    m_browser->Refresh();
    QVERIFY(m_browser->view().camera()->position.getValue() == moved);

    // Only an explicit fitAll moves the camera again.
    m_browser->fitAll();
    QVERIFY(m_browser->view().camera()->position.getValue() != moved);
}

void tst_Preview::followsTheFilesLightsFromReadToRead()
{
    // Each read of the same file keeps the nodes whose text is unchanged: whether the headlight is
    // on follows the nodes that did change, inside a Transform as at the top.
    const auto read = [this](const QByteArray &light, const QByteArray &more = {}) {
        // Writes a white box, a Transform holding the given light, a small blue sphere and any
        // extra text to the same file each time, navigates to it, and returns the centre pixel.
        const QString file = write(u"preview.wrl"_s, kHeader + shape("1 1 1", "Box{}") + "Transform{children " + light +
                                                         "}\n" + shape("0 0 1", "Sphere{radius 0.1}") + more);
        m_browser->Navigate(file);
        return centre(*m_browser);
    };
    // Dark means every channel is below 40.
    const auto dark = [](const Pixel &p) { return p.c.red() < 40 && p.c.green() < 40 && p.c.blue() < 40; };
    const QByteArray away = "DirectionalLight{direction 0 0 1}";
    // An empty Group holds no light, so the headlight is on and the box shows grey.
    QVERIFY(read("Group{}").lightGrey());
    Pixel p = read(away);
    QVERIFY2(dark(p), qPrintable(p.c.name())); // the file's light replaces the headlight
    // A light that is switched off does not replace the headlight.
    QVERIFY(read("DirectionalLight{direction 0 0 1 on FALSE}").lightGrey());
    p = read(away);
    QVERIFY2(dark(p), qPrintable(p.c.name()));
    // NavigationInfo with headlight TRUE keeps the headlight on beside the file's light.
    QVERIFY(read(away, "NavigationInfo{headlight TRUE}\n").lightGrey());
    // Without the NavigationInfo, the headlight goes off again.
    p = read(away);
    QVERIFY2(dark(p), qPrintable(p.c.name()));
}

void tst_Preview::retriesAtMostFiveTimes_data()
{
    // Columns: Navigate failures, the Navigate calls expected, and whether the preview is reported
    // shown.
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("navigates");
    QTest::addColumn<bool>("shown");
    QTest::newRow("0") << 0 << 1 << true;
    QTest::newRow("3") << 3 << 4 << true;
    // At most six Navigate calls are made: the first and five retries. With 5 failures, the sixth
    // call succeeds.
    QTest::newRow("5") << 5 << 6 << true;
    // With 6 failures, all six calls fail and the preview is never reported shown.
    QTest::newRow("6") << 6 << 6 << false;
}

void tst_Preview::retriesAtMostFiveTimes()
{
    QFETCH(int, failures);
    QFETCH(int, navigates);
    QFETCH(bool, shown);
    FlakyBrowser browser;
    browser.navigateFailures = failures;
    bool wasShown = false;
    int writeFailures = 0;
    // The target's members, in order: the browser, a function returning the program folder, a
    // callback for when the preview is shown, and a callback for write failures. The scene folder
    // is the temporary folder, so the program folder is not needed.
    RefreshPreview(startupScene(), m_dir->path(),
                   {&browser, [] { return QString(); }, [&] { wasShown = true; },
                    [&](const FileWriteResult &) { ++writeFailures; }});
    QCOMPARE(browser.navigates, navigates);
    QCOMPARE(wasShown, shown);
    QCOMPARE(writeFailures, 0);
    // preview.wrl is written whether or not the browser shows it.
    QCOMPARE(readAllOf(path(u"preview.wrl"_s)), VrmlText(startupScene()));
}

void tst_Preview::refreshOrNavigateByAddress()
{
    FlakyBrowser browser;
    int shown = 0;
    // The same target is reused for all three refreshes, so FlakyBrowser's location carries over
    // between them.
    const PreviewTarget target{&browser, [] { return QString(); }, [&] { ++shown; }, [](const FileWriteResult &) {}};
    RefreshPreview(startupScene(), m_dir->path(), target);
    RefreshPreview(startupScene(), m_dir->path(), target);
    // The first call navigates because the location is empty. The second refreshes, because the
    // location already names preview.wrl.
    QCOMPARE(browser.navigates, 1);
    QCOMPARE(browser.refreshes, 1);
    QCOMPARE(browser.navigatedTo, path(u"preview.wrl"_s));
    QCOMPARE(shown, 2);
    // An address that differs only in case is another file on Linux.
    browser.location = browser.location.toUpper();
    // An upper-case copy of the address counts as another file, so Navigate is called again.
    RefreshPreview(startupScene(), m_dir->path(), target);
    QCOMPARE(browser.navigates, 2);
}

void tst_Preview::sameAddressCase_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("same");
    // Windows paths match after percent-decoding and without regard to case, drive letter
    // included.
    QTest::newRow("windows, case differs")
        << u"FILE:///c:/my%20scenes/PREVIEW.WRL"_s << u"C:\\My Scenes\\preview.wrl"_s << true;
    QTest::newRow("windows, other file") << u"file:///C:/a/preview.wrl"_s << u"C:\\b\\preview.wrl"_s << false;
    // POSIX paths are percent-decoded too, but compared with case.
    QTest::newRow("posix, same") << u"file:///a%20b/preview.wrl"_s << u"/a b/preview.wrl"_s << true;
    QTest::newRow("posix, case differs") << u"file:///A%20b/preview.wrl"_s << u"/a b/preview.wrl"_s << false;
    // An empty address never matches.
    QTest::newRow("nothing shown") << QString() << u"/a/preview.wrl"_s << false;
}

void tst_Preview::sameAddressCase()
{
    QFETCH(QString, address);
    QFETCH(QString, path);
    QFETCH(bool, same);
    QCOMPARE(sameAddress(address, path), same);
}

void tst_Preview::previewFileFolder()
{
    // A regular file called "file", and a directory at taken/preview.wrl so the preview file's
    // name is taken.
    writeAllTo(path(u"file"_s), "x");
    QDir().mkpath(path(u"program"_s));
    QDir().mkpath(path(u"scene"_s));
    QDir().mkpath(path(u"taken/preview.wrl"_s));
    struct Case
    {
        QString folder;
        QString expected; // where preview.wrl goes
    };
    // Each case pairs a scene folder with the path where preview.wrl must be written.
    const QList<Case> cases{
        {path(u"scene"_s), path(u"scene/preview.wrl"_s)},     {QString(), path(u"program/preview.wrl"_s)},
        {path(u"file"_s), path(u"program/preview.wrl"_s)},    // not a folder that can be written
        {path(u"missing"_s), path(u"program/preview.wrl"_s)}, // the scene's folder is gone
        {path(u"taken"_s), path(u"program/preview.wrl"_s)},   // a folder has the preview file's name
    };
    for (const Case &c : cases) {
        // A new browser for each case, so one case's navigatedTo cannot carry into the next.
        FlakyBrowser browser;
        RefreshPreview(startupScene(), c.folder,
                       {&browser, [this] { return path(u"program"_s); }, [] {}, [](const FileWriteResult &) {}});
        QCOMPARE(browser.navigatedTo, c.expected);
    }
    // Without a program folder the refresh gives up silently and shows nothing.
    FlakyBrowser browser;
    bool shown = false;
    // Both the scene folder and the program folder are empty.
    RefreshPreview(startupScene(), QString(),
                   {&browser, [] { return QString(); }, [&] { shown = true; }, [](const FileWriteResult &) {}});
    QCOMPARE(browser.navigates, 0);
    QVERIFY(!shown);

    // A usable folder is returned unchanged; for a regular file, another folder that exists is
    // returned instead.
    QCOMPARE(programFolderFor(path(u"program"_s)), path(u"program"_s));
    const QString fallback = programFolderFor(path(u"file"_s));
    QVERIFY(!fallback.isEmpty() && fallback != path(u"file"_s));
    QVERIFY(QFileInfo(fallback).isDir());
}

void tst_Preview::plantedPreviewFileIsReplaced()
{
    // A scene folder unpacked from a stranger's archive: preview.wrl is a link out of it, or a pipe.
    QDir().mkpath(path(u"scene"_s));
    writeAllTo(path(u"somefile"_s), "keep me");
    const QByteArray name = QFile::encodeName(path(u"scene/preview.wrl"_s));
    // Runs twice: first with a symbolic link, then with a named pipe.
    for (const bool pipe : {false, true}) {
        QFile::remove(path(u"scene/preview.wrl"_s));
        // The link's relative target ../somefile is the file outside the scene folder.
        QVERIFY(pipe ? ::mkfifo(name.constData(), 0644) == 0 : ::symlink("../somefile", name.constData()) == 0);
        FlakyBrowser browser;
        int failures = 0;
        RefreshPreview(
            startupScene(), path(u"scene"_s),
            {&browser, [this] { return path(u"program"_s); }, [] {}, [&](const FileWriteResult &) { ++failures; }});
        // Opening a pipe for writing blocks until a reader appears, so a run that completes with
        // no failure reported shows that the writer did not write through the planted entry.
        QCOMPARE(failures, 0);
        QCOMPARE(browser.navigatedTo, path(u"scene/preview.wrl"_s));
        // The entry is no longer a link and holds the scene text, while the file the link named is
        // unchanged.
        QVERIFY(!QFileInfo(path(u"scene/preview.wrl"_s)).isSymLink());
        QCOMPARE(readAllOf(path(u"scene/preview.wrl"_s)), VrmlText(startupScene()));
        QCOMPARE(readAllOf(path(u"somefile"_s)), "keep me");
    }
}

void tst_Preview::writeFailureIsReportedAndTheRefreshGoesOn()
{
    // The program folder file/sub lies below a regular file, so it cannot be made.
    writeAllTo(path(u"file"_s), "x");
    FlakyBrowser browser;
    QList<int> errors;
    bool shown = false;
    // A program "folder" below a regular file: the writer fails, the browser is still asked.
    RefreshPreview(startupScene(), QString(),
                   {&browser, [this] { return path(u"file/sub"_s); }, [&] { shown = true; },
                    [&](const FileWriteResult &w) { errors << w.systemError; }});
    // Exactly one write failure is reported, ENOTDIR, yet the browser is still asked to navigate
    // and the preview is reported shown.
    QCOMPARE(errors, QList<int>{ENOTDIR});
    QCOMPARE(browser.navigates, 1);
    QVERIFY(shown);
}

void tst_Preview::closeHidesUntilTheProgramCloses()
{
    ScriptedPrompts prompts;
    PreviewController controller(prompts, [this] { return m_dir->path(); });
    // Makes the window without showing it.
    controller.createHidden();
    QPointer<frmPreview> first = controller.window();
    QCOMPARE(first->windowTitle(), u"プレビュー"_s);
    QVERIFY(!controller.isVisible());
    controller.previewCommand(startupScene(), QString());
    QVERIFY(controller.isVisible());
    // Closing is refused, returning false; the window is hidden but not destroyed.
    QVERIFY(first->close() == false);
    QVERIFY(first && !first->isVisible());

    controller.closeForGood();
    // After closeForGood, the controller reports the application closing, and the window goes at
    // the next deferred delete.
    QCOMPARE(controller.appClosing(), kTrue);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    // A later use makes a new window, hidden and showing nothing; closing it now destroys it.
    QVERIFY(!controller.isVisible());
    // Asked again, the controller makes a new window with no address.
    QPointer<frmPreview> second = controller.window();
    QVERIFY(second->WebBrowser1->LocationURL()->isEmpty());
    second->show();
    // Now a close is accepted and destroys the window.
    QVERIFY(second->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!second);
}

void tst_Preview::previewCommandWritesBesideTheScene()
{
    ScriptedPrompts prompts;
    QDir().mkpath(path(u"program"_s));
    QDir().mkpath(path(u"My Scenes"_s));
    PreviewController controller(prompts, [this] { return path(u"program"_s); });
    // With no scene path, preview.wrl goes to the program folder.
    controller.previewCommand(startupScene(), QString());
    VrmlBrowser *browser = controller.window()->WebBrowser1;
    QCOMPARE(*browser->LocationURL(), ToFileUrl(path(u"program/preview.wrl"_s)));
    // With a scene file, preview.wrl is written beside it, and the URL encodes the space as %20.
    controller.previewCommand(startupScene(), path(u"My Scenes/a.qln"_s));
    QCOMPARE(*browser->LocationURL(), ToFileUrl(path(u"My Scenes/preview.wrl"_s)));
    QVERIFY(browser->LocationURL()->contains(u"My%20Scenes"_s));
    QCOMPARE(readAllOf(path(u"My Scenes/preview.wrl"_s)), VrmlText(startupScene()));
    QVERIFY(controller.window()->isVisible());
    // No prompt was shown.
    QVERIFY(prompts.shown.isEmpty());
}

void tst_Preview::livePreviewShowsTheRecordAndReportsAFailureOnce()
{
    ScriptedPrompts prompts;
    QDir().mkpath(path(u"program"_s));
    QString programFolder = path(u"program"_s);
    // Captured by reference, so a later change of programFolder takes effect on the next call.
    PreviewController controller(prompts, [&] { return programFolder; });
    Scene document = startupScene();
    GeometryRecord red = document.front();
    red.Color1.X = SettingValue(u"1"_s);
    red.Color1.Y = SettingValue(u"0"_s);
    red.Color1.Z = SettingValue(u"0"_s);
    // Writes the scene with record 0 replaced by the red one, while the scene passed in stays
    // unchanged.
    controller.showRecordInPlace(document, 0, red);
    QCOMPARE(readAllOf(path(u"program/preview.wrl"_s)), VrmlText(Scene{red}));
    QVERIFY(document == startupScene());
    QVERIFY(centre(*controller.window()->WebBrowser1).red());

    writeAllTo(path(u"file"_s), "x");
    // A folder below a regular file makes every write fail.
    programFolder = path(u"file/sub"_s);
    // Three failures in a row give one message, with no icon.
    for (int i = 0; i < 3; ++i)
        controller.showRecordInPlace(document, 0, red);
    QCOMPARE(prompts.kinds(), QStringList{u"message"_s});
    QCOMPARE(prompts.shown.at(0).icon, Prompts::Icon::None);
    controller.liveDialogOpened(); // the next dialog reports again
    controller.showRecordInPlace(document, 0, red);
    // Two more failures after liveDialogOpened give exactly one more message.
    controller.showRecordInPlace(document, 0, red);
    QCOMPARE(prompts.kinds(), (QStringList{u"message"_s, u"message"_s}));
    controller.previewCommand(document, QString()); // a confirmed edit reports again
    QCOMPARE(prompts.kinds(), (QStringList{u"message"_s, u"message"_s, u"message"_s}));
}

void tst_Preview::componentsOfTheNodes_data()
{
    QTest::addColumn<Scene>("scene");
    QTest::addColumn<QList<int>>("components");
    // The start-up cone writes one top-level node.
    const GeometryRecord cone = startupScene().front();
    GeometryRecord undefined = cone;
    undefined.ShapeKind = ShapeKind::Undefined;
    GeometryRecord noAddress = cone;
    noAddress.ShapeKind = ShapeKind::External;
    noAddress.ShapeParams.clear();
    // A value typed into the parameters that ends the component's node and starts another.
    GeometryRecord twoNodes = cone;
    // The parameters close the cone's node and open another Transform, so component 2 writes two
    // top-level nodes.
    twoNodes.ShapeParams = u"bottomRadius 1}}]}Transform{children[Shape{geometry Box{"_s;
    QTest::newRow("one each") << Scene{cone, cone, cone} << QList<int>{0, 1, 2};
    // Undefined components and externals with no address write nothing, so the nodes belong to
    // components 1 and 3.
    QTest::newRow("components that write nothing")
        << Scene{undefined, cone, noAddress, cone, undefined} << QList<int>{1, 3};
    QTest::newRow("a component that writes two nodes")
        << Scene{cone, undefined, twoNodes, cone} << QList<int>{0, 2, 2, 3};
    QTest::newRow("nothing") << Scene{undefined} << QList<int>{};
}

void tst_Preview::componentsOfTheNodes()
{
    QFETCH(Scene, scene);
    QFETCH(QList<int>, components);
    VrmlLineMap map;
    // VrmlText fills the map while writing. splitTopLevel gives no value for text it cannot split,
    // which the next line checks.
    const std::optional<QList<TopLevelNode>> nodes = splitTopLevel(VrmlText(scene, &map));
    QVERIFY(nodes);
    std::vector<int> lines;
    for (const TopLevelNode &node : *nodes)
        lines.push_back(node.line);
    // Maps the starting line of each node to the index of the component that wrote it, one entry
    // per node.
    const std::vector<int> owners = componentsOfNodes(scene, lines, map);
    QCOMPARE(QList<int>(owners.begin(), owners.end()), components);
}

void tst_Preview::picksTheComponentUnderTheMouse()
{
    // A red box, two components that write nothing, a green sphere in an inlined file and a grey cone.
    const QString program = path(u"program"_s);
    write(u"program/parts/green.wrl"_s, kHeader + shape("0 1 0", "Sphere{}"));
    GeometryRecord undefined = startupScene().front();
    undefined.ShapeKind = ShapeKind::Undefined;
    // Components by index: 0 is a red box at x −2, 1 is undefined, 2 is an external with no
    // address, 3 is a green sphere inlined at x 2, and 4 is a grey cone above.
    Scene scene{makeComponent(ShapeKind::Box, u"size 1 1 1"_s, u"-2 0 0"_s, u"1 0 0"_s), undefined,
                makeComponent(ShapeKind::External, QString(), u"0 0 0"_s),
                makeComponent(ShapeKind::External, u"parts\\green.wrl"_s, u"2 0 0"_s),
                makeComponent(ShapeKind::Cone, u"bottomRadius 0.5\r\nheight 1"_s, u"0 1.5 0"_s)};
    ScriptedPrompts prompts;
    PreviewController controller(prompts, [&] { return program; });
    QList<std::pair<int, bool>> picks;
    // The handler gets the component's index and whether the pick extends the selection.
    controller.setPickHandler([&](int component, bool extend) { picks.append({component, extend}); });
    controller.previewCommand(scene, QString());
    VrmlBrowser *browser = controller.window()->WebBrowser1;
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    const QImage image = browser->grabFramebuffer();
    const QPoint red = findPixels(image, &Pixel::red).centre.toPoint();
    const QPoint green = findPixels(image, &Pixel::green).centre.toPoint();
    const QPoint grey = findPixels(image, &Pixel::lightGrey).centre.toPoint();
    // Checks the layout: red lies left of green, and grey lies above green (a smaller y).
    QVERIFY(red.x() < green.x() && grey.y() < green.y());

    QTest::mouseClick(browser, Qt::LeftButton, {}, red);
    QTest::mouseClick(browser, Qt::LeftButton, {}, green);
    QTest::mouseClick(browser, Qt::LeftButton, Qt::ControlModifier, grey);
    QTest::mouseClick(browser, Qt::LeftButton, {}, QPoint(2, 2)); // empty space
    // Components 1 and 2 draw nothing, so the clicks name 0, 3 and 4. Control sets extend, and the
    // empty click picks nothing.
    QCOMPARE(picks, (QList<std::pair<int, bool>>{{0, false}, {3, false}, {4, true}}));

    // A drag turns the view and picks nothing.
    picks.clear();
    // A press, a move of 40 pixels with the button held, and a release make a drag.
    const SbVec3f before = browser->view().camera()->position.getValue();
    QTest::mousePress(browser, Qt::LeftButton, {}, red);
    // The move is sent by hand so that its buttons() reports the left button as held.
    QMouseEvent move(QEvent::MouseMove, QPointF(red + QPoint(40, 0)),
                     browser->mapToGlobal(QPointF(red + QPoint(40, 0))), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(browser, &move);
    QTest::mouseRelease(browser, Qt::LeftButton, {}, red + QPoint(40, 0));
    QVERIFY(picks.isEmpty());
    QVERIFY(browser->view().camera()->position.getValue() != before);

    // With a component inserted before them, the same shapes name their new places.
    browser->fitAll();
    // After fitAll, a sphere inserted at index 0 shifts every component up by one, so green is now
    // 4.
    scene.insert(scene.begin(), makeComponent(ShapeKind::Sphere, u"radius 0.1"_s, u"0 -1 0"_s));
    controller.previewCommand(scene, QString());
    const QImage again = browser->grabFramebuffer();
    QTest::mouseClick(browser, Qt::LeftButton, {}, findPixels(again, &Pixel::green).centre.toPoint());
    QCOMPARE(picks, (QList<std::pair<int, bool>>{{4, false}}));
    controller.closeForGood();
}

void tst_Preview::outlinesTheSelectedComponents()
{
    // A red box on the left hidden behind a grey wall, and a green box on the right.
    const QString program = path(u"program"_s);
    QDir().mkpath(program);
    // A red box at x −1.5 stands behind a grey wall 1.6×1.6×0.1 at z 1, and a green box stands at
    // x 1.5.
    Scene scene{makeComponent(ShapeKind::Box, u"size 1 1 1"_s, u"-1.5 0 0"_s, u"1 0 0"_s),
                makeComponent(ShapeKind::Box, u"size 1 1 1"_s, u"1.5 0 0"_s, u"0 1 0"_s),
                makeComponent(ShapeKind::Box, u"size 1.6 1.6 0.1"_s, u"-1.5 0 1"_s, u"0.8 0.8 0.8"_s)};
    ScriptedPrompts prompts;
    PreviewController controller(prompts, [&] { return program; });
    controller.previewCommand(scene, QString());
    VrmlBrowser *browser = controller.window()->WebBrowser1;
    QVERIFY(QTest::qWaitForWindowExposed(controller.window()));
    const int middle = browser->grabFramebuffer().width() / 2;
    // No outline yet, and no red pixel, since the wall hides the red box.
    QCOMPARE(findPixels(browser->grabFramebuffer(), &Pixel::yellow).count, 0);
    QCOMPARE(findPixels(browser->grabFramebuffer(), &Pixel::red).count, 0);
    const QRect green = findPixels(browser->grabFramebuffer(), &Pixel::green).bounds;
    // Recorded to show later that a change of selection builds no nodes.
    const int built = browser->document().nodesBuilt();

    // The hidden box is outlined over the wall, and nothing else is.
    controller.showSelection({0});
    PixelsFound outline = findPixels(browser->grabFramebuffer(), &Pixel::yellow);
    QVERIFY(outline.count > 0);
    // The outline lies entirely left of the middle: only the hidden box is outlined, and it is
    // drawn over the wall.
    QVERIFY2(outline.bounds.right() < middle, qPrintable(u"%1"_s.arg(outline.bounds.right())));
    // The frame goes around the green box, then around both; the file is not read again.
    controller.showSelection({1});
    outline = findPixels(browser->grabFramebuffer(), &Pixel::yellow);
    QVERIFY(outline.bounds.left() > middle);
    // Grown by 2 pixels on each side, the outline's bounds contain the green box.
    QVERIFY(outline.bounds.adjusted(-2, -2, 2, 2).contains(green));
    controller.showSelection({1, 0});
    outline = findPixels(browser->grabFramebuffer(), &Pixel::yellow);
    // With both selected, the outline spans the middle.
    QVERIFY(outline.bounds.left() < middle && outline.bounds.right() > middle);
    QCOMPARE(browser->document().nodesBuilt(), built);

    // A live preview moves the selected box up: its frame follows.
    controller.showSelection({1});
    // The centre of the green box's outline before the move.
    const QPointF at = findPixels(browser->grabFramebuffer(), &Pixel::yellow).centre;
    GeometryRecord raised = scene[1];
    raised.Position.Y = SettingValue(u"1"_s);
    controller.showRecordInPlace(scene, 1, raised);
    const QPointF moved = findPixels(browser->grabFramebuffer(), &Pixel::yellow).centre;
    // Screen y falls upward, so the raised box's outline must be more than 10 pixels higher.
    QVERIFY2(moved.y() < at.y() - 10, qPrintable(u"%1 -> %2"_s.arg(at.y()).arg(moved.y())));

    controller.showSelection({});
    // An empty selection removes the outline.
    QCOMPARE(findPixels(browser->grabFramebuffer(), &Pixel::yellow).count, 0);
    controller.closeForGood();
}

void tst_Preview::axesAndGridAreAViewOption()
{
    const QString program = path(u"program"_s);
    QDir().mkpath(program);
    ScriptedPrompts prompts;
    PreviewController controller(prompts, [&] { return program; });
    controller.previewCommand(startupScene(), QString());
    frmPreview *preview = controller.window();
    QCOMPARE(preview->mnuViewAxes->text(), u"軸とグリッド(&G)"_s);
    // The option is off at first. The start-up scene has no pure red, green or blue pixels, so the
    // counts measure the axes alone.
    QVERIFY(preview->mnuViewAxes->isCheckable() && !preview->mnuViewAxes->isChecked());
    const auto axesDrawn = [](const QImage &image) {
        return QList<int>{findPixels(image, &Pixel::red).count, findPixels(image, &Pixel::green).count,
                          findPixels(image, &Pixel::blue).count};
    };
    QCOMPARE(axesDrawn(preview->WebBrowser1->grabFramebuffer()), (QList<int>{0, 0, 0}));
    preview->mnuViewAxes->trigger();
    const QList<int> drawn = axesDrawn(preview->WebBrowser1->grabFramebuffer());
    // More than 10 pixels of each colour once the option is on.
    QVERIFY2(drawn[0] > 10 && drawn[1] > 10 && drawn[2] > 10,
             qPrintable(u"%1 %2 %3"_s.arg(drawn[0]).arg(drawn[1]).arg(drawn[2])));
    // Never written into the file.
    controller.previewCommand(startupScene(), QString());
    // The file matches the one written without axes.
    QCOMPARE(readAllOf(path(u"program/preview.wrl"_s)), VrmlText(startupScene()));

    // A window made again keeps the choice.
    controller.closeForGood();
    // Flushing deferred deletes destroys the old window, so previewCommand makes a new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    controller.previewCommand(startupScene(), QString());
    preview = controller.window();
    QVERIFY(preview->mnuViewAxes->isChecked());
    // The blue axis is drawn in the new window, so the choice was kept.
    QVERIFY(axesDrawn(preview->WebBrowser1->grabFramebuffer())[2] > 10);
    preview->mnuViewAxes->trigger();
    QCOMPARE(axesDrawn(preview->WebBrowser1->grabFramebuffer()), (QList<int>{0, 0, 0}));
    controller.closeForGood();
}

void tst_Preview::cachesTheSceneWhileTheViewStandsStill()
{
    // Once the view stands still, the preview draws by itself the frames with which Coin keeps the
    // scene's opaque blocks as display lists; what is drawn from them is what was drawn before, after
    // an edit of one component too; a turn of the view draws without them and caches again after.
    // Blocks drawn merged keep arrays instead, still or not: the caches are those of Coin's drawing.
    setMergedDrawing(false);
    // Turns merged drawing back on when the test ends, even if a check fails first.
    const auto merged = qScopeGuard([] { setMergedDrawing(true); });
    // Twice kTopLevelBlock plus 50 components.
    constexpr int kCount = 2 * kTopLevelBlock + 50;
    const QString file = write(u"crowd.wrl"_s, crowd(kCount, kTopLevelBlock + 10));
    QVERIFY(m_browser->Navigate(file));
    const QImage first = m_browser->grabFramebuffer(); // the camera was fitted: it moved
    // Right after the read, two frames are left to cache. QTRY waits while the preview draws them
    // by itself, and the picture must not change.
    QCOMPARE(m_browser->view().framesToCache(), 2);
    QTRY_COMPARE(m_browser->view().framesToCache(), 0);
    QCOMPARE(m_browser->grabFramebuffer(), first);

    // The same crowd in another colour.
    write(u"crowd.wrl"_s, crowd(kCount, kTopLevelBlock + 10, "0 0 1"));
    QVERIFY(m_browser->Refresh());
    const QImage edited = m_browser->grabFramebuffer();
    // Only the edited blocks lose their caches, so no frame is left to cache.
    QCOMPARE(m_browser->view().framesToCache(), 0); // the other blocks keep their caches
    // A new browser reads the file without caches, and its picture must equal the cached one.
    VrmlBrowser fresh;
    fresh.resize(m_browser->size());
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    QVERIFY(fresh.Navigate(file));
    QCOMPARE(fresh.grabFramebuffer(), edited);
    QVERIFY(differingPixels(edited, first) > 0);

    // Turning the view sets two frames to cache again, and those frames must keep the picture.
    m_browser->view().orbit(30, 10, SbViewportRegion(short(m_browser->width()), short(m_browser->height())));
    const QImage turned = m_browser->grabFramebuffer();
    QCOMPARE(m_browser->view().framesToCache(), 2);
    QTRY_COMPARE(m_browser->view().framesToCache(), 0);
    QCOMPARE(m_browser->grabFramebuffer(), turned);
}

void tst_Preview::drawsMovedComponentsWithoutBuildingAgain_data()
{
    // Each change code selects a case of the switch in drawsMovedComponentsWithoutBuildingAgain.
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("built"); // the merged arrays were built again

    QTest::newRow("moved alike") << 0 << false;
    QTest::newRow("moved each its own way") << 1 << false;
    QTest::newRow("turned") << 2 << false;
    QTest::newRow("sized along their axes") << 3 << false;
    QTest::newRow("moved and put back") << 4 << false;
    QTest::newRow("a colour changed") << 5 << true;
    QTest::newRow("a shape swapped") << 6 << true;
}

void tst_Preview::drawsMovedComponentsWithoutBuildingAgain()
{
    // A drag sets the transforms of the shown components: their merged share is drawn where the
    // transforms put it now, as Coin would draw them, without building the arrays again; anything
    // else that changes below a block builds them again.
    QFETCH(int, change);
    QFETCH(bool, built);
    constexpr int kCount = 2 * kTopLevelBlock + 50;
    QVERIFY(m_browser->Navigate(write(u"crowd.wrl"_s, crowd(kCount, -1))));
    const QImage first = m_browser->grabFramebuffer();
    // The build count before the edits.
    const MergedDrawingCounts before = mergedDrawingCounts();
    VrmlDocument &document = m_browser->document();
    const auto transform = [&](int i) {
        // The test stops at once if top-level node i is not a Transform, since every edit relies
        // on one.
        auto *node = static_cast<SoVRMLTransform *>(document.topLevel(i));
        if (!node->isOfType(SoVRMLTransform::getClassTypeId()))
            qFatal("not a transform");
        return node;
    };
    // Components in every block, the transparent ones (every third) among them.
    for (int i = 1; i < kCount; i += 7) {
        // Touches i = 1, 8, 15, …, every seventh component.
        SoVRMLTransform *node = transform(i);
        const SbVec3f at = node->translation.getValue();
        switch (change) {
        case 0:
            node->translation = at + SbVec3f(0.7f, -0.4f, 0.2f);
            break;
        case 1:
            // i % 11 and i % 5 give each component its own offset.
            node->translation = at + SbVec3f(0.05f * float(i % 11), 0.6f, -0.03f * float(i % 5));
            break;
        case 2:
            node->rotation = SbRotation(SbVec3f(1, 1, 0.5f), 0.3f + 0.01f * float(i));
            break;
        case 3:
            node->rotation = SbRotation(SbVec3f(0, 0, 1), 0.5f);
            node->scale = SbVec3f(1.4f, 0.5f, 1);
            break;
        case 4:
            node->translation = at + SbVec3f(1, 1, 1);
            // Setting the translation back leaves it as it was read.
            node->translation = at;
            break;
        case 5:
            // Reaches the material through child 0, a Shape, and its Appearance.
            static_cast<SoVRMLMaterial *>(
                static_cast<SoVRMLAppearance *>(static_cast<SoVRMLShape *>(node->getChild(0))->appearance.getValue())
                    ->material.getValue())
                ->diffuseColor.setValue(0.1f, 1, 0.1f);
            break;
        case 6:
            static_cast<SoVRMLShape *>(node->getChild(0))->geometry = new SoVRMLCone;
            break;
        default:
            QFAIL("no such change");
        }
    }
    const QImage merged = m_browser->grabFramebuffer();
    // The build count rises only for the colour and shape rows.
    QCOMPARE(mergedDrawingCounts().builds > before.builds, built);
    // With merged drawing off, Coin draws the same nodes. At 200×200, at most 40000 / 200 = 200
    // pixels may differ.
    setMergedDrawing(false);
    const auto on = qScopeGuard([] { setMergedDrawing(true); });
    const QImage coin = m_browser->grabFramebuffer();
    const int differing = differingPixels(coin, merged);
    QVERIFY2(differing <= coin.width() * coin.height() / 200, qPrintable(QString::number(differing)));
    // Moved and put back draws exactly the first picture; every other change must differ from it
    // by more than 40000 / 100 = 400 pixels.
    if (change == 4)
        QCOMPARE(merged, first);
    else
        QVERIFY(differingPixels(merged, first) > coin.width() * coin.height() / 100);
}

void tst_Preview::savesThePictureTheViewShows()
{
    const QString program = path(u"program"_s);
    QDir().mkpath(program);
    writeAllTo(path(u"file"_s), "x");
    // The file dialogs' folder, as the main window keeps it.
    struct : FolderMemory
    {
        // The folder remembered for the file dialogs.
        QString folder;
        QString lastFolder() const override { return folder; }
        // Remembers the folder of the file chosen.
        void setLastFolderOf(const QString &file) override { folder = QFileInfo(file).absolutePath(); }
    } folders;
    folders.folder = program;
    ScriptedPrompts prompts;
    // The prompts use this memory for the save dialog's folder.
    prompts.setFolderMemory(&folders);
    PreviewController controller(prompts, [&] { return program; });
    controller.previewCommand(Scene{makeComponent(ShapeKind::Box, u"size 1 1 1"_s, u"-1 0 0"_s, u"1 0 0"_s),
                                    makeComponent(ShapeKind::Sphere, u"radius 0.5"_s, u"1 0.5 0"_s, u"0 1 0"_s)},
                              QString());
    frmPreview *preview = controller.window();
    VrmlBrowser *browser = preview->WebBrowser1;
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QCOMPARE(preview->mnuFileSavePicture->text(), u"画像として保存(&S)..."_s);
    // An orbit, so the view differs from the fitted one.
    browser->view().orbit(30, 20, SbViewportRegion(short(browser->width()), short(browser->height())));
    const QImage shown = browser->grabFramebuffer();
    const QString windowSize = u"%1x%2"_s.arg(shown.width()).arg(shown.height());

    // A size that cannot be read is asked again; the window's size is offered first.
    prompts.answers << u"100 x"_s << windowSize << path(u"shot.png"_s);
    // Answers are used in order. "100 x" cannot be read, so a message follows, then the size is
    // asked again with "100 x" as the default. Then come the window's size and the file to save.
    preview->mnuFileSavePicture->trigger();
    QCOMPARE(prompts.kinds(), (QStringList{u"input"_s, u"message"_s, u"input"_s, u"save"_s}));
    QCOMPARE(prompts.shown[0].defaultText, windowSize);
    QCOMPARE(prompts.shown[2].defaultText, u"100 x"_s);
    QCOMPARE(prompts.shown[3].suffix, u"png"_s);
    // The dialog starts in the folder used last, and the folder chosen is used next.
    QCOMPARE(prompts.shown[3].folder, program);
    QCOMPARE(folders.folder, QFileInfo(path(u"shot.png"_s)).absolutePath());
    // The picture is the view: same camera, same size.
    const QImage saved(path(u"shot.png"_s));
    QCOMPARE(saved.size(), shown.size());
    int differ = 0;
    for (int y = 0; y < saved.height(); ++y) {
        for (int x = 0; x < saved.width(); ++x) {
            const QColor a = saved.pixelColor(x, y), b = shown.pixelColor(x, y);
            // A pixel counts as differing when its channel differences sum to more than 60; fewer
            // than 1% of pixels may differ.
            differ += qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) > 60;
        }
    }
    QVERIFY2(differ < saved.width() * saved.height() / 100, qPrintable(QString::number(differ)));

    // A size of one's own, with the axes shown.
    preview->mnuViewAxes->trigger();
    // Cleared so the prompt indexes start again from zero.
    prompts.shown.clear();
    // A capital X is accepted, and the save dialog starts in shot.png's folder.
    prompts.answers << u"64X48"_s << path(u"small.png"_s);
    preview->mnuFileSavePicture->trigger();
    QCOMPARE(prompts.shown[1].folder, QFileInfo(path(u"shot.png"_s)).absolutePath());
    const QImage small(path(u"small.png"_s));
    QCOMPARE(small.size(), QSize(64, 48));
    // The blue axis appears in the saved picture.
    QVERIFY(findPixels(small, &Pixel::blue).count > 0);

    // Cancelled at the size or at the file, or a file that cannot be written: nothing is left.
    prompts.answers << QString() << u"10x10"_s << QString() << u"10x10"_s << path(u"file/x.png"_s);
    // The answers cancel at the size, then cancel at the file, then give a path below a regular
    // file, which shows a message.
    for (int i = 0; i < 3; ++i)
        preview->mnuFileSavePicture->trigger();
    // mid(2) skips the input and save prompts of the previous save.
    QCOMPARE(prompts.kinds().mid(2),
             (QStringList{u"input"_s, u"input"_s, u"save"_s, u"input"_s, u"save"_s, u"message"_s}));
    // The message starts with the path, and no file is left there.
    QVERIFY(prompts.shown.last().text.startsWith(path(u"file/x.png"_s)));
    QVERIFY(!QFile::exists(path(u"file/x.png"_s)));
    QVERIFY(prompts.unexpected.isEmpty());
    controller.closeForGood();
}

void tst_Preview::readsPictureSizes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size"); // empty: refused
    QTest::newRow("plain") << u"640x480"_s << QSize(640, 480);
    QTest::newRow("spaces and a capital") << u" 640 X 480 "_s << QSize(640, 480);
    QTest::newRow("times sign") << u"800×600"_s << QSize(800, 600);
    // 8192 is the largest side accepted; 8193 is refused.
    QTest::newRow("largest") << u"8192x8192"_s << QSize(8192, 8192);
    QTest::newRow("too large") << u"8193x10"_s << QSize();
    QTest::newRow("zero") << u"0x10"_s << QSize();
    QTest::newRow("one number") << u"640"_s << QSize();
    QTest::newRow("negative") << u"-1x10"_s << QSize();
    QTest::newRow("fraction") << u"1.5x10"_s << QSize();
    QTest::newRow("words") << u"wide x tall"_s << QSize();
}

void tst_Preview::readsPictureSizes()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    int width = 0, height = 0;
    // Returns true exactly for the rows that give a size, and width and height are checked only
    // then.
    QCOMPARE(readPictureSize(text, &width, &height), !size.isEmpty());
    if (!size.isEmpty())
        QCOMPARE(QSize(width, height), size);
}

QTEST_MAIN(tst_Preview)
#include "tst_preview.moc"
