/*
 * Loads VRML text through the program's reader and draws it offscreen, then checks the warnings,
 * the Coin scene graph and the colours of the pictures. Every test function writes its files into
 * a fresh temporary folder, made by init before each function and each data row. It loads them
 * with loadVrml, loadVrmlText or VrmlDocument and judges the result in one of three ways: by
 * substrings of the joined warnings, by walking the scene with Coin actions, or by sampling pixels
 * of renderOffscreen pictures and naming their colours with colourName. Helpers in the anonymous
 * namespace build large VRML texts (deep nesting, DEF/USE doubling, prototypes that multiply) and
 * count the shapes or textures a scene draws. Data-driven tests pair each slot with a _data slot
 * whose rows are read back with QFETCH.
 */
#include "files/vrmlwriter.h"
#include "gzip.h"
#include "render/mergeddrawing.h"
#include "render/offscreen.h"
#include "render/sceneblocks.h"
#include "render/sceneview.h"
#include "render/vrmldocument.h"
#include "testutil.h"
#include "vrml/vrmlloader.h"
#include "vrml/vrmlsetup.h"
#include "vrml/vrmlsplit.h"
#include "vrmlfixtures.h"
#include "vrmlprepare.h"

#include <Inventor/SbImage.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/VRMLnodes/SoVRMLImageTexture.h>
#include <Inventor/VRMLnodes/SoVRMLViewpoint.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/fields/SoMFString.h>
#include <Inventor/fields/SoMFVec3f.h>
#include <Inventor/fields/SoSFNode.h>
#include <Inventor/fields/SoSFVec3f.h>
#include <Inventor/nodes/SoShape.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The smallest drawable shape, appended after other content in many rows so that a scene still has
// something to draw when the rest of the file is left out.
const QByteArray kBox = "Shape{geometry Box{}}";

// Joins every warning's text with newlines, so that a test can look for a substring in any of
// them; no warnings give an empty string, which the tests read as "no warning at all".
QString allText(const VrmlWarnings &warnings)
{
    QStringList lines;
    for (const VrmlWarning &w : warnings)
        lines << w.toString();
    return lines.join(u'\n');
}

// Wraps inside in the given number of Groups by repeating the opening and closing text: nested(2,
// "X") gives "Group{children Group{children X}}". The text grows only linearly with the depth, so
// 5000 levels stay a small file while going far past the reader's depth limit.
QByteArray nested(int levels, const QByteArray &inside)
{
    return QByteArray("Group{children ").repeated(levels) + inside + QByteArray("}").repeated(levels);
}

// Prototypes that each hold ten instances of the one before, side by side: 10^levels boxes once
// expanded.
QByteArray expandingPrototypes(int levels)
{
    // P0 holds one box; each Pi holds ten Transforms of P(i-1), moved along x by 0 to 9, so P2
    // expands to 100 boxes. The last line instantiates the top prototype once. The text grows by a
    // fixed amount per level while the expansion grows tenfold, so 9 levels declare a billion
    // boxes in a few kilobytes.
    QByteArray text = "PROTO P0 [] { " + kBox + " }\n";
    for (int i = 1; i <= levels; ++i) {
        text += "PROTO P" + QByteArray::number(i) + " [] { Group { children [";
        for (int k = 0; k < 10; ++k)
            text += "Transform{translation " + QByteArray::number(k) + " 0 0 children P" + QByteArray::number(i - 1) +
                    "{}} ";
        text += "] } }\n";
    }
    return text + "P" + QByteArray::number(levels) + " {}\n";
}

// A node that draws inside twice, side by side (offset by x, y, z), level after level: 2^levels of
// inside, each level sharing the one below by DEF and USE.
QByteArray doubled(int levels, const QByteArray &inside, const char *offset = "1.5 0 0")
{
    // The innermost copy is named L0; each level wraps the text so far in a Group beside a
    // Transform that USEs the previous level, so level i draws level i-1 twice. doubled(16, kBox)
    // thus draws 65536 boxes from sixteen short lines. Every level moves its second copy by the
    // same offset.
    QByteArray text = "DEF L0 " + inside;
    for (int i = 1; i <= levels; ++i)
        text = "DEF L" + QByteArray::number(i) + " Group{children [" + text + " Transform{translation " + offset +
               " children USE L" + QByteArray::number(i - 1) + "}]}";
    return text + "\n";
}

// n values of a field: "0 0, 1 0, 2 0…" for two numbers each.
QByteArray points(int n, int numbers)
{
    // The first number cycles through 0 to 6 while the second counts up; when numbers is 3, a z of
    // 0 follows, and any other value gives two numbers. points(3, 2) gives "[0 0,1 1,2 2,]"; the
    // trailing comma is whitespace to VRML.
    QByteArray text = "[";
    for (int i = 0; i < n; ++i) {
        text += QByteArray::number(i % 7) + " " + QByteArray::number(i);
        if (numbers == 3)
            text += " 0";
        text += ",";
    }
    return text + "]";
}

// The shapes a scene draws that have a geometry, each use counted.
int shapesDrawn(const VrmlLoadResult &result)
{
    // Counts, during one callback traversal, every visit to a VRMLShape whose geometry is set. A
    // shape reached through several USE paths is counted once per path, which is how the tests see
    // how many copies survived the limits. The viewport size plays no part in counting.
    int shapes = 0;
    SoCallbackAction action(SbViewportRegion(64, 64));
    action.addPreCallback(
        SoNode::getClassTypeId(),
        [](void *data, SoCallbackAction *, const SoNode *node) {
            // getField yields null for nodes without a geometry field, so the cast below runs only
            // after both the type name and a non-null field have been checked.
            const SoField *geometry = node->getField("geometry");
            if (QByteArrayView(node->getTypeId().getName().getString()) == "VRMLShape" && geometry &&
                static_cast<const SoSFNode *>(geometry)->getValue())
                ++*static_cast<int *>(data);
            // CONTINUE lets the traversal go on into the children, so nested shapes are counted
            // too.
            return SoCallbackAction::CONTINUE;
        },
        &shapes);
    action.apply(result.root.get());
    return shapes;
}

// Whether the scene has something to draw: a bounding box and triangles. Walking it the way
// drawing does also shows that it can be walked.
bool drawsSomething(const VrmlLoadResult &result)
{
    // A load that failed leaves no root; such a result counts as drawing nothing.
    if (!result.root)
        return false;
    // Two walks over the same root: one for the bounding box, one that counts every triangle the
    // shapes generate, the way drawing would.
    const SbViewportRegion viewport(64, 64);
    SoGetBoundingBoxAction box(viewport);
    box.apply(result.root.get());
    int triangles = 0;
    SoCallbackAction action(viewport);
    action.addTriangleCallback(
        SoNode::getClassTypeId(),
        [](void *data, SoCallbackAction *, const SoPrimitiveVertex *, const SoPrimitiveVertex *,
           const SoPrimitiveVertex *) { ++*static_cast<int *>(data); },
        &triangles);
    action.apply(result.root.get());
    const SbBox3f &bounds = box.getBoundingBox();
    // A box that reaches infinity or NaN in any axis counts as nothing drawn, so rows whose
    // numbers lie past the float range only pass if the reader kept those values out of the scene.
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(bounds.getMin()[i]) || !std::isfinite(bounds.getMax()[i]))
            return false;
    }
    // Both an empty box and a scene without triangles mean nothing visible.
    return !bounds.isEmpty() && triangles > 0;
}

// What a row of readsWhatItCan expects: Drawn means the result is ok and draws something; Refused
// means ok() is false and the detail carries the expected warning.
enum class Outcome { Drawn, Refused };

// The colour at the centre of a picture, by what it mostly is.
QString colourName(const QColor &c)
{
    // The checks run in order, so the first match wins. A primary colour needs its own channel
    // above 100 and the other two under a third of it. Bright needs all three above 150, and
    // yellow needs red and green above 150 with blue under 60. Example: (200, 60, 50) is red,
    // because 60 and 50 are under 66; (200, 70, 50) fails red at 70, matches nothing else and
    // comes back as "#c84632", so a failed comparison shows the actual colour.
    if (c.red() < 40 && c.green() < 40 && c.blue() < 40)
        return u"dark"_s;
    if (c.red() > 100 && c.green() < c.red() / 3 && c.blue() < c.red() / 3)
        return u"red"_s;
    if (c.green() > 100 && c.red() < c.green() / 3 && c.blue() < c.green() / 3)
        return u"green"_s;
    if (c.blue() > 100 && c.red() < c.blue() / 3 && c.green() < c.blue() / 3)
        return u"blue"_s;
    if (c.red() > 150 && c.green() > 150 && c.blue() > 150)
        return u"bright"_s;
    if (c.red() > 150 && c.green() > 150 && c.blue() < 60)
        return u"yellow"_s;
    return c.name();
}

// The colour at the middle of a picture of the scene, its camera fitted to it.
Pixel centre(const CoinRef<SoSeparator> &scene)
{
    // Draws at 200 by 200 with the default picture options and ends the whole test run with qFatal
    // if drawing fails, so later checks never see an empty picture. Pixel (100, 100) is the middle
    // of the picture.
    const OffscreenImage picture = renderOffscreen(scene, 200, 200);
    if (!picture.ok())
        qFatal("cannot draw: %s", qPrintable(picture.detail));
    return {picture.image.pixelColor(100, 100)};
}

} // namespace

// Registering the two enums with the meta-type system is what lets QTest::addColumn and QFETCH
// carry them as data columns.
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(VrmlProblem)

// Reading VRML the program's way and drawing it, with no display: pictures are drawn offscreen.
class tst_Render : public QObject
{
    Q_OBJECT
private slots:
    // QTest runs the private slots in the order they are declared. Each slot ending in _data
    // supplies the rows for the slot of the same name without that suffix, and init runs before
    // every test function and every data row.
    void init();

    void readsWhatItCan_data();
    void readsWhatItCan();
    void cutsWhatTheReaderRefuses();
    void readsRegularFilesOnly_data();
    void readsRegularFilesOnly();
    void resolvesExternProtosBesideTheirFile();
    void camerasAndLights_data();
    void camerasAndLights();
    void drawsFilesOfOtherTools();
    void smoothsEdgesWithSamples();
    void drawsLinesAndPointsUnlit_data();
    void drawsLinesAndPointsUnlit();
    void drawsTheBackgroundAndFog_data();
    void drawsTheBackgroundAndFog();
    void texturesWithVrmlsDefaultCoordinates_data();
    void texturesWithVrmlsDefaultCoordinates();
    void placesAViewpointWithoutAPositionAsVrmlDoes();
    void sendsStartUpEvents_data();
    void sendsStartUpEvents();
    void placesWhatFollowsTheViewer_data();
    void placesWhatFollowsTheViewer();
    void boundsStartUpEvents_data();
    void boundsStartUpEvents();
    void turnsBillboardsAsVrmlDoes_data();
    void turnsBillboardsAsVrmlDoes();
    void refusesInlineCycles();
    void sharesOneTexturePerImage();
    void boundsWhatAFileExpandsTo_data();
    void boundsWhatAFileExpandsTo();
    void rebuildsOnlyWhatChanged();
    void leavesOutABrokenComponent();
    void splitsOnlyPlainFiles_data();
    void splitsOnlyPlainFiles();
    void drawsTheSameInBlocks_data();
    void drawsTheSameInBlocks();
    void findsTheTopLevelNodeOfAPath_data();
    void findsTheTopLevelNodeOfAPath();
    void tellsNodesThatDrawOnlyTransparentShapes_data();
    void tellsNodesThatDrawOnlyTransparentShapes();
    void tellsNodesDrawnMerged_data();
    void tellsNodesDrawnMerged();
    void drawsMergedAsCoinDraws_data();
    void drawsMergedAsCoinDraws();

private:
    // Writes text to a file inside the temporary folder, creating any subfolders the name
    // contains, and returns the full path so it can be handed straight to a loader.
    QString write(const QString &name, const QByteArray &text);
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Draws with one sample per pixel so that colours stay exact. If drawing fails it only warns
    // and returns the image as it is, leaving the caller's own pixel checks to fail.
    QImage picture(const VrmlLoadResult &result, int width = 100, int height = 100);

    // Replaced in init, so each test function and each data row starts with an empty folder; the
    // folder replaced goes with its QTemporaryDir.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_Render::init()
{
    // Replacing the pointer destroys the previous QTemporaryDir, which removes that folder and all
    // the files the last test wrote.
    m_dir = std::make_unique<QTemporaryDir>();
}

QString tst_Render::write(const QString &name, const QByteArray &text)
{
    const QString file = path(name);
    // Names with subfolders, such as "scene/lib/protos.wrl", need their folders made first, or
    // writing fails.
    QDir().mkpath(QFileInfo(file).absolutePath());
    writeAllTo(file, text);
    return file;
}

QImage tst_Render::picture(const VrmlLoadResult &result, int width, int height)
{
    // One sample per pixel: a shape a pixel wide keeps its own colour there.
    PictureOptions options;
    options.samples = 1;
    const OffscreenImage image = renderOffscreen(result.root, width, height, options);
    // A failed drawing only warns here; the null image it returns makes the caller's pixel
    // comparisons fail instead.
    if (!image.ok())
        qWarning("%s", qPrintable(image.detail));
    return image.image;
}

void tst_Render::readsWhatItCan_data()
{
    QTest::addColumn<QByteArray>("bytes"); // the file; text after the header starts on line 2
    QTest::addColumn<QString>("warning");  // a warning holds this; empty: no warning at all
    QTest::addColumn<Outcome>("outcome");
    // Adds one row from its four values, so each case below stays a single call.
    const auto row = [](const char *name, const QByteArray &text, const QString &warning, Outcome outcome) {
        QTest::newRow(name) << text << warning << outcome;
    };
    const QByteArray h = kHeader;
    // What other tools write and Coin alone refuses.
    row("unknown field", h + "Transform{foo 1 2 3 children " + kBox + "}", u":2: unknown field \"foo\" of Transform"_s,
        Outcome::Drawn);
    row("unknown node", h + "NurbsSurface{uDimension 2 knot [0 1]} " + kBox,
        u":2: unknown node type \"NurbsSurface\""_s, Outcome::Drawn);
    row("extension field of Viewpoint", h + "Viewpoint{position 0 0 9 centerOfRotation 0 0 0} " + kBox,
        u"unknown field \"centerOfRotation\" of Viewpoint"_s, Outcome::Drawn);
    row("X3D statement", h + "EXPORT A AS B\n" + kBox, u":2: EXPORT is an X3D statement"_s, Outcome::Drawn);
    row("bad value", h + "Transform{translation abc 0 0 children " + kBox + "}",
        u"bad value for field \"translation\""_s, Outcome::Drawn);
    row("event written as a field", h + "Viewpoint{set_bind TRUE} " + kBox, u"\"set_bind\" of Viewpoint is an event"_s,
        Outcome::Drawn);
    row("type X3D added", h + "PROTO P [field SFColorRGBA c 1 0 0 1] {" + kBox + "} P{}", u"SFColorRGBA"_s,
        Outcome::Drawn);
    row("undefined USE", h + "Transform{children USE Nothing} " + kBox, u"undefined name \"Nothing\""_s,
        Outcome::Drawn);
    row("geometry at the top", h + "Box{} " + kBox, u"a Box cannot stand at the top level"_s, Outcome::Drawn);
    // Bytes 1 and 2 appended after the last node; the reader must warn about them and still draw
    // the box.
    row("control characters", h + kBox + "\x01\x02", u"control characters"_s, Outcome::Drawn);
    row("string not closed", h + kBox + " WorldInfo{title \"abc", u"WorldInfo not closed"_s, Outcome::Drawn);
    row("IS in a declaration's value", h + "PROTO P [field SFNode n Shape{geometry Box{size IS s}}] {Group{}}\n" + kBox,
        u"IS outside a prototype"_s, Outcome::Drawn);
    row("image of no components", h + "Shape{appearance Appearance{texture PixelTexture{image 2 2 0}} geometry Box{}}",
        u"bad value for field \"image\""_s, Outcome::Drawn);
    // A hexadecimal integer written with an upper-case X must read without any warning, since the
    // warning column is empty.
    row("upper-case hexadecimal", h + "Switch{whichChoice 0X0 choice [" + kBox + "]}", QString(), Outcome::Drawn);
    // A route between nodes the file does not define is told; scripts go without a word, their
    // routes with them.
    row("route to nowhere", h + kBox + " ROUTE A.b TO C.d", u"ROUTE names the undefined node \"A\""_s, Outcome::Drawn);
    row("script",
        h + "DEF S Script{url \"javascript:x\" field SFNode n NULL eventIn SFBool go} " + kBox + " ROUTE S.a TO S.go",
        QString(), Outcome::Drawn);
    row("sound",
        h + "Sound{source AudioClip{url \"/dev/zero\"}} PROTO P [field SFNode a AudioClip{}] {" + kBox + "} P{}",
        QString(), Outcome::Drawn);
    // What crashed Coin.
    row("nesting thousands deep", h + nested(5000, kBox) + kBox, u"nested more than 256 deep"_s, Outcome::Drawn);
    row("prototype holding itself", h + "PROTO P [] {Group{children [P{}]}} P{} " + kBox,
        u"prototype \"P\" used inside its own definition"_s, Outcome::Drawn);
    // Nine levels declare a billion boxes; the cost limit set in readsWhatItCan (16 MiB) must stop
    // the expansion and keep the final box.
    row("prototypes expanding without end", h + expandingPrototypes(9) + kBox, u"would take more than 16 MiB"_s,
        Outcome::Drawn);
    row("node holding itself", h + "DEF A Group{children [USE A " + kBox + "]}",
        u"USE of \"A\" inside that node itself"_s, Outcome::Drawn);
    row("wrong node in a node field", h + "Shape{geometry Text{string \"a\" fontStyle Color{}}} " + kBox,
        u":2: a Color cannot be the fontStyle of a Text"_s, Outcome::Drawn);
    row("wrong node as points", h + "Shape{geometry PointSet{coord Material{}}} " + kBox,
        u"a Material cannot be the coord of a PointSet"_s, Outcome::Drawn);
    row("wrong node through a prototype",
        h + "PROTO T [field SFNode f NULL] {Shape{geometry Text{string \"a\" fontStyle IS f}}} T{f Color{}} " + kBox,
        u"a Color cannot be the fontStyle of a Text"_s, Outcome::Drawn);
    // A width of 40000 does not fit in 16 bits, so the image field is refused while the Box is
    // still drawn.
    row("image side past 16 bits",
        h + "Shape{appearance Appearance{texture PixelTexture{image 40000 1 1 0}} geometry Box{}}",
        u"bad value for field \"image\" of PixelTexture"_s, Outcome::Drawn);
    // The index 2000000000 lies far past the three points, so the first of the two faces is
    // dropped and the second is kept.
    row("index past the points",
        h + "Shape{geometry IndexedFaceSet{coord Coordinate{point [0 0 0, 1 0 0, 0 1 0]} coordIndex [0 1 2000000000 "
            "-1, 0 1 2 -1]}}",
        u"1 of 2 faces refer to points past the 3 given"_s, Outcome::Drawn);
    row("colour index past the colours",
        h + "Shape{geometry IndexedFaceSet{coord Coordinate{point [0 0 0, 1 0 0, 0 1 0]} coordIndex [0 1 2 -1] color "
            "Color{color [1 0 0]} "
            "colorIndex [0 5 0 -1]}}",
        u"its colors (1) do not cover"_s, Outcome::Drawn);
    // A grid of 100000 by 100000 would need ten billion heights, but only two are given; the grid
    // is left out and the box drawn.
    row("too few heights",
        h + "Shape{geometry ElevationGrid{xDimension 100000 zDimension 100000 height [0 0]}} " + kBox,
        u"2 heights for a grid of 100000 x 100000"_s, Outcome::Drawn);
    row("a built-in node renamed by its URN",
        h +
            "EXTERNPROTO T [exposedField SFVec3f translation exposedField MFNode children] [\"gone.wrl\" "
            "\"urn:web3d:vrml97:node:Transform\"] T{translation 1 0 0 children [" +
            kBox + "]}",
        QString(), Outcome::Drawn);
    // Only URNs of VRML 97's own nodes are mapped; Teapot names none, so N stays empty.
    row("a URN of no node", h + "EXTERNPROTO N [] \"urn:web3d:vrml97:node:Teapot\" N{} " + kBox,
        u"\"urn:web3d:vrml97:node:Teapot\" names no VRML 97 node"_s, Outcome::Drawn);
    row("external prototype on the net", h + "EXTERNPROTO E [] \"http://example.com/e.wrl#E\" E{} " + kBox,
        u"\"http://example.com/e.wrl#E\" is not a local file"_s, Outcome::Drawn);
    // 3e38 times the Box's size of 2 is past the largest float, so the Transform is left out
    // rather than giving infinite bounds.
    row("scale past the largest float",
        h + "Transform{scale 3e38 3e38 3e38 children Shape{geometry Box{size 2 2 2}}} " + kBox,
        u"Transform lies beyond the range of numbers"_s, Outcome::Drawn);
    row("points wider apart than the largest float",
        h +
            "Shape{geometry IndexedFaceSet{coord Coordinate{point [0 0 0, 3e38 0 0, -3e38 1 0]} coordIndex [0 1 2 "
            "-1]}} " +
            kBox,
        u"Shape lies beyond the range of numbers"_s, Outcome::Drawn);
    // Gzip, inflated by the viewer.
    row("gzip", gzip(h + kBox), QString(), Outcome::Drawn);
    // Cutting the compressed stream after 30 bytes leaves it unfinished, and the whole file is
    // refused rather than read in part.
    row("gzip cut short", gzip(h + kBox + " " + kBox).left(30), u"the compressed data ends too early"_s,
        Outcome::Refused);
    // 40 << 20 is 41943040 spaces, 40 MiB once inflated, past the 32 MiB maxTextBytes that
    // readsWhatItCan sets.
    row("gzip too large inflated", gzip(h + kBox + QByteArray(40 << 20, ' ')),
        u"larger than 32 MiB when uncompressed"_s, Outcome::Refused);
    // Only one layer of gzip is inflated; a second one makes the file refused.
    row("gzip in gzip", gzip(gzip(h + kBox)), u"compressed twice"_s, Outcome::Refused);
    // Files that are not VRML 2.0.
    row("VRML 1.0", "#VRML V1.0 ascii\nSeparator{Cube{}}\n", u"a VRML 1.0 file"_s, Outcome::Refused);
    row("no header", kBox, u"not a VRML 2.0 file"_s, Outcome::Refused);
    // A UTF-8 byte order mark before the header and extra words after "utf8" must both be accepted
    // without a warning.
    row("byte order mark and a longer header", "\xEF\xBB\xBF#VRML V2.0 utf8 CosmoWorlds V1.0\n" + kBox, QString(),
        Outcome::Drawn);
}

void tst_Render::readsWhatItCan()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, warning);
    QFETCH(Outcome, outcome);
    VrmlLimits limits;
    // 32 << 20 is 33554432 bytes, the "32 MiB" in the gzip rows; 16 << 20 is the "16 MiB" cost in
    // the prototype row.
    limits.maxTextBytes = 32 << 20;
    limits.maxCost = 16 << 20;
    // The name one.wrl is what every warning and the detail must start with; the base folder does
    // not exist, so any relative address in a row resolves to nothing.
    const VrmlLoadResult result = loadVrmlText(bytes, u"one.wrl"_s, path(u"nowhere"_s), 0, limits);
    const QString text = allText(result.warnings);
    if (warning.isEmpty())
        QVERIFY2(result.warnings.isEmpty(), qPrintable(text));
    else
        QVERIFY2(text.contains(warning), qPrintable(text));
    // Warnings are prefixed with the name the text was loaded under, whether or not a particular
    // warning was expected.
    QVERIFY(text.isEmpty() || text.startsWith(u"one.wrl"_s));
    // ok() must match the row's outcome; a Drawn row must also put triangles inside a finite box
    // on screen.
    QCOMPARE(result.ok(), outcome == Outcome::Drawn);
    if (outcome == Outcome::Drawn)
        QVERIFY(drawsSomething(result));
    else
        QVERIFY2(result.detail.startsWith(u"one.wrl: "_s) && result.detail.contains(warning),
                 qPrintable(result.detail));
}

void tst_Render::cutsWhatTheReaderRefuses()
{
    // Where the reader still stops, the smallest piece around that place goes, keeping every line.
    const QByteArray text = kHeader + "Transform{translation 1 2 3\nchildren [" + kBox + "]}\n";
    // Cuts are made on the prepared text, so each cut sees what the earlier ones left.
    VrmlPrepareContext context;
    context.name = u"cut.wrl"_s;
    VrmlPrepared prepared = prepareVrml(text, context);
    // A file the reader does not object to passes through preparation unchanged.
    QCOMPARE(prepared.text(), text);
    int line = 0;
    QVERIFY(prepared.cutAt(text.indexOf("2 3"), &line));
    QCOMPARE(line, 2);
    QCOMPARE(prepared.text(), QByteArray(text).replace("translation 1 2 3", QByteArray(17, ' ')));
    QVERIFY(prepared.cutAt(text.indexOf("Box"), &line));
    QCOMPARE(line, 3);
    QVERIFY(!prepared.text().contains("Box") && prepared.text().contains("Shape{"));
    // Cutting at the Transform blanks the whole node, leaving only the header and the same count
    // of newlines, so later line numbers would still match.
    QVERIFY(prepared.cutAt(text.indexOf("Transform"), &line));
    QCOMPARE(prepared.text().trimmed(), kHeader.trimmed());
    QCOMPARE(prepared.text().count('\n'), text.count('\n'));
    // Once nothing is left at that place, cutAt reports that it could not cut.
    QVERIFY(!prepared.cutAt(text.indexOf("Transform"), &line));
}

void tst_Render::readsRegularFilesOnly_data()
{
    QTest::addColumn<QString>("address"); // relative to the test's folder
    QTest::addColumn<QString>("why");
    QTest::addColumn<VrmlProblem>("problem"); // of the inline and the texture
    // Every row but the last expects a BadFile problem; a path that does not exist is a
    // MissingFile instead.
    const VrmlProblem bad = VrmlProblem::BadFile;
    QTest::newRow("device") << u"/dev/zero"_s << u"/dev/zero: a device, not read"_s << bad;
    QTest::newRow("named pipe") << u"pipe.wrl"_s << u"pipe.wrl: a named pipe, not read"_s << bad;
    QTest::newRow("link to a named pipe")
        << u"link-to-pipe.wrl"_s << u"link-to-pipe.wrl: a named pipe, not read"_s << bad;
    QTest::newRow("link to a device") << u"link-to-zero.wrl"_s << u"link-to-zero.wrl: a device, not read"_s << bad;
    QTest::newRow("folder") << u"folder.wrl"_s << u"folder.wrl: a folder, not read"_s << bad;
    QTest::newRow("too large") << u"large.wrl"_s << u"large.wrl: larger than 65536 bytes, not read"_s << bad;
    QTest::newRow("missing") << u"missing.wrl"_s << u"missing.wrl: file not found"_s << VrmlProblem::MissingFile;
}

void tst_Render::readsRegularFilesOnly()
{
    QFETCH(QString, address);
    QFETCH(QString, why);
    QFETCH(VrmlProblem, problem);
    // Makes the special files once: a named pipe made with mkfifo, symbolic links to it and to
    // /dev/zero, a folder whose name ends in .wrl, and a file padded past the 65536-byte limit set
    // below.
    if (!QFileInfo::exists(path(u"pipe.wrl"_s))) {
        QCOMPARE(::mkfifo(QFile::encodeName(path(u"pipe.wrl"_s)).constData(), 0600), 0);
        QVERIFY(QFile::link(path(u"pipe.wrl"_s), path(u"link-to-pipe.wrl"_s)));
        QVERIFY(QFile::link(u"/dev/zero"_s, path(u"link-to-zero.wrl"_s)));
        QVERIFY(QDir().mkpath(path(u"folder.wrl"_s)));
        write(u"large.wrl"_s, kHeader + QByteArray(70000, ' ') + kBox);
    }
    VrmlLimits limits;
    // Both limits are 65536, so the 70000 spaces of large.wrl go past them as a scene, an inline
    // and an image alike.
    limits.maxTextBytes = 65536;
    limits.maxImageBytes = 65536;
    // As the file to show: refused.
    const QString file = address.startsWith(u'/') ? address : path(address);
    const VrmlLoadResult direct = loadVrml(file, limits);
    QVERIFY(!direct.ok());
    // Loaded as the main file, each special file is refused outright, and the detail ends with the
    // row's reason.
    QVERIFY2(direct.detail.endsWith(why), qPrintable(direct.detail));
    // Inlined, as a texture and as a file of prototypes: left out, the rest drawn. The addresses that
    // Coin would open by itself (a background's images, a movie) and a link are never opened, also
    // through a prototype's field: their fields go, whatever they name.
    const QByteArray url = "\"" + address.toUtf8() + "\"";
    const QByteArray text = kHeader + "Inline{url " + url + "}\nShape{appearance Appearance{texture ImageTexture{url " +
                            url + "}} geometry Box{}}\nEXTERNPROTO E [] " + url + " E{}\n" +
                            "Background{skyColor 0 0 1 frontUrl " + url + " backUrl [" + url + "]}\n" +
                            "Shape{appearance Appearance{texture MovieTexture{url " + url + "}} geometry Box{}}\n" +
                            "Anchor{url " + url + " children " + kBox + "}\n" + "PROTO Sky [field MFString u " + url +
                            "] {Background{topUrl IS u}} Sky{}\n" + "Script{url " + url +
                            "} Sound{source AudioClip{url " + url + "}}\n";
    const VrmlLoadResult result = loadVrml(write(u"uses.wrl"_s, text), limits);
    QVERIFY(result.ok());
    QVERIFY(drawsSomething(result));
    const QString warnings = allText(result.warnings);
    // Five warnings carry the reason: the inline, the texture, the EXTERNPROTO and the two
    // Background images. With one for the movie and one for the prototype's Background that makes
    // seven; the Anchor, Script and Sound add none.
    QCOMPARE(warnings.count(why), 5);
    QVERIFY2(warnings.contains(u"texture not loaded"_s) && warnings.contains(u":4: EXTERNPROTO \"E\""_s),
             qPrintable(warnings));
    QCOMPARE(warnings.count(u":5: Background image not loaded: "_s), 2);
    QCOMPARE(warnings.count(u":6: movies are not played"_s), 1);
    QCOMPARE(warnings.count(u":8: Background images given through a prototype's field are not drawn"_s), 1);
    QCOMPARE(result.warnings.size(), 7);
    // Searches every Background, MovieTexture and Anchor and checks that each of their string-list
    // fields whose name ends in "rl" (url, frontUrl, backUrl and the like) was emptied, so Coin
    // has no address left to open on its own.
    SoSearchAction search;
    search.setFind(SoSearchAction::TYPE);
    search.setInterest(SoSearchAction::ALL);
    for (const char *type : {"VRMLBackground", "VRMLMovieTexture", "VRMLAnchor"}) {
        search.setType(SoType::fromName(type));
        search.apply(result.root.get());
        QVERIFY2(search.getPaths().getLength() > 0, type);
        for (int i = 0; i < search.getPaths().getLength(); ++i) {
            const SoNode *node = search.getPaths()[i]->getTail();
            QVERIFY(node->getFieldData());
            for (int f = 0; f < node->getFieldData()->getNumFields(); ++f) {
                const SoField *field = node->getFieldData()->getField(node, f);
                if (field->isOfType(SoMFString::getClassTypeId()) &&
                    QByteArray(node->getFieldData()->getFieldName(f).getString()).endsWith("rl"))
                    QCOMPARE(static_cast<const SoMFString *>(field)->getNum(), 0);
            }
        }
    }
    // The inline and the texture say which kind of failure it was, at which depth of inlining, and in
    // which top-level node of the file read.
    const auto failures = [&](const VrmlLoadResult &r, int depth) {
        QList<int> topLevels;
        for (const VrmlWarning &w : r.warnings) {
            if (w.problem == problem && w.depth == depth && !w.text.startsWith(u"Background"_s))
                topLevels << w.topLevel;
        }
        return topLevels;
    };
    // In uses.wrl the Inline is top-level node 0 and the textured Shape node 1.
    QCOMPARE(failures(result, 0), (QList<int>{0, 1}));
    const VrmlLoadResult outer =
        loadVrml(write(u"outer.wrl"_s, kHeader + "Group{}\nInline{url \"uses.wrl\"}\n"), limits);
    QCOMPARE(failures(outer, 0), QList<int>());
    // Read through outer.wrl, the same two failures move to depth 1 and both belong to the Inline,
    // which is top-level node 1 of outer.wrl after its Group; none remain at depth 0.
    QCOMPARE(failures(outer, 1), (QList<int>{1, 1}));
}

void tst_Render::resolvesExternProtosBesideTheirFile()
{
    QImage green(4, 4, QImage::Format_RGB32);
    green.fill(Qt::green);
    QDir().mkpath(path(u"scene/lib/tex"_s));
    // A 4 by 4 green image beside the prototype file, in tex under lib; the Tile prototype's
    // texture must come from there for the centre to be green.
    QVERIFY(green.save(path(u"scene/lib/tex/green.png"_s)));
    // The prototype's texture lies beside the prototype's file, not beside the scene.
    write(u"scene/lib/protos.wrl"_s,
          kHeader +
              "PROTO Helper [] {Appearance{texture ImageTexture{url \"tex\\\\green.png\"}}}\n"
              "PROTO Tile [field SFVec3f size 2 2 2] {Shape{appearance Helper{} geometry Box{size IS size}}}\n"
              "PROTO Other [] {" +
              shape("0 0 1", "Box{}") + "}\n");
    // A file of the same name in the current folder is never used.
    write(u"decoy/lib/protos.wrl"_s,
          kHeader + "PROTO Tile [field SFVec3f size 2 2 2] {" + shape("1 0 0", "Box{}") + "}\n");
    // The scene names lib/protos.wrl relative to itself; the decoy under the current folder holds
    // a red Tile at the same relative path.
    const QString scene =
        write(u"scene/main.wrl"_s,
              kHeader + "EXTERNPROTO Tile [field SFVec3f size] \"lib/protos.wrl#Tile\"\nTile{size 3 3 3}\n");
    // An inlined file's prototypes resolve against that file's folder.
    write(u"scene/parts/part.wrl"_s,
          kHeader + "EXTERNPROTO Tile [] [\"missing.wrl#Tile\" \"../lib/protos.wrl#Tile\"]\nTile{}\n");
    const QString inlining = write(u"scene/inlining.wrl"_s, kHeader + "Inline{url \"parts/part.wrl\"}\n");
    const QString before = QDir::currentPath();
    // Loading with the decoy folder current proves that addresses resolve against each file's
    // folder. The folder is restored right after loading and before any check, because a failing
    // QVERIFY returns from the function at once.
    QVERIFY(QDir::setCurrent(path(u"decoy"_s)));
    const VrmlLoadResult direct = loadVrml(scene);
    const VrmlLoadResult inlined = loadVrml(inlining);
    QDir::setCurrent(before);
    QVERIFY2(direct.ok() && direct.warnings.isEmpty(), qPrintable(direct.detail + allText(direct.warnings)));
    QCOMPARE(colourName(picture(direct).pixelColor(50, 50)), u"green"_s);
    QVERIFY2(inlined.ok() && inlined.warnings.isEmpty(), qPrintable(allText(inlined.warnings)));
    QCOMPARE(colourName(picture(inlined).pixelColor(50, 50)), u"green"_s);

    // Not found: its instances are empty and the rest is drawn.
    const VrmlLoadResult missing =
        loadVrml(write(u"scene/missing.wrl"_s, kHeader + "EXTERNPROTO T [] \"lib/protos.wrl#Nothing\"\nT{} " +
                                                   shape("1 0 0", "Sphere{}") + "\n"));
    QVERIFY(missing.ok());
    QVERIFY2(allText(missing.warnings)
                 .contains(u"missing.wrl:2: EXTERNPROTO \"T\": "_s + path(u"scene/lib/protos.wrl"_s) +
                           u" declares no prototype \"Nothing\"; its instances left out"_s),
             qPrintable(allText(missing.warnings)));
    QCOMPARE(colourName(picture(missing).pixelColor(50, 50)), u"red"_s);
    // Files of prototypes that name each other.
    write(u"scene/a.wrl"_s, kHeader + "EXTERNPROTO B [] \"b.wrl\"\nPROTO A [] {B{}}\n");
    write(u"scene/b.wrl"_s, kHeader + "EXTERNPROTO A [] \"a.wrl\"\nPROTO B [] {A{}}\n");
    const VrmlLoadResult loop =
        loadVrml(write(u"scene/loop.wrl"_s, kHeader + "EXTERNPROTO A [] \"a.wrl\"\nA{} " + kBox + "\n"));
    QVERIFY(drawsSomething(loop));
    QVERIFY2(allText(loop.warnings).contains(u"refers back to itself"_s), qPrintable(allText(loop.warnings)));
}

void tst_Render::camerasAndLights_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("centre"); // the colour at the centre: "red", "dark"…
    // shape pairs a diffuse colour with a geometry; the white box tells lights apart from
    // darkness.
    const QByteArray red = shape("1 0 0", "Box{}");
    const QByteArray white = shape("1 1 1", "Box{}");
    // The Viewpoint is placed by the Transforms above it: at z 20 and looking down -z, it sees the
    // red box.
    QTest::newRow("Viewpoint inside a Transform")
        << kHeader + "Transform{translation 0 0 20 children Viewpoint{position 0 0 0}} " + red << u"red"_s;
    // Turned a quarter turn about y, the Viewpoint at z 10 moves to x 10 and looks back at the
    // origin.
    QTest::newRow("Viewpoint inside a turned Transform")
        << kHeader + "Transform{rotation 0 1 0 1.5708 children Viewpoint{position 0 0 10}} " + red << u"red"_s;
    QTest::newRow("Viewpoint turned inside a turned Transform")
        << kHeader +
               "Transform{rotation 1 0 0 -1.5708 children Transform{translation 0 0 30 children Viewpoint{position 0 0 "
               "0 "
               "orientation 0 0 1 0.3}}} " +
               red
        << u"red"_s;
    QTest::newRow("far from the scene") << kHeader + "Viewpoint{position 0 0 20} " + red << u"red"_s;
    // At 50000 units from a box 500 wide, the near and far planes must still hold the box.
    QTest::newRow("very far from a large scene")
        << kHeader + "Viewpoint{position 0 0 50000} " + shape("1 0 0", "Box{size 500 500 500}") << u"red"_s;
    // A 0.2-unit box 0.5 in front of the viewer, beside a sphere 5000 units away: the near plane
    // must not cut the small box away.
    QTest::newRow("close to a small shape in a large scene")
        << kHeader + "Viewpoint{position 0 0 0.5} " + shape("1 0 0", "Box{size 0.2 0.2 0.2}") +
               " Transform{translation 0 0 -5000 children Shape{geometry Sphere{radius 10}}}"
        << u"red"_s;
    QTest::newRow("headlight switched off") << kHeader + "NavigationInfo{headlight FALSE} " + white << u"dark"_s;
    // The light shines along +z, towards the viewer at z 10, so it lights the faces turned away
    // and the front face stays dark; the file's light has replaced the headlight.
    QTest::newRow("the file's light replaces the headlight")
        << kHeader + "DirectionalLight{direction 0 0 1} " + white << u"dark"_s;
    QTest::newRow("headlight kept beside the file's light")
        << kHeader + "NavigationInfo{headlight TRUE} DirectionalLight{direction 0 0 1} " + white << u"bright"_s;
    // dark.wrl switches the headlight off, but only the NavigationInfo of the file shown counts,
    // so the box stays lit.
    QTest::newRow("NavigationInfo of an inlined file does not count")
        << kHeader + "Inline{url \"dark.wrl\"} " + white << u"bright"_s;
    // Only lights that are drawn replace the headlight.
    QTest::newRow("a light in a Switch that chooses nothing")
        << kHeader + "Switch{choice DirectionalLight{direction 0 0 1}} " + white << u"bright"_s;
    QTest::newRow("a light in the Switch's choice")
        << kHeader + "Switch{whichChoice 0 choice DirectionalLight{direction 0 0 1}} " + white << u"dark"_s;
    QTest::newRow("a light switched off")
        << kHeader + "DirectionalLight{on FALSE direction 0 0 1} " + white << u"bright"_s;
    // A point or spot light lights the whole world, placed by the transforms above it; a directional
    // light only its own group.
    QTest::newRow("a point light inside a Transform")
        << kHeader + "NavigationInfo{headlight FALSE} Transform{translation 0 0 2 children PointLight{}} " + white
        << u"bright"_s;
    QTest::newRow("a spot light inside a turned Transform")
        << kHeader +
               "NavigationInfo{headlight FALSE} Transform{translation 0 0 5 rotation 0 1 0 3.14159 children "
               "SpotLight{direction 0 0 1 cutOffAngle 1}} " +
               white
        << u"bright"_s;
    // Placed 5 units behind the box, the point light reaches only faces the viewer does not see.
    QTest::newRow("a point light placed away from the shape's front")
        << kHeader + "NavigationInfo{headlight FALSE} Transform{translation 0 0 -5 children PointLight{}} " + white
        << u"dark"_s;
    // The light points along -z onto front faces but only lights its own Group, and the box stands
    // outside it.
    QTest::newRow("a directional light inside a group lights only that group")
        << kHeader + "NavigationInfo{headlight FALSE} Group{children DirectionalLight{direction 0 0 -1}} " + white
        << u"dark"_s;
}

void tst_Render::camerasAndLights()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, centre);
    // Written for every row, because the Inline row names dark.wrl in the same folder.
    write(u"dark.wrl"_s, kHeader + "NavigationInfo{headlight FALSE}\n");
    const VrmlLoadResult result = loadVrml(write(u"camera.wrl"_s, text));
    // Every row must read without a single warning, so a light or camera the reader refuses cannot
    // pass as a dark picture.
    QVERIFY2(result.ok() && result.warnings.isEmpty(), qPrintable(allText(result.warnings)));
    const QImage image = picture(result);
    QCOMPARE(colourName(image.pixelColor(50, 50)), centre);
}

void tst_Render::drawsLinesAndPointsUnlit_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("colour"); // of the pixels drawn
    QTest::addColumn<QString>("warning");
    const QByteArray points = "coord Coordinate{point [0 0 0, 0.5 0 0, -0.5 0 0, 0 0.5 0]}";
    const QByteArray line = "coord Coordinate{point [-1 -1 0, 1 -1 0]} coordIndex [0 1 -1]";
    QTest::newRow("points without a material")
        << "Shape{geometry PointSet{" + points + "}}" << u"bright"_s << QString();
    // One colour for four points is too few: the colours are left out with a warning and the
    // points drawn as without colours.
    QTest::newRow("points with fewer colours than points")
        << "Shape{geometry PointSet{" + points + " color Color{color [1 0 0]}}}" << u"bright"_s
        << u"1 colors for 4 points, left out"_s;
    QTest::newRow("points in the emissive colour")
        << "Shape{appearance Appearance{material Material{emissiveColor 0 1 0}} geometry PointSet{" + points + "}}"
        << u"green"_s << QString();
    QTest::newRow("a line without a material")
        << "Shape{geometry IndexedLineSet{" + line + "}}" << u"bright"_s << QString();
    QTest::newRow("a line in the emissive colour")
        << "Shape{appearance Appearance{material Material{diffuseColor 1 1 1 emissiveColor 1 0 0}} geometry "
           "IndexedLineSet{" +
               line + "}}"
        << u"red"_s << QString();
}

// Lines and points are not lit: with no light at all they still show, in their emissive colour.
void tst_Render::drawsLinesAndPointsUnlit()
{
    // The headlight is switched off for every row, so anything visible is drawn without lighting.
    QFETCH(QByteArray, text);
    QFETCH(QString, colour);
    QFETCH(QString, warning);
    const VrmlLoadResult result =
        loadVrml(write(u"lines.wrl"_s, kHeader + "NavigationInfo{headlight FALSE}\n" + text + "\n"));
    QVERIFY(result.ok());
    // An empty expected text is contained in any text, so rows without a warning only check that
    // loading succeeded.
    QCOMPARE(allText(result.warnings).contains(warning), true);
    const QImage image = picture(result);
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += colourName(image.pixelColor(x, y)) == colour;
    // At least four pixels must carry the expected colour: four points or a line a pixel or more
    // wide.
    QVERIFY2(drawn >= 4, qPrintable(QString::number(drawn)));
}

void tst_Render::drawsTheBackgroundAndFog_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("fileBackground"); // false: the picture's own colour (black) was asked for
    QTest::addColumn<QString>("top");         // the colours above the shape, at its centre and below it
    QTest::addColumn<QString>("centre");
    QTest::addColumn<QString>("bottom");
    // A one-unit white box, seen from 3 units away, fills the middle of the picture and leaves the
    // background visible above and below.
    const QByteArray box = shape("1 1 1", "Box{size 1 1 1}");
    const QByteArray sky = "Background{skyColor [0 0 1] groundColor [0 1 0]} ";
    QTest::newRow("sky and ground") << kHeader + sky + box << true << u"blue"_s << u"bright"_s << u"green"_s;
    // The Background is moved 50 up by its Transform, yet sky and ground keep their place on
    // screen, because the background only turns with the camera.
    QTest::newRow("inside a Transform, turned with the camera only")
        << kHeader + "Transform{translation 0 50 0 children " + sky + "} " + box << true << u"blue"_s << u"bright"_s
        << u"green"_s;
    QTest::newRow("the colour asked for wins") << kHeader + sky + box << false << u"dark"_s << u"bright"_s << u"dark"_s;
    // The six images stand on a cube around the camera: the front one faces a viewer looking down -z,
    // the back one a viewer turned round. An address that cannot be read gives way to the next. The
    // images are red.png and green.png.
    const QByteArray images =
        "Background{skyColor [0 0 1] frontUrl \"red.png\" backUrl [\"missing.png\" \"green.png\"]} ";
    // The front image faces a viewer looking down -z, so red fills the picture around the box.
    QTest::newRow("the front image") << kHeader + images + box << true << u"red"_s << u"bright"_s << u"red"_s;
    QTest::newRow("the images of a prototype's Background")
        << kHeader + "PROTO Sky [] {" + images + "} Sky{} " + box << true << u"red"_s << u"bright"_s << u"red"_s;
    // This row's Viewpoint comes before the one the test appends, so it is the one used: at z -3
    // and turned half round, it looks along +z at the back image, which the missing address gave
    // way to as green.
    QTest::newRow("the back image, turned round")
        << kHeader + images + "Viewpoint{position 0 0 -3 orientation 0 1 0 3.14159} " + box << true << u"green"_s
        << u"bright"_s << u"green"_s;
    // With a visibility range of 3, the box face 2.5 units away is mostly fog-coloured red, while
    // the background above and below stays black.
    QTest::newRow("fog") << kHeader + "Fog{color 1 0 0 visibilityRange 3} " + box << true << u"dark"_s << u"red"_s
                         << u"dark"_s;
    // A visibility range of 0 turns fog off, so the box stays white.
    QTest::newRow("fog of no range is none")
        << kHeader + "Fog{color 1 0 0 visibilityRange 0} " + box << true << u"dark"_s << u"bright"_s << u"dark"_s;
}

// Looked at from the front, 3 units away: the box fills the middle of the picture.
void tst_Render::drawsTheBackgroundAndFog()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, fileBackground);
    QFETCH(QString, top);
    QFETCH(QString, centre);
    QFETCH(QString, bottom);
    QImage face(8, 8, QImage::Format_RGB32);
    face.fill(Qt::red);
    // Writes red.png and green.png before loading, since the Background rows name them in this
    // folder.
    QVERIFY(face.save(path(u"red.png"_s)));
    face.fill(Qt::green);
    QVERIFY(face.save(path(u"green.png"_s)));
    // Appended after the row's text, this Viewpoint is used only by rows that do not give their
    // own first.
    const VrmlLoadResult result = loadVrml(write(u"world.wrl"_s, text + "Viewpoint{position 0 0 3}\n"));
    QVERIFY2(result.ok() && result.warnings.isEmpty(), qPrintable(allText(result.warnings)));
    PictureOptions options;
    options.samples = 1;
    // false asks for the picture's own black instead of the file's Background, which the "colour
    // asked for" row expects to win.
    options.fileBackground = fileBackground;
    const OffscreenImage image = renderOffscreen(result.root, 100, 100, options);
    QVERIFY2(image.ok(), qPrintable(image.detail));
    // Rows 3 and 96 lie above and below the box, and row 50 on it.
    QCOMPARE(colourName(image.image.pixelColor(50, 3)), top);
    QCOMPARE(colourName(image.image.pixelColor(50, 50)), centre);
    QCOMPARE(colourName(image.image.pixelColor(50, 96)), bottom);
}

void tst_Render::texturesWithVrmlsDefaultCoordinates_data()
{
    QTest::addColumn<QByteArray>("points");
    QTest::addColumn<QByteArray>("viewpoint");
    QTest::addColumn<QStringList>(
        "quarters"); // the colours at the picture's top left, top right, bottom left, bottom right
    // The image is red, green over blue, yellow. S runs along the longest side, T along the next; a
    // tie goes to x, then y, then z.
    const QStringList upright{u"red"_s, u"green"_s, u"blue"_s, u"yellow"_s};
    QTest::newRow("a square facing the viewer")
        << QByteArray("-1 -1 0, 1 -1 0, 1 1 0, -1 1 0") << QByteArray("position 0 0 3") << upright;
    QTest::newRow("a square on the ground, looked down on")
        << QByteArray("-1 0 -1, -1 0 1, 1 0 1, 1 0 -1") << QByteArray("position 0 3 0 orientation 1 0 0 -1.5708")
        << QStringList{u"blue"_s, u"yellow"_s, u"red"_s, u"green"_s};
    QTest::newRow("taller than wide: S runs up")
        << QByteArray("-1 -1.2 0, 1 -1.2 0, 1 1.2 0, -1 1.2 0") << QByteArray("position 0 0 3.5")
        << QStringList{u"yellow"_s, u"green"_s, u"blue"_s, u"red"_s};
}

void tst_Render::texturesWithVrmlsDefaultCoordinates()
{
    QFETCH(QByteArray, points);
    QFETCH(QByteArray, viewpoint);
    QFETCH(QStringList, quarters);
    // An 8 by 8 image in four 4-pixel quarters, indexed as (y / 4) * 2 + x / 4: red top left,
    // green top right, blue bottom left, yellow bottom right.
    QImage image(8, 8, QImage::Format_RGB32);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x)
            image.setPixelColor(x, y, colours[(y / 4) * 2 + x / 4]);
    }
    QVERIFY(image.save(path(u"quarters.png"_s)));
    // The IndexedFaceSet gives no texture coordinates, so the image is placed by VRML's default
    // mapping across the square's bounding box.
    const VrmlLoadResult result =
        loadVrml(write(u"square.wrl"_s, kHeader + "Viewpoint{" + viewpoint +
                                            "} Shape{appearance Appearance{material "
                                            "Material{diffuseColor 1 1 1} texture ImageTexture{url \"quarters.png\"}} "
                                            "geometry IndexedFaceSet{coord Coordinate{point [" +
                                            points + "]} coordIndex [0 1 2 3 -1]}}\n"));
    QVERIFY2(result.ok() && result.warnings.isEmpty(), qPrintable(allText(result.warnings)));
    PictureOptions options;
    options.samples = 1;
    const OffscreenImage picture = renderOffscreen(result.root, 100, 100, options);
    QVERIFY2(picture.ok(), qPrintable(picture.detail));
    // Points 15 pixels from the centre in each direction fall well inside the square's four
    // quarters in the 100 by 100 picture.
    const QPoint at[] = {{35, 35}, {65, 35}, {35, 65}, {65, 65}};
    QStringList seen;
    for (const QPoint &p : at)
        seen << colourName(picture.image.pixelColor(p));
    QCOMPARE(seen, quarters);
}

// VRML puts a Viewpoint that gives no position at 0 0 10, in front of the scene; Coin put it at the
// origin, inside the box.
void tst_Render::placesAViewpointWithoutAPositionAsVrmlDoes()
{
    const VrmlLoadResult result =
        loadVrml(write(u"viewpoint.wrl"_s, kHeader + "Viewpoint{description \"front\"} Viewpoint{position 1 2 3} " +
                                               shape("1 1 1", "Box{}")));
    // The Viewpoint without a position must receive 0 0 10, while the one with a position keeps 1
    // 2 3.
    QVERIFY(result.ok());
    SoSearchAction search;
    search.setType(SoVRMLViewpoint::getClassTypeId());
    search.setInterest(SoSearchAction::ALL);
    search.apply(result.root.get());
    // Both Viewpoints are found, in file order, so index 0 is the one without a position.
    QCOMPARE(search.getPaths().getLength(), 2);
    const auto position = [&](int i) {
        return static_cast<const SoVRMLViewpoint *>(search.getPaths()[i]->getTail())->position.getValue();
    };
    QCOMPARE(position(0), SbVec3f(0, 0, 10));
    QCOMPARE(position(1), SbVec3f(1, 2, 3));
    PictureOptions options;
    options.samples = 1;
    const OffscreenImage picture = renderOffscreen(result.root, 100, 100, options);
    QVERIFY2(picture.ok(), qPrintable(picture.detail));
    // The first Viewpoint is the one drawn from, and from 0 0 10 it sees the white box's front.
    QCOMPARE(colourName(picture.image.pixelColor(50, 50)), u"bright"_s);
}

// A white square turned on black: with one sample its edge pixels are black or white; with four,
// pixels the edge crosses are grey. The same samples make the same picture.
void tst_Render::sendsStartUpEvents_data()
{
    QTest::addColumn<QByteArray>("text"); // after the red box in DEF T Transform, seen from 0 0 10
    QTest::addColumn<QString>("where");   // "left" (x -3), "centre" or "right" (x 3)
    QTest::addColumn<QString>("colour");  // seen there
    QTest::addColumn<QString>("warning"); // a warning holds this; empty: no warning at all
    // P moves T from x -3 at key 0 to x 3 at key 1; C drives P.
    const QByteArray move =
        "DEF P PositionInterpolator{key [0 1] keyValue [-3 0 0, 3 0 0]} ROUTE P.value_changed TO T.set_translation\n";
    // Builds a TimeSensor with the given fields whose fraction drives P; each row can thus change
    // only the clock.
    const auto clock = [](const QByteArray &fields) {
        return "DEF C TimeSensor{" + fields + "} ROUTE C.fraction_changed TO P.set_fraction\n";
    };
    const QByteArray running = clock("loop TRUE");
    const QByteArray green =
        "Shape{appearance Appearance{material Material{diffuseColor 0 1 0}} geometry Box{size 2 2 2}}";
    // U holds a green box 3 to the right of its own place.
    const QByteArray follower = "DEF U Transform{children Transform{translation 3 0 0 children " + green + "}}\n";
    const auto row = [](const char *name, const QByteArray &text, const char *where, const char *colour,
                        const QString &warning = QString()) {
        QTest::newRow(name) << text << QString::fromLatin1(where) << QString::fromLatin1(colour) << warning;
    };

    // A looping sensor started at time 0 has a fraction of about 0 at start-up, so P gives its
    // first value, x -3.
    row("a looping TimeSensor starts at the first key", move + running, "left", "red");
    // Without routes the interpolator changes nothing, and the box stays at its own place in the
    // centre.
    row("nothing routed, nothing moves",
        "DEF C TimeSensor{loop TRUE} DEF P PositionInterpolator{key [0 1] "
        "keyValue [-3 0 0, 3 0 0]}\n",
        "centre", "red");
    row("a TimeSensor that is not enabled", move + clock("loop TRUE enabled FALSE"), "centre", "red");
    // With VRML's default startTime 0 and cycleInterval 1, the single cycle ended long before
    // start-up, so nothing is sent.
    row("one cycle that ended long ago", move + clock(""), "centre", "red");
    // A cycle of 1e11 seconds started at time 0 is still in its beginning, so the fraction is near
    // 0 and the box goes left.
    row("one cycle that lasts past now", move + clock("cycleInterval 1e11"), "left", "red");
    row("starting in years to come", move + clock("loop TRUE startTime 4e9"), "centre", "red");
    // stopTime 2 after startTime 1 stopped the sensor long ago.
    row("stopped", move + clock("loop TRUE startTime 1 stopTime 2"), "centre", "red");
    // A stopTime not after the startTime is ignored, so the loop still runs and moves the box
    // left.
    row("a stopTime before the startTime does not stop", move + clock("loop TRUE startTime 2 stopTime 1"), "left",
        "red");
    // A fraction near 0 lies before the first key 0.5, so the first value x 3 is used and the box
    // goes right.
    row("before the first key: the first value",
        "DEF P PositionInterpolator{key [0.5 1] keyValue [3 0 0, -3 0 0]} "
        "ROUTE P.value_changed TO T.set_translation\n" +
            running,
        "right", "red");
    // Halfway between keys -1 and 1 lies fraction 0: the value is -9 + 0.5 × (3 − (−9)) = -3, so
    // the box goes left.
    row("between two keys",
        "DEF P PositionInterpolator{key [-1 1] keyValue [-9 0 0, 3 0 0]} ROUTE P.value_changed TO T.set_translation\n" +
            running,
        "left", "red");
    // The red box's Material M gets the first key's colour, so the centre turns green.
    row("a colour",
        "DEF P ColorInterpolator{key [0 1] keyValue [0 1 0, 0 0 1]} ROUTE P.value_changed TO M.set_diffuseColor\n" +
            running,
        "centre", "green");
    // A half turn about z carries the green box from x 3 to x -3, while the red box stays in the
    // centre.
    row("a turn",
        "DEF R Transform{children Transform{translation 3 0 0 children " + green +
            "}} DEF P OrientationInterpolator{key [0 1] keyValue [0 0 1 3.14159, 0 0 1 0]} "
            "ROUTE P.value_changed TO R.set_rotation\n" +
            running,
        "left", "green");
    // Eight key values over two keys give four points a key; the first key moves the square from x
    // 2..4 to x -4..-2, in front of the red box.
    row("points",
        "Shape{appearance Appearance{material Material{diffuseColor 0 1 0}} geometry "
        "IndexedFaceSet{coord DEF K Coordinate{point [2 -1 0, 4 -1 0, 4 1 0, 2 1 0]} "
        "coordIndex [0 1 2 3 -1]}} "
        "DEF P CoordinateInterpolator{key [0 1] keyValue [-4 -1 2, -2 -1 2, -2 1 2, -4 1 2, "
        "2 -1 0, 4 -1 0, 4 1 0, 2 1 0]} ROUTE P.value_changed TO K.set_point\n" +
            running,
        "left", "green");
    // isActive TRUE at start-up switches on the light 5 units in front, the only light, so the red
    // box is seen.
    row("a TimeSensor's isActive turns a light on",
        "NavigationInfo{headlight FALSE} DEF L PointLight{on FALSE location 0 0 5} "
        "DEF C TimeSensor{loop TRUE} ROUTE C.isActive TO L.set_on\n",
        "centre", "red");
    // T moves to x -3 and sends its new translation on to U, whose box, 3 to the right of U, lands
    // in the centre.
    row("an exposed field sends its new value on",
        move + running + follower + "ROUTE T.translation_changed TO U.set_translation\n", "centre", "green");
    // Events in a cycle are sent once each, so T keeps x -3 and U's box lands in the centre; the
    // red box is at the left.
    row("routes in a cycle end",
        move + running + follower +
            "ROUTE T.translation_changed TO U.set_translation ROUTE U.translation_changed TO T.set_translation\n",
        "left", "red");
    // The event goes into the instance's field at, which moves the prototype's Transform and its
    // green box left.
    row("into a prototype's instance",
        "PROTO Mover [exposedField SFVec3f at 0 0 0] {Transform{translation IS at children " + green +
            "}} DEF I Mover{} DEF P PositionInterpolator{key [0 1] keyValue [-3 0 0, 3 0 0]} "
            "ROUTE P.value_changed TO I.set_at\n" +
            running,
        "left", "green");
    // The second DEF T names the green Transform, so the routes move it left while the red box
    // stays in the centre.
    row("a name defined again: the later node", "DEF T Transform{children " + green + "} " + move + running, "left",
        "green");
    // The viewer at 0 0 10 stands inside a sensor 100 wide, so its enterTime restarts the finished
    // clock and the box goes left.
    row("a ProximitySensor around the viewer starts a TimeSensor",
        move + clock("") + "DEF S ProximitySensor{size 100 100 100} ROUTE S.enterTime TO C.set_startTime\n", "left",
        "red");
    // The sensor is 10 wide around z -100, far from the viewer, so the clock stays finished.
    row("a ProximitySensor away from the viewer",
        move + clock("") +
            "DEF S ProximitySensor{center 0 0 -100 size 10 10 10} ROUTE S.enterTime TO C.set_startTime\n",
        "centre", "red");
    // A sensor at the origin is in view of a viewer looking down -z, so the clock starts.
    row("a VisibilitySensor in view",
        move + clock("") + "DEF S VisibilitySensor{size 1 1 1} ROUTE S.enterTime TO C.set_startTime\n", "left", "red");
    // At z 20 the sensor lies behind the viewer at z 10 and is not seen.
    row("a VisibilitySensor behind the viewer",
        move + clock("") + "DEF S VisibilitySensor{center 0 0 20 size 1 1 1} ROUTE S.enterTime TO C.set_startTime\n",
        "centre", "red");
    // A Switch that chooses nothing leaves the sensor undrawn, so it never sees anything.
    row("a VisibilitySensor not drawn",
        move + clock("") + "Switch{choice DEF S VisibilitySensor{size 1 1 1}} ROUTE S.enterTime TO C.set_startTime\n",
        "centre", "red");
    // The Script does not run, its route is dropped without a warning, and the other routes still
    // work.
    row("a script's routes go quietly",
        "DEF S Script{url \"javascript:x\" eventOut SFVec3f out} ROUTE S.out TO T.set_translation\n" + move + running,
        "left", "red");
    row("an event the node does not have",
        "DEF P PositionInterpolator{key [0 1] keyValue [-3 0 0, 3 0 0]} ROUTE P.value_changed TO T.set_nothing\n" +
            running,
        "centre", "red", u"Transform has no event in \"set_nothing\", left out"_s);
    // An SFFloat cannot go into an SFVec3f, so the route is left out with the warning and nothing
    // moves.
    row("events of different types", "DEF C TimeSensor{loop TRUE} ROUTE C.fraction_changed TO T.set_translation\n",
        "centre", "red",
        u"ROUTE from \"C.fraction_changed\" to \"T.set_translation\" joins SFFloat to SFVec3f, left out"_s);
    row("a node the file does not define", move + running + "ROUTE Q.value_changed TO T.set_translation\n", "left",
        "red", u"ROUTE names the undefined node \"Q\", left out"_s);
}

void tst_Render::sendsStartUpEvents()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, where);
    QFETCH(QString, colour);
    QFETCH(QString, warning);
    const VrmlLoadResult result = loadVrml(write(
        u"events.wrl"_s, kHeader +
                             "Viewpoint{position 0 0 10}\nDEF T Transform{children Shape{appearance "
                             "Appearance{material DEF M Material{diffuseColor 1 0 0}} geometry Box{size 2 2 2}}}\n" +
                             text));
    QVERIFY2(result.ok(), qPrintable(result.detail));
    // An empty warning column asks for no warnings at all, not just for any.
    if (warning.isEmpty())
        QVERIFY2(result.warnings.isEmpty(), qPrintable(allText(result.warnings)));
    else
        QVERIFY2(allText(result.warnings).contains(warning), qPrintable(allText(result.warnings)));
    const QImage image = picture(result);
    // x 14, 50 and 86 in the 100-pixel picture are where the box stands at -3, 0 and 3 seen from 0
    // 0 10.
    const int x = where == "left"_L1 ? 14 : where == "right"_L1 ? 86 : 50;
    QCOMPARE(colourName(image.pixelColor(x, 50)), colour);
    // The box stands in one place only.
    for (const int other : {14, 50, 86}) {
        if (other != x)
            QCOMPARE_NE(colourName(image.pixelColor(other, 50)), colour);
    }
}

void tst_Render::placesWhatFollowsTheViewer_data()
{
    QTest::addColumn<QByteArray>("viewer"); // the file's first Viewpoint, with what holds it
    QTest::addColumn<QByteArray>("around"); // a Transform's fields around the sensor and what it places
    QTest::addColumn<QByteArray>("size");   // the sensor's
    QTest::addColumn<bool>("followed");     // the green box stands 4 units in front of the viewer
    // Seen from x 6, a box left at the origin would lie away from the centre of the picture.
    const QByteArray side = "Viewpoint{position 6 0 10}";
    const QByteArray world = "100 100 100";
    QTest::newRow("a viewer to the side") << side << QByteArray() << world << true;
    QTest::newRow("a viewer turned") << QByteArray("Viewpoint{position 10 0 0 orientation 0 1 0 1.5708}")
                                     << QByteArray() << world << true;
    // The sensor and the HUD share the moved, turned and scaled Transform, and the sensor reports
    // in that Transform's coordinates, so the HUD still lands in front of the viewer.
    QTest::newRow("in a moved, turned and scaled Transform")
        << side << QByteArray("translation 3 2 1 rotation 0 0 1 0.5 scale 2 2 2") << world << true;
    // The first Viewpoint, placed by its Transform, is the one bound; the second one is only there
    // to show that it is ignored.
    QTest::newRow("a Viewpoint inside a Transform")
        << QByteArray(
               "Transform{translation 5 0 0 rotation 0 1 0 0.3 children Viewpoint{position 0 0 10}} "
               "Viewpoint{position -6 0 10}")
        << QByteArray() << world << true;
    // A sensor one unit wide at the origin does not hold the viewer, so it sends nothing and the
    // box stays at the origin, off the centre.
    QTest::newRow("a viewer outside the sensor") << side << QByteArray() << QByteArray("1 1 1") << false;
}

// A head-up display: a ProximitySensor as large as the world places a Transform where the viewer is,
// turned as the viewer is.
void tst_Render::placesWhatFollowsTheViewer()
{
    QFETCH(QByteArray, viewer);
    QFETCH(QByteArray, around);
    QFETCH(QByteArray, size);
    QFETCH(bool, followed);
    // The sensor's position and orientation go straight into HUD's translation and rotation. The
    // child Transform then puts the green box 4 units ahead, along -z of the viewer's orientation.
    const QByteArray text =
        kHeader + viewer + "\nTransform{" + around + " children [DEF S ProximitySensor{size " + size +
        "} DEF HUD Transform{children Transform{translation 0 0 -4 children Shape{appearance "
        "Appearance{material Material{diffuseColor 0 1 0}} geometry Box{size 0.5 0.5 0.5}}}}]}\n"
        "ROUTE S.position_changed TO HUD.set_translation ROUTE S.orientation_changed TO HUD.set_rotation\n";
    const VrmlLoadResult result = loadVrml(write(u"hud.wrl"_s, text));
    QVERIFY2(result.ok() && result.warnings.isEmpty(), qPrintable(allText(result.warnings)));
    const QImage image = picture(result);
    // The centre is green only when the box followed the viewer.
    QCOMPARE(colourName(image.pixelColor(50, 50)) == "green"_L1, followed);
}

void tst_Render::boundsStartUpEvents_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("maxEvents");
    QTest::addColumn<qint64>("maxValues");
    QTest::addColumn<bool>("stopped"); // told that the events went past a limit
    // A chain of Transforms, each passing its place to the next: 200 events.
    const QByteArray start =
        "DEF C TimeSensor{loop TRUE} DEF P PositionInterpolator{key [0 1] keyValue [1 0 0, 2 0 0]} "
        "ROUTE C.fraction_changed TO P.set_fraction ROUTE P.value_changed TO A0.set_translation\n";
    QByteArray chain;
    // 200 Transforms, each passing its translation to the next, need 200 events to get the value
    // from A0 to A199.
    for (int i = 0; i < 200; ++i) {
        chain += "DEF A" + QByteArray::number(i) + " Transform{} ";
        if (i > 0)
            chain += "ROUTE A" + QByteArray::number(i - 1) + ".translation_changed TO A" + QByteArray::number(i) +
                     ".set_translation\n";
    }
    chain += start;
    // Twenty Transforms that each pass their place to every other: 380 routes in cycles.
    QByteArray mesh;
    // 20 × 19 = 380 routes between every ordered pair; each event is sent once, so the cycles end
    // within the limits.
    for (int i = 0; i < 20; ++i)
        mesh += "DEF A" + QByteArray::number(i) + " Transform{}\n";
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 20; ++j) {
            if (i != j)
                mesh += "ROUTE A" + QByteArray::number(i) + ".translation_changed TO A" + QByteArray::number(j) +
                        ".set_translation\n";
        }
    }
    mesh += start;
    // A thousand points a key, passed on by twenty Coordinates.
    QByteArray points;
    // Twenty Coordinates chained by their point fields; 2000 values over two keys give 1000 points
    // a key, and passing them through twenty nodes moves 20000 values.
    for (int i = 0; i < 20; ++i) {
        points += "Shape{geometry PointSet{coord DEF K" + QByteArray::number(i) + " Coordinate{}}} ";
        if (i > 0)
            points +=
                "ROUTE K" + QByteArray::number(i - 1) + ".point_changed TO K" + QByteArray::number(i) + ".set_point\n";
    }
    points += "DEF C TimeSensor{loop TRUE} DEF P CoordinateInterpolator{key [0 1] keyValue [";
    for (int i = 0; i < 2000; ++i)
        points += "0 0 " + QByteArray::number(i) + ",";
    points += "]} ROUTE C.fraction_changed TO P.set_fraction ROUTE P.value_changed TO K0.set_point\n";
    QTest::newRow("a chain within the limits") << chain << 1000 << qint64(1'000'000) << false;
    // Fifty events end the chain long before A199.
    QTest::newRow("a chain past the events allowed") << chain << 50 << qint64(1'000'000) << true;
    QTest::newRow("routes in cycles") << mesh << 1000 << qint64(1'000'000) << false;
    QTest::newRow("points within the limits") << points << 1000 << qint64(1'000'000) << false;
    // 20000 values go past the 10,000 allowed, so the last Coordinates stay empty.
    QTest::newRow("points past the values allowed") << points << 1000 << qint64(10'000) << true;
}

// Every event is sent once at most, and past the limits the rest goes with a warning.
void tst_Render::boundsStartUpEvents()
{
    QFETCH(QByteArray, text);
    QFETCH(int, maxEvents);
    QFETCH(qint64, maxValues);
    QFETCH(bool, stopped);
    VrmlLimits limits;
    limits.maxEvents = maxEvents;
    limits.maxEventValues = maxValues;
    const VrmlLoadResult result = loadVrml(write(u"many.wrl"_s, kHeader + text), limits);
    QVERIFY2(result.ok(), qPrintable(result.detail));
    const QString told = allText(result.warnings);
    QCOMPARE(told.contains("the events at start-up go on past"_L1), stopped);
    // When stopped, the one warning about going past the limit is the only warning.
    QCOMPARE(result.warnings.size(), stopped ? 1 : 0);
    // The last node of the chain has its place only when every event got there.
    SoNode *last = SoNode::getByName(text.contains("K19") ? "K19" : text.contains("A199") ? "A199" : "A19");
    QVERIFY(last);
    const SoField *field = last->getField(text.contains("K19") ? "point" : "translation");
    QVERIFY(field);
    // For points the last node must hold all 1000 points; for Transforms it must hold the first
    // key's 1 0 0.
    const bool reached = text.contains("K19") ? static_cast<const SoMFVec3f *>(field)->getNum() == 1000
                                              : static_cast<const SoSFVec3f *>(field)->getValue() == SbVec3f(1, 0, 0);
    QCOMPARE(reached, !stopped);
}

void tst_Render::turnsBillboardsAsVrmlDoes_data()
{
    QTest::addColumn<QByteArray>("viewpoint");
    QTest::addColumn<QByteArray>("billboard"); // around a plate, as "%1"
    QTest::addColumn<QByteArray>("same");      // the plate turned as the billboard must turn it
    // The Viewpoint tilted 45° down, then turned a quarter turn about y, looks at the origin from
    // above and to the right.
    const QByteArray aboveRight =
        "Transform{rotation 0 1 0 1.5708 children Transform{rotation 1 0 0 -0.7854 "
        "children Viewpoint{position 0 0 10}}}";
    const QByteArray above = "Transform{rotation 1 0 0 -1.5708 children Viewpoint{position 0 0 10}}";
    const QByteArray aboveFront = "Transform{rotation 1 0 0 -0.7854 children Viewpoint{position 0 0 10}}";
    // With no axis a Billboard turns about y, here a quarter turn, to face the viewer on the
    // right.
    QTest::newRow("no axis given turns about y") << aboveRight << QByteArray("Billboard{children %1}")
                                                 << QByteArray("Transform{rotation 0 1 0 1.5708 children %1}");
    QTest::newRow("x axis, seen from above") << above << QByteArray("Billboard{axisOfRotation 1 0 0 children %1}")
                                             << QByteArray("Transform{rotation 1 0 0 -1.5708 children %1}");
    QTest::newRow("x axis, seen from above the front")
        << aboveFront << QByteArray("Billboard{axisOfRotation 1 0 0 children %1}")
        << QByteArray("Transform{rotation 1 0 0 -0.7854 children %1}");
    // The viewer straight in front already faces the plate, so the Billboard turns nothing.
    QTest::newRow("x axis, the viewer in front")
        << QByteArray("Viewpoint{position 0 0 10}") << QByteArray("Billboard{axisOfRotation 1 0 0 children %1}")
        << QByteArray("Group{children %1}");
    // Turning about z cannot bring the plate's front towards the viewer, so it stays as it is.
    QTest::newRow("z axis turns nothing")
        << aboveFront << QByteArray("Billboard{axisOfRotation 0 0 1 children %1}") << QByteArray("Group{children %1}");
    // The Billboard's axis is x in its own coordinates; turned by the outer Transform a quarter
    // turn about z, that axis points along y in the world.
    QTest::newRow("x axis inside a turned Transform")
        << aboveRight
        << QByteArray("Transform{rotation 0 0 1 1.5708 children Billboard{axisOfRotation 1 0 0 children %1}}")
        << QByteArray("Transform{rotation 0 0 1 1.5708 children Transform{rotation 1 0 0 1.5708 children %1}}");
    // Turned towards the viewer's place, not only its direction; the far plate then stands behind the
    // depth of the unturned scene, and must still be drawn.
    QTest::newRow("y axis, turned towards the viewer's place")
        << QByteArray("Viewpoint{position 2 0 8}")
        << QByteArray("Billboard{children [%1 Transform{translation 4 0 0 children %1}]}")
        << QByteArray("Transform{rotation 0 1 0 0.24498 children [%1 Transform{translation 4 0 0 children %1}]}");
    // An axis of 0 0 0 turns the plate to face the viewer entirely, the same as both turns of the
    // Viewpoint's Transforms.
    QTest::newRow("axis 0 0 0 faces the viewer")
        << aboveRight << QByteArray("Billboard{axisOfRotation 0 0 0 children %1}")
        << QByteArray("Transform{rotation 0 1 0 1.5708 children Transform{rotation 1 0 0 -0.7854 children %1}}");
}

void tst_Render::turnsBillboardsAsVrmlDoes()
{
    QFETCH(QByteArray, viewpoint);
    QFETCH(QByteArray, billboard);
    QFETCH(QByteArray, same);
    // A plate with a patch off its centre, so that a wrong turn or a mirror shows.
    const QByteArray plate = "[" + shape("1 0 0", "Box{size 2 1 0.05}") +
                             " Transform{translation 0.6 0.25 0.05 children " +
                             shape("0 1 0", "Box{size 0.4 0.3 0.05}") + "}]";
    // Loads the viewpoint and the given text with every %1 replaced by the plate, and draws it at
    // 160 by 160; warnings are reported but do not stop the comparison.
    const auto drawn = [&](const QByteArray &around, const QString &name) {
        const VrmlLoadResult result =
            loadVrml(write(name, kHeader + viewpoint + "\n" + QByteArray(around).replace("%1", plate)));
        if (!result.ok() || !result.warnings.isEmpty())
            qWarning("%s", qPrintable(allText(result.warnings)));
        return picture(result, 160, 160);
    };
    const QImage turned = drawn(billboard, u"billboard.wrl"_s);
    const QImage expected = drawn(same, u"same.wrl"_s);
    int drawnPixels = 0;
    int differing = 0;
    // The corner pixel is taken as the background, since the plate stays near the middle.
    const QRgb background = expected.pixel(0, 0);
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QColor a = turned.pixelColor(x, y);
            const QColor b = expected.pixelColor(x, y);
            drawnPixels += expected.pixel(x, y) != background;
            // A pixel differs when its three channel differences add up to more than 48, which
            // leaves room for small shading differences.
            differing += qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) > 48;
        }
    }
    // More than 300 plate pixels must be drawn, and at most one in fifty may differ: with 1000
    // drawn, 20.
    QVERIFY2(drawnPixels > 300, qPrintable(QString::number(drawnPixels)));
    QVERIFY2(differing <= drawnPixels / 50, qPrintable(u"%1 of %2"_s.arg(differing).arg(drawnPixels)));
}

void tst_Render::smoothsEdgesWithSamples()
{
    // With the headlight off, a black diffuse and a white emissive colour, the square is pure
    // white on black whatever the light, so any grey comes from the samples at its edges.
    const VrmlLoadResult result = loadVrml(
        write(u"turned.wrl"_s,
              kHeader +
                  "NavigationInfo{headlight FALSE} Transform{rotation 0 0 1 0.4 "
                  "children " +
                  QByteArray("Shape{appearance Appearance{material Material{diffuseColor 0 0 0 emissiveColor 1 1 1}} "
                             "geometry Box{size 1 1 0.01}}") +
                  "}"));
    QVERIFY(result.ok());
    // Draws with the given number of samples and counts the pixels whose grey lies between 30 and
    // 225, neither black nor white.
    const auto greys = [&](int samples) {
        PictureOptions options;
        options.samples = samples;
        const OffscreenImage image = renderOffscreen(result.root, 100, 100, options);
        int count = 0;
        for (int y = 0; y < image.image.height(); ++y) {
            for (int x = 0; x < image.image.width(); ++x) {
                const int v = qGray(image.image.pixel(x, y));
                count += v > 30 && v < 225;
            }
        }
        return std::pair{count, image.image};
    };
    const auto [none, flat] = greys(1);
    const auto [many, smooth] = greys(4);
    // One sample gives only black and white pixels; four give more than 40 grey ones along the
    // turned edges.
    QCOMPARE(none, 0);
    QVERIFY2(many > 40, qPrintable(QString::number(many)));
    // A second picture with four samples must equal the first one pixel for pixel.
    QCOMPARE(greys(4).second, smooth);
}

void tst_Render::drawsFilesOfOtherTools()
{
    // Files written the way exporters and editors of other programs write them. Each must draw
    // something other than one flat colour.
    QStringList files;
    // Every .wrl, .wrz and .wrl.gz in the vrml folder of the test data, sorted so that the log
    // lists them in a fixed order.
    QDirIterator it(QStringLiteral(PLOVERA_TEST_DATA "/vrml"), {u"*.wrl"_s, u"*.wrz"_s, u"*.wrl.gz"_s}, QDir::Files);
    while (it.hasNext())
        files << it.next();
    files.sort();
    QVERIFY(files.size() >= 20);
    QStringList flat;
    for (const QString &file : std::as_const(files)) {
        const VrmlLoadResult result = loadVrml(file);
        // A refused file gets a null image, which counts as flat.
        const QImage image = result.ok() ? picture(result, 120, 90) : QImage();
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        }
        int most = 0;
        for (const int n : std::as_const(counts))
            most = std::max(most, n);
        // Something drawn: at least 1 % of the picture differs from its commonest colour.
        const bool drawn =
            !image.isNull() && image.width() * image.height() - most >= image.width() * image.height() / 100;
        qInfo("%-34s %-5s %3d warnings%s", qPrintable(QFileInfo(file).fileName()), drawn ? "drawn" : "FLAT",
              int(result.warnings.size()), result.ok() ? "" : qPrintable(u", refused: "_s + result.detail));
        if (!drawn)
            flat << QFileInfo(file).fileName();
    }
    const double ratio = double(files.size() - flat.size()) / double(files.size());
    qInfo("%d of %d files drawn (%.0f %%)", int(files.size() - flat.size()), int(files.size()), ratio * 100);
    // At least 95 % of the files must draw; with 20 files, at most one may be flat.
    QVERIFY2(ratio >= 0.95, qPrintable(flat.join(u", "_s)));
}

void tst_Render::boundsWhatAFileExpandsTo_data()
{
    QTest::addColumn<QByteArray>("text"); // the file; line 2 is the first after the header
    QTest::addColumn<QString>("warning"); // a warning holds this
    QTest::addColumn<int>("drawn");       // shapes drawn: this many, or (when negative) at most its opposite
    const QByteArray h = kHeader;
    const QByteArray box = "Transform{translation 0 -9 0 children " + kBox + "}\n";
    // The limits of each row: 2,000 shapes, 200,000 triangles, 100,000 made by Extrusions and Text,
    // 4 MiB of prototype copies.
    QTest::newRow("shared, doubled level after level")
        << h + doubled(16, kBox)
        << u"the scene would draw 65536 shapes of 786432 triangles, more than the 2000 shapes"_s << -2000;
    // 19 lines of DEF Ln Group{children [USE Ln-1 USE Ln-1]}: one box drawn over itself.
    QByteArray same = h + "DEF L0 " + kBox + "\n";
    for (int i = 1; i <= 19; ++i)
        same += "DEF L" + QByteArray::number(i) + " Group{children [USE L" + QByteArray::number(i - 1) + " USE L" +
                QByteArray::number(i - 1) + "]}\n";
    QTest::newRow("the same node twice in a group") << same << u":3: the same node again in the same group"_s << 20;
    // P20 holds 2^20 boxes, placed 1.5 apart in protos and on top of each other in sameProtos.
    QByteArray protos = h + "PROTO P0 [] {" + kBox + "}\n";
    QByteArray sameProtos = protos;
    for (int i = 1; i <= 20; ++i) {
        const QByteArray p = "PROTO P" + QByteArray::number(i) + " [] {Group{children [";
        const QByteArray below = "P" + QByteArray::number(i - 1) + "{}";
        protos += p + below + " Transform{translation 0 1.5 0 children " + below + "}]}}\n";
        sameProtos += p + below + " " + below + "]}}\n";
    }
    // Coin copies the bodies as it reads the declarations: the copies past the limit are left out
    // there, and P20 is left with nothing to draw.
    QTest::newRow("prototypes doubled") << protos + "P20{}\n" + box
                                        << u"prototype instances would take more than 4 MiB, left out"_s << 1;
    QTest::newRow("the same instance twice") << sameProtos + "P20{}\n"
                                             << u"the same node again in the same group"_s << 1;
    // 2^10 copies of an inline holding 100 boxes give 102400 shapes of 12 triangles each, 1228800
    // triangles.
    QTest::newRow("an inlined file used again and again")
        << h + doubled(10, "Inline{url \"hundred.wrl\"}", "0 20 0")
        << u"the scene would draw 102400 shapes of 1228800 triangles"_s << -2000;
    QByteArray faces = "Shape{geometry IndexedFaceSet{coord Coordinate{point [0 0 0, 1 0 0, 0 1 0]} coordIndex [";
    faces += QByteArray("0 1 2 -1 ").repeated(1000) + "]}}";
    // 2^8 = 256 copies of one face set with a thousand faces; at most 50 shapes may be drawn.
    QTest::newRow("shared triangles") << h + doubled(8, faces) << u"256 shapes of 1024000 triangles"_s << -50;
    QTest::newRow("an Extrusion of many points")
        << h + "Shape{geometry Extrusion{crossSection " + points(400, 2) + " spine " + points(400, 3) + "}}\n" + box
        << u"one.wrl:2: an Extrusion of 320800 triangles, past the 100000 that Extrusion and Text nodes may make"_s
        << 1;
    QTest::newRow("a Text of many strings")
        << h + box + "Shape{geometry Text{string [" + QByteArray("\"abcdef\" ").repeated(2000) + "]}}\n"
        << u"one.wrl:3: a Text of 1200000 triangles, past the 100000"_s << 1;
    QTest::newRow("Extrusions that pass the limit together")
        << h + QByteArray("Shape{geometry Extrusion{crossSection " + points(100, 2) + " spine " + points(199, 3) +
                          "}}\n")
                   .repeated(4)
        << u"one.wrl:4: an Extrusion of 40000 triangles, past the 100000"_s << 2;
    QTest::newRow("an Extrusion's points through a prototype")
        << h + "PROTO X [field MFVec2f cs []] {Shape{geometry Extrusion{crossSection IS cs spine " + points(400, 3) +
               "}}}\nX{cs " + points(400, 2) + "}\n" + box
        << u"one.wrl: an Extrusion of 320800 triangles, past the 100000 that Extrusion and Text nodes may make"_s << 1;
    // The same count through four instances: the first two Extrusions and the box are drawn, the
    // third and fourth left out.
    QTest::newRow("an Extrusion in every instance of a prototype")
        << h +
               "PROTO E [field SFVec3f at 0 0 0] {Transform{translation IS at children Shape{geometry "
               "Extrusion{crossSection " +
               points(100, 2) + " spine " + points(199, 3) +
               "}}}}\nE{at 0 0 0} E{at 9 0 0} E{at 18 0 0} E{at 27 0 0}\n" + box
        << u"one.wrl: an Extrusion of 40000 triangles, past the 100000 that Extrusion and Text nodes may make"_s << 3;
}

void tst_Render::boundsWhatAFileExpandsTo()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, warning);
    QFETCH(int, drawn);
    // hundred.wrl holds 100 boxes, 1.5 apart along x, for the inlining row.
    QByteArray hundred = kHeader;
    for (int i = 0; i < 100; ++i)
        hundred += "Transform{translation " + QByteArray::number(i * 1.5) + " 0 0 children " + kBox + "}\n";
    write(u"hundred.wrl"_s, hundred);
    VrmlLimits limits;
    limits.maxShapes = 2000;
    limits.maxTriangles = 200'000;
    limits.maxMadeTriangles = 100'000;
    limits.maxCost = 4 << 20;
    QElapsedTimer timer;
    timer.start();
    // The temporary folder as the base lets "hundred.wrl" resolve; the limits are the ones named
    // in the data comment.
    const VrmlLoadResult result = loadVrmlText(text, u"one.wrl"_s, m_dir->path(), 0, limits);
    const QString warnings = allText(result.warnings);
    QVERIFY2(warnings.contains(warning), qPrintable(warnings));
    QVERIFY(drawsSomething(result));
    const int shapes = shapesDrawn(result);
    // A non-negative column is the exact shape count; a negative one, like -2000, allows 1 to 2000
    // shapes.
    if (drawn >= 0)
        QCOMPARE(shapes, drawn);
    else
        QVERIFY2(shapes > 0 && shapes <= -drawn, qPrintable(QString::number(shapes)));
    // A generous guard: the speed is bench_convert's business.
    QVERIFY2(timer.elapsed() < 60'000, qPrintable(u"%1 ms"_s.arg(timer.elapsed())));
}

void tst_Render::refusesInlineCycles()
{
    // a.wrl inlines b.wrl, which inlines a.wrl back; self.wrl inlines itself.
    write(u"a.wrl"_s, kHeader + "Inline{url \"b.wrl\"}\n" + shape("1 0 0", "Box{}"));
    write(u"b.wrl"_s, kHeader + "Inline{url \"a.wrl\"}\n");
    const QString self = write(u"self.wrl"_s, kHeader + "Inline{url \"self.wrl\"}\n" + shape("1 0 0", "Box{}"));
    // Both loops are reported as "includes itself" while the rest of the file is still read.
    for (const QString &name : {u"a.wrl"_s, u"self.wrl"_s}) {
        const VrmlLoadResult result = loadVrml(path(name));
        QVERIFY2(result.ok(), qPrintable(result.detail));
        QVERIFY2(allText(result.warnings).contains(u"includes itself"_s), qPrintable(allText(result.warnings)));
    }
    // A deep chain ends at the depth limit instead of exhausting the stack.
    for (int i = 0; i < 40; ++i)
        write(u"chain%1.wrl"_s.arg(i), kHeader + "Inline{url \"chain" + QByteArray::number(i + 1) + ".wrl\"}\n");
    const VrmlLoadResult chain = loadVrml(path(u"chain0.wrl"_s));
    QVERIFY(chain.ok());
    QVERIFY(allText(chain.warnings).contains(u"deep"_s));
    VrmlDocument document;
    // A document reading the self-inlining file still draws its red box.
    QVERIFY(document.read(self).ok());
    QVERIFY(centre(document.root()).red());
    // Addresses that are not local files are never fetched.
    QVERIFY(resolveAddress(u"http://example.com/a.wrl"_s, path(QString())).isEmpty());
    // Backslashes in a relative address count as folder separators and are joined to the base
    // folder.
    QCOMPARE(resolveAddress(u"sub\\a.wrl"_s, u"/x"_s), u"/x/sub/a.wrl"_s);
}

namespace {

// The image textures with an image that a scene draws, each node once.
QSet<const SoNode *> texturesDrawn(const VrmlLoadResult &result)
{
    // A set, so that an image texture reached through several paths counts once.
    QSet<const SoNode *> textures;
    SoCallbackAction action(SbViewportRegion(64, 64));
    action.addPreCallback(
        SoVRMLImageTexture::getClassTypeId(),
        [](void *data, SoCallbackAction *, const SoNode *node) {
            // Only textures with image data loaded are collected; nodes whose image failed to load
            // are skipped.
            const SbImage *image = static_cast<const SoVRMLImageTexture *>(node)->getImage();
            if (image && image->hasData())
                static_cast<QSet<const SoNode *> *>(data)->insert(node);
            return SoCallbackAction::CONTINUE;
        },
        &textures);
    action.apply(result.root.get());
    return textures;
}

} // namespace

void tst_Render::sharesOneTexturePerImage()
{
    // Four pixels of four colours, so that a picture shows which way up and round the image lies.
    QImage image(2, 2, QImage::Format_RGB32);
    image.setPixelColor(0, 0, Qt::red);
    image.setPixelColor(1, 0, Qt::green);
    image.setPixelColor(0, 1, Qt::blue);
    image.setPixelColor(1, 1, Qt::white);
    QDir().mkpath(path(u"parts"_s));
    // Six files of the same pixels under different names, for the shared and the separate scenes.
    for (const QString &name : {u"t.png"_s, u"t1.png"_s, u"t2.png"_s, u"t3.png"_s, u"t4.png"_s, u"t5.png"_s})
        QVERIFY(image.save(path(name)));
    // Boxes in a row, each naming its image by its own address; the last one from an inlined file
    // in another folder, and one that repeats differently.
    const auto scene = [&](const QStringList &urls, const QByteArray &inlinedUrl) {
        QByteArray text = kHeader;
        for (int i = 0; i < urls.size(); ++i)
            text += "Transform{translation " + QByteArray::number(i * 2.5) +
                    " 0 0 children Shape{appearance Appearance{texture ImageTexture{url \"" + urls[i].toUtf8() + "\"" +
                    (i == 1 ? " repeatS FALSE" : "") + "}} geometry Box{}}}\n";
        write(u"parts/part.wrl"_s, kHeader + "Shape{appearance Appearance{texture ImageTexture{url \"" + inlinedUrl +
                                       "\"}} geometry Box{}}\n");
        text += "Transform{translation " + QByteArray::number(urls.size() * 2.5) +
                " 0 0 children Inline{url \"parts/part.wrl\"}}\n";
        return text;
    };
    // Four spellings of t.png and "../t.png" from the parts folder all name the same file.
    const VrmlLoadResult shared = loadVrml(
        write(u"shared.wrl"_s, scene({u"t.png"_s, u"t.png"_s, u"./t.png"_s, u"parts/../t.png"_s}, "../t.png")));
    QVERIFY2(shared.ok(), qPrintable(shared.detail));
    const QImage sharedPicture = picture(shared, 400, 100);
    // Each box its own file of the same pixels: nothing to share.
    const VrmlLoadResult apart =
        loadVrml(write(u"apart.wrl"_s, scene({u"t1.png"_s, u"t2.png"_s, u"t3.png"_s, u"t4.png"_s}, "../t5.png")));
    QVERIFY2(apart.ok(), qPrintable(apart.detail));
    // One node for the image as most boxes show it, one for the box that repeats it otherwise.
    QCOMPARE(texturesDrawn(shared).size(), 2);
    // Five different files give five nodes, although their pixels are equal.
    QCOMPARE(texturesDrawn(apart).size(), 5);
    // Sharing must change nothing that is drawn.
    QCOMPARE(sharedPicture, picture(apart, 400, 100));
    QVERIFY2(shared.warnings.isEmpty() && apart.warnings.isEmpty(),
             qPrintable(allText(shared.warnings) + allText(apart.warnings)));
}

void tst_Render::rebuildsOnlyWhatChanged()
{
    // Three components made from the first one of the start-up scene, then moved to x 0, 1 and -1.
    Scene scene(3, startupScene().front());
    scene[1].Position.X = SettingValue(u"1"_s);
    scene[2].Position.X = SettingValue(u"-1"_s);
    const QString file = write(u"preview.wrl"_s, VrmlText(scene));
    VrmlDocument document;
    QVERIFY(document.read(file).ok());
    const int built = document.nodesBuilt();
    // A first read builds a node for each of the three components.
    QCOMPARE(built, 3);
    QVERIFY(centre(document.root()).lightGrey());

    // Changing the first component's colour to red must rebuild that component alone.
    scene[0].Color1 = {SettingValue(u"1"_s), SettingValue(u"0"_s), SettingValue(u"0"_s), kTrue};
    write(u"preview.wrl"_s, VrmlText(scene));
    QVERIFY(document.read(file).ok());
    QCOMPARE(document.nodesBuilt(), built + 1);
    QVERIFY(centre(document.root()).red());

    // A component removed before the others: they move up and are kept.
    scene.erase(scene.begin());
    write(u"preview.wrl"_s, VrmlText(scene));
    QVERIFY(document.read(file).ok());
    QCOMPARE(document.nodesBuilt(), built + 1);
    // The root's first child holds the two components that remain.
    QCOMPARE(static_cast<SoSeparator *>(document.root()->getChild(0))->getNumChildren(), 2);
    QVERIFY(!centre(document.root()).red());
}

void tst_Render::leavesOutABrokenComponent()
{
    const QString file =
        write(u"scene.wrl"_s, kHeader + shape("1 0 0", "Cone{}") + "Transform{\ntranslation abc 0 0}\n");
    VrmlDocument document;
    VrmlDocument::Status status = document.read(file);
    QVERIFY(status.ok());
    QVERIFY(centre(document.root()).red());
    QCOMPARE(status.warnings.size(), 1);
    QVERIFY2(status.warnings.front().toString().startsWith(file + u":4: "_s), qPrintable(allText(status.warnings)));
    // Broken after a good read: only that component is left out.
    write(u"scene.wrl"_s, kHeader + shape("1 0 0", "Cone{}") + "Transform{translation 0 0 0}\n");
    QVERIFY(document.read(file).warnings.isEmpty());
    // Broken again after a good read, only the Transform is left out, and the cone stays red.
    write(u"scene.wrl"_s, kHeader + shape("1 0 0", "Cone{}") + "\nTransform{translation 0 0 x}\n");
    status = document.read(file);
    QCOMPARE(status.warnings.size(), 1);
    QVERIFY(status.warnings.front().toString().startsWith(file + u":4: "_s));
    QVERIFY(centre(document.root()).red());
    // A node kept from the read before keeps its warning, at the line where it stands now, and
    // tells the line its node starts on.
    const int built = document.nodesBuilt();
    write(u"scene.wrl"_s, kHeader + shape("0 1 0", "Cone{}") + "\n\nTransform{translation 0 0 x}\n");
    status = document.read(file);
    QCOMPARE(document.nodesBuilt(), built + 1);
    QCOMPARE(status.warnings.size(), 1);
    QCOMPARE(status.warnings.front().line, 5);
    QCOMPARE(status.warnings.front().nodeLine, 5);
    QVERIFY(centre(document.root()).green());
}

void tst_Render::splitsOnlyPlainFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    // The number of top-level nodes, or -1 when the file must be read whole.
    QTest::addColumn<int>("nodes"); // -1: read whole
    QTest::newRow("our files") << VrmlText(Scene(2, startupScene().front())) << 2;
    // The brace inside the comment and those inside the escaped string must not count as nesting,
    // so the file still splits into two nodes.
    QTest::newRow("braces in strings and comments") << kHeader + "# a { comment\nInline{url \"a}\\\"{.wrl\"}\nShape{}\n"
                                                    << 2;
    // DEF and USE, PROTO and ROUTE tie nodes to each other, so such files are not split; neither
    // are unbalanced braces nor a missing header.
    QTest::newRow("DEF and USE") << kHeader + "DEF A Shape{}\nTransform{children USE A}\n" << -1;
    QTest::newRow("PROTO") << kHeader + "PROTO P[]{Group{}}\nP{}\n" << -1;
    QTest::newRow("ROUTE") << kHeader + "Group{}\nROUTE a.b TO c.d\n" << -1;
    QTest::newRow("unbalanced") << kHeader + "Group{\n" << -1;
    QTest::newRow("no header") << QByteArray("Group{}\n") << -1;
}

void tst_Render::splitsOnlyPlainFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(int, nodes);
    const auto split = splitTopLevel(text);
    QCOMPARE(split ? int(split->size()) : -1, nodes);
    // A file that cannot be split is still read and drawn whole.
    if (nodes < 0 && text.contains("USE")) {
        VrmlDocument document;
        const VrmlDocument::Status status = document.read(
            write(u"def.wrl"_s, kHeader + "DEF A Shape{appearance Appearance{material Material{"
                                          "diffuseColor 1 0 0}} geometry Box{}}\nTransform{children USE A}\n"));
        QVERIFY(status.ok());
        QVERIFY(status.warnings.isEmpty());
        QVERIFY(centre(document.root()).red());
    }
}

void tst_Render::drawsTheSameInBlocks_data()
{
    QTest::addColumn<QByteArray>("tail"); // after the components
    QTest::newRow("split file") << QByteArray();
    QTest::newRow("whole read") << QByteArray("DEF A Transform{}\nTransform{children USE A}\n");
}

void tst_Render::drawsTheSameInBlocks()
{
    // Blocks change nothing in the picture: not the light among the components, not the order of
    // the transparent ones (up to the few pixels of two equally far transparent shapes).
    QFETCH(QByteArray, tail);
    // Two whole blocks plus 50 components, so the last block is only partly filled.
    constexpr int kCount = 2 * kTopLevelBlock + 50;
    // Draws at 240 by 180, with the top-level nodes either as given or grouped in blocks; a failed
    // drawing ends the run.
    const auto draw = [](const CoinRef<SoSeparator> &scene, TopLevel topLevel) {
        const OffscreenImage picture = renderOffscreen(scene, 240, 180, {.topLevel = topLevel});
        if (!picture.ok())
            qFatal("cannot draw: %s", qPrintable(picture.detail));
        return picture.image;
    };
    const auto asRead = [&](const QString &file) {
        const VrmlLoadResult result = loadVrml(file);
        if (!result.ok() || result.root->getNumChildren() < kCount)
            qFatal("cannot read %s", qPrintable(file));
        return draw(result.root, TopLevel::AsGiven);
    };
    // 240 × 180 / 200 is 216 pixels, half a percent of the picture.
    const int tolerance = 240 * 180 / 200;
    const QString file = write(u"crowd.wrl"_s, crowd(kCount, kTopLevelBlock + 10) + tail);
    const QImage flat = asRead(file);
    int lit = 0;
    for (int y = 0; y < flat.height(); ++y) {
        for (int x = 0; x < flat.width(); ++x)
            lit += qGray(flat.pixel(x, y)) > 60;
    }
    // More than a tenth of the picture must be lit, which fails if the light reaches only the
    // first components.
    QVERIFY2(lit > flat.width() * flat.height() / 10, "the light reaches the components after it");
    const VrmlLoadResult result = loadVrml(file);
    QVERIFY(differingPixels(draw(result.root, TopLevel::InBlocks), flat) <= tolerance);

    VrmlDocument document;
    QVERIFY(document.read(file).ok());
    // A document groups the top-level nodes so that the root holds fewer than a tenth as many
    // children as there are components.
    QVERIFY(document.root()->getNumChildren() < kCount / 10);
    QVERIFY(differingPixels(draw(document.root(), TopLevel::AsGiven), flat) <= tolerance);
    // One component changed in place, then one more in front that moves the others on by one.
    write(u"crowd.wrl"_s, crowd(kCount, kTopLevelBlock + 10, "0 0 1") + tail);
    QVERIFY(document.read(file).ok());
    QVERIFY(differingPixels(draw(document.root(), TopLevel::AsGiven), asRead(file)) <= tolerance);
    // A green cone put before every component moves the others on by one, and the picture must
    // still match a fresh read.
    write(u"crowd.wrl"_s,
          kHeader + shape("0 1 0", "Cone{}") + crowd(kCount, kTopLevelBlock + 10).mid(kHeader.size()) + tail);
    QVERIFY(document.read(file).ok());
    QVERIFY(differingPixels(draw(document.root(), TopLevel::AsGiven), asRead(file)) <= tolerance);
}

void tst_Render::findsTheTopLevelNodeOfAPath_data()
{
    drawsTheSameInBlocks_data();
}

void tst_Render::findsTheTopLevelNodeOfAPath()
{
    // A pick's path leads through the blocks (or past the light hung at the root) to the node of
    // the file it belongs to, whether the file was split or read whole.
    QFETCH(QByteArray, tail);
    constexpr int kCount = 2 * kTopLevelBlock + 50;
    // The "whole read" tail adds two top-level nodes.
    const int extra = tail.isEmpty() ? 0 : 2;
    VrmlDocument document;
    QVERIFY(document.read(write(u"crowd.wrl"_s, crowd(kCount, kTopLevelBlock + 10) + tail)).ok());
    // The expected count is kCount plus one, plus the tail's two nodes when present.
    QCOMPARE(document.topLevelCount(), kCount + 1 + extra);
    for (int i = 0; i < document.topLevelCount(); ++i) {
        SoNode *node = document.topLevel(i);
        QVERIFY(node);
        SoSearchAction search;
        search.setNode(node);
        search.apply(document.root().get());
        QVERIFY(search.getPath());
        // A path ending at a top-level node maps back to that node's own index.
        QCOMPARE(document.topLevelOf(search.getPath()), i);
        // A path on to a shape inside the node names the same node.
        SoSearchAction deeper;
        deeper.setType(SoShape::getClassTypeId());
        deeper.apply(search.getPath());
        if (deeper.getPath())
            QCOMPARE(document.topLevelOf(deeper.getPath()), i);
    }
    // An index past the last top-level node gives null.
    QCOMPARE(document.topLevel(document.topLevelCount()), nullptr);
    SoSearchAction outside;
    outside.setNode(document.root().get());
    outside.apply(document.root().get());
    // A path to the root itself belongs to no top-level node.
    QCOMPARE(document.topLevelOf(outside.getPath()), -1);
}

void tst_Render::tellsNodesThatDrawOnlyTransparentShapes_data()
{
    // Only such nodes may leave their place in the file for a block of their own: a node taken for
    // transparent wrongly would change which of two opaque shapes in the same place is seen.
    QTest::addColumn<QByteArray>("node");
    QTest::addColumn<bool>("transparent");
    const QByteArray clear = "Shape{appearance Appearance{material Material{transparency 0.5}} geometry Box{}}";
    const QByteArray solid = shape("1 0 0", "Box{}");
    QTest::newRow("transparent shape") << clear << true;
    QTest::newRow("opaque shape") << solid << false;
    // A shape without an appearance or material counts as opaque.
    QTest::newRow("no appearance") << QByteArray("Shape{geometry Sphere{}}") << false;
    QTest::newRow("no material") << QByteArray("Shape{appearance Appearance{} geometry Sphere{}}") << false;
    QTest::newRow("transparent in a transform") << "Transform{translation 1 0 0 children " + clear + "}" << true;
    QTest::newRow("both in a group") << "Group{children [" + clear + solid + "]}" << false;
    // The same transparent shape used twice is still all transparent.
    QTest::newRow("one shape used twice") << "Group{children [DEF S " + clear + " USE S]}" << true;
    QTest::newRow("a choice not shown is opaque") << "Switch{whichChoice 0 choice [" + clear + solid + "]}" << false;
    // A node that draws nothing, like an empty Transform or a Viewpoint, does not count as
    // transparent.
    QTest::newRow("nothing drawn") << QByteArray("Transform{}") << false;
    QTest::newRow("viewpoint") << QByteArray("Viewpoint{}") << false;
}

void tst_Render::tellsNodesThatDrawOnlyTransparentShapes()
{
    QFETCH(QByteArray, node);
    QFETCH(bool, transparent);
    // The text holds one top-level node, so child 0 of the root is the node being judged.
    const VrmlLoadResult result = loadVrmlText(kHeader + node, path(u"node.wrl"_s), m_dir->path());
    QVERIFY2(result.ok() && result.root->getNumChildren() == 1, qPrintable(result.detail));
    QCOMPARE(drawsOnlyTransparent(result.root->getChild(0)), transparent);
}

void tst_Render::tellsNodesDrawnMerged_data()
{
    // A node merged wrongly loses what Coin would draw of it (its texture, its transparency, a face
    // set, a light for its group); one left out only costs time.
    QTest::addColumn<QByteArray>("node");
    QTest::addColumn<bool>("merged");
    const QByteArray solid = shape("1 0 0", "Box{}");
    QTest::newRow("plain shape") << solid << true;
    for (const char *geometry : {"Sphere{radius 2}", "Cone{bottom FALSE}", "Cylinder{top FALSE}"})
        QTest::newRow(geometry) << shape("0 1 0", geometry) << true;
    QTest::newRow("in transforms and groups")
        << "Transform{scale 1 2 1 children Group{children [" + solid + "Transform{children " + solid + "}]}}" << true;
    QTest::newRow("one shape used twice") << "Group{children [DEF S " + solid + " USE S]}" << true;
    QTest::newRow("transparent") << QByteArray(
                                        "Shape{appearance Appearance{material Material{transparency 0.5}} "
                                        "geometry Box{}}")
                                 << false;
    QTest::newRow("textured") << QByteArray(
                                     "Shape{appearance Appearance{material Material{} texture "
                                     "ImageTexture{url \"none.png\"}} geometry Box{}}")
                              << false;
    QTest::newRow("no appearance") << QByteArray("Shape{geometry Sphere{}}") << false;
    QTest::newRow("no material") << QByteArray("Shape{appearance Appearance{} geometry Sphere{}}") << false;
    // A face set is never merged, even when plain.
    QTest::newRow("face set") << shape("1 0 0",
                                       "IndexedFaceSet{coord Coordinate{point [0 0 0, 1 0 0, 0 1 0]} "
                                       "coordIndex [0 1 2]}")
                              << false;
    QTest::newRow("with a light") << "Group{children [DirectionalLight{} " + solid + "]}" << false;
    QTest::newRow("billboard") << "Billboard{children " + solid + "}" << false;
    QTest::newRow("a choice") << "Switch{whichChoice 0 choice " + solid + "}" << false;
    QTest::newRow("nothing drawn") << QByteArray("Transform{}") << false;
}

void tst_Render::tellsNodesDrawnMerged()
{
    QFETCH(QByteArray, node);
    QFETCH(bool, merged);
    const VrmlLoadResult result = loadVrmlText(kHeader + node, path(u"node.wrl"_s), m_dir->path());
    QVERIFY2(result.ok() && result.root->getNumChildren() == 1, qPrintable(result.detail));
    QCOMPARE(drawsMerged(result.root->getChild(0)), merged);
}

void tst_Render::drawsMergedAsCoinDraws_data()
{
    QTest::addColumn<QByteArray>("components");
    QTest::addColumn<int>("merged"); // how many shapes are drawn merged
    QByteArray materials;
    int count = 0;
    const char *geometries[] = {"Box{size 1 0.6 0.8}", "Sphere{radius 0.5}", "Cone{bottomRadius 0.5 height 1}",
                                "Cylinder{radius 0.4 height 0.9}"};
    // 24 shapes in a grid of six columns and four rows, 1.3 apart. Every third one from i = 1 has
    // a specular colour and shininess, every fifth from i = 2 an emissive colour, every fourth
    // from i = 3 an ambientIntensity. All 24 are expected to be merged.
    for (int i = 0; i < 24; ++i, ++count) {
        // Each channel of the diffuse colour is an index remainder divided by its own range, so
        // the colours vary between shapes.
        const QByteArray colour = QByteArray::number((i % 4) / 3.0) + " " + QByteArray::number((i % 3) / 2.0) + " " +
                                  QByteArray::number((i % 5) / 4.0);
        QByteArray material = "diffuseColor " + colour;
        if (i % 3 == 1)
            material += " specularColor 1 1 1 shininess " + QByteArray::number((i % 4) / 3.0);
        if (i % 5 == 2)
            material += " emissiveColor 0.2 0 0.3";
        if (i % 4 == 3)
            material += " ambientIntensity " + QByteArray::number((i % 7) / 6.0);
        materials += "Transform{translation " + QByteArray::number((i % 6) * 1.3 - 3.2) + " " +
                     QByteArray::number((i / 6) * 1.3 - 2) + " 0 rotation 1 1 0 " + QByteArray::number(i * 0.4) +
                     " children Shape{appearance Appearance{material Material{" + material + "}} geometry " +
                     geometries[i % 4] + "}}\n";
    }
    QTest::newRow("colours and materials") << materials << count;
    // Stretched and turned by transforms in transforms, lit by a light of the file too.
    QByteArray turned = "PointLight{location 3 3 3 color 0.5 0.5 1}\n";
    // Twelve shapes placed and stretched by two Transforms each, the inner one with a
    // scaleOrientation, under a blue-white point light of the file.
    for (int i = 0; i < 12; ++i)
        turned += "Transform{translation " + QByteArray::number((i % 4) * 2 - 3) + " " +
                  QByteArray::number((i / 4) * 2 - 2) + " 0 scale 1 " + QByteArray::number(0.5 + (i % 3) * 0.5) +
                  " 0.7 children Transform{rotation 0 0 1 " + QByteArray::number(i * 0.5) +
                  " scale 0.8 1.2 1 scaleOrientation 0 1 0 0.7 children " + shape("0.8 0.6 0.2", geometries[i % 4]) +
                  "}}\n";
    QTest::newRow("turned and stretched") << turned << 12;
    // Beside what Coin still draws itself, in the same blocks: the plain ones only are merged.
    QTest::newRow("among textured and transparent")
        << QByteArray(crowd(2 * kTopLevelBlock, kTopLevelBlock / 2).mid(kHeader.size()) +
                      "Transform{translation 0 0 2 children Shape{appearance Appearance{material Material{} texture "
                      "ImageTexture{url \"none.png\"}} geometry Box{}}}\n")
        << 2 * kTopLevelBlock - (2 * kTopLevelBlock + 2) / 3;
}

void tst_Render::drawsMergedAsCoinDraws()
{
    // Merged, the shapes look as Coin draws them one by one: the same colours, lights and places,
    // their outlines within the few pixels of a coarser tessellation of small round shapes.
    QFETCH(QByteArray, components);
    QFETCH(int, merged);
    const VrmlLoadResult scene = loadVrmlText(kHeader + components, path(u"merged.wrl"_s), m_dir->path());
    QVERIFY2(scene.ok(), qPrintable(scene.detail));
    // Draws with merged drawing switched on or off, and switches it back on straight after, so
    // that a failure further on cannot leave it off for later tests.
    const auto draw = [&](bool on, ViewDirection view) {
        setMergedDrawing(on);
        const OffscreenImage picture = renderOffscreen(scene.root, 240, 180, {.view = view});
        setMergedDrawing(true);
        if (!picture.ok())
            qFatal("cannot draw: %s", qPrintable(picture.detail));
        return picture.image;
    };
    for (const ViewDirection view : {ViewDirection::Front, ViewDirection::Iso}) {
        // Each view compares the merged-shape counter before and after its own two pictures.
        const MergedDrawingCounts before = mergedDrawingCounts();
        const QImage coin = draw(false, view);
        // With merging off, the counter must not move.
        QCOMPARE(mergedDrawingCounts().shapes, before.shapes);
        const QImage drawnMerged = draw(true, view);
        // With merging on, exactly the expected number of shapes must be drawn merged.
        QCOMPARE(mergedDrawingCounts().shapes - before.shapes, merged);
        int lit = 0;
        for (int y = 0; y < coin.height(); ++y)
            for (int x = 0; x < coin.width(); ++x)
                lit += qGray(coin.pixel(x, y)) > 20;
        // More than a twentieth of the picture must be lit, or the comparison would only be
        // between two empty pictures.
        QVERIFY2(lit > coin.width() * coin.height() / 20, "the scene is in view");
        const int differing = differingPixels(coin, drawnMerged);
        // At most 216 pixels, half a percent of 240 by 180, may differ between Coin's own drawing
        // and the merged one.
        QVERIFY2(differing <= coin.width() * coin.height() / 200, qPrintable(QString::number(differing)));
    }
}

// Creates a core application with no GUI and runs every slot; the pictures are drawn offscreen.
QTEST_GUILESS_MAIN(tst_Render)
#include "tst_render.moc"
