// The reader of the program's own VRML text against the full reader: the same scene graph (node
// types, field values, shared textures), the same warnings at the same lines and the same picture,
// whether it takes every top-level node, some of them or none.
#include "coingraphtext.h"
#include "files/vrmlwriter.h"
#include "render/offscreen.h"
#include "render/vrmldocument.h"
#include "testutil.h"
#include "vrml/vrmlfastread.h"
#include "vrml/vrmlloader.h"
#include "vrml/vrmlsetup.h"
#include "vrml/vrmlsplit.h"

#include <Inventor/SoOutput.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// Header line for the hand-written texts and for the inlined part.wrl; the writer's own texts from
// VrmlText are used as they come.
const QByteArray kHeader = "#VRML V2.0 utf8\n";

// Folds each warning's message and its node line, top-level index and depth into one string, so
// two lists are equal only when every warning matches in words and place, in the same order.
QStringList texts(const VrmlWarnings &warnings)
{
    QStringList lines;
    for (const VrmlWarning &w : warnings)
        lines
            << u"%1 [node line %2, top %3, depth %4]"_s.arg(w.toString()).arg(w.nodeLine).arg(w.topLevel).arg(w.depth);
    return lines;
}

// Renders the scene into a 96 by 96 image with one sample per pixel. A failed render is only
// logged, and its image is still returned, so the comparison that follows decides the test.
QImage picture(const CoinRef<SoSeparator> &root)
{
    PictureOptions options;
    options.samples = 1;
    const OffscreenImage image = renderOffscreen(root, 96, 96, options);
    if (!image.ok())
        qWarning("%s", qPrintable(image.detail));
    return image.image;
}

// How many of the text's top-level nodes the reader of written text takes.
int taken(const QByteArray &text)
{
    // Text that splitTopLevel cannot cut into top-level nodes counts as none taken, including any
    // nodes in it that would otherwise be read.
    const auto split = splitTopLevel(text);
    if (!split)
        return 0;
    int count = 0;
    // A node counts once when readWrittenNode gives a value for its text alone. The expected
    // "fast" column of each row is this sum.
    for (const TopLevelNode &top : *split)
        count += readWrittenNode(top.text) ? 1 : 0;
    return count;
}

GeometryRecord record(std::int16_t kind, const QString &name)
{
    return namedComponent(name, kind);
}

Vector3Setting vector(const QString &x, const QString &y, const QString &z)
{
    return {SettingValue(x), SettingValue(y), SettingValue(z), kTrue};
}

// The writer's text of a few records.
QByteArray textOf(std::initializer_list<GeometryRecord> records)
{
    // Texts built here are the writer's own output, the form the reader of written text is made
    // for.
    return VrmlText(Scene(records));
}

// Every kind of component the editor makes, with textures (two shown alike from one image, one
// image missing, one by a Japanese name), inlined files (one missing) and Japanese names.
QByteArray everyKind()
{
    GeometryRecord sphere = record(ShapeKind::Sphere, u"球 1"_s);
    sphere.Texture = {kTrue, u"wood.png"_s, 2, 1};
    sphere.Color1 = vector(u"0.5"_s, u"0.25"_s, u"1"_s);
    GeometryRecord cylinder = record(ShapeKind::Cylinder, u"円柱"_s);
    cylinder.Rotation = {SettingValue(u"0"_s), SettingValue(u"1"_s), SettingValue(u"0"_s), SettingValue(u"1.57"_s),
                         kTrue};
    cylinder.Scale = vector(u"2"_s, u"0.5"_s, u"1"_s);
    cylinder.Position = vector(u"-3"_s, u"0"_s, u"2"_s);
    GeometryRecord cone = record(ShapeKind::Cone, u"円錐\u3000二"_s);
    cone.Transparency = {SettingValue(u"0.3"_s), kTrue};
    cone.Color2 = vector(u"0.1"_s, u"0.2"_s, u"0.3"_s);
    cone.Color3 = vector(u"1"_s, u"1"_s, u"1"_s);
    cone.Position = vector(u"2"_s, u"1"_s, u"0"_s);
    GeometryRecord box = record(ShapeKind::Box, u"箱"_s);
    box.Texture = {kTrue, u"wood.png"_s, 2, 1};
    box.Position = vector(u"0"_s, u"-2"_s, u"0"_s);
    GeometryRecord again = record(ShapeKind::Box, u"箱 2"_s);
    // Same image and same numbers as the box, addressed with a leading "./".
    again.Texture = {kTrue, u"./wood.png"_s, 2, 1};
    again.Position = vector(u"1"_s, u"-2"_s, u"0"_s);
    GeometryRecord repeated = record(ShapeKind::Sphere, u"繰り返し"_s);
    repeated.Texture = {kTrue, u"wood.png"_s, 0, 0};
    repeated.Position = vector(u"-1"_s, u"2"_s, u"0"_s);
    GeometryRecord missing = record(ShapeKind::Box, u"なし"_s);
    missing.Texture = {kTrue, u"missing.png"_s, 0, 0};
    GeometryRecord japanese = record(ShapeKind::Cylinder, u"木目"_s);
    japanese.Texture = {kTrue, u"画像.png"_s, 1, 2};
    japanese.Position = vector(u"3"_s, u"-2"_s, u"0"_s);
    GeometryRecord part = record(ShapeKind::External, u"部品"_s);
    part.ShapeParams = u"part.wrl"_s;
    part.Position = vector(u"-3"_s, u"-2"_s, u"0"_s);
    GeometryRecord gone = record(ShapeKind::External, u"消えた部品"_s);
    // A backslash path to a file that is never made in the temporary directory, so this inlined
    // part is missing.
    gone.ShapeParams = u"models\\なし.wrl"_s;
    // The ten records are given out of their construction order, with the inlined part third. The
    // row expects all ten taken.
    return textOf({sphere, cylinder, part, cone, box, again, repeated, missing, gone, japanese});
}

// Numbers as a user may type them: each a record of its own, with the ones the checks refuse
// (left out with a warning naming their line) among those taken.
QByteArray numbers(const QStringList &values)
{
    // Each value becomes a box named by the value's own text, with the value as its x position, so
    // any warning about it names the record's line.
    Scene scene;
    for (const QString &value : values) {
        GeometryRecord r = record(ShapeKind::Box, value);
        r.Position = vector(value, u"0"_s, u"1"_s);
        scene.push_back(r);
    }
    return VrmlText(scene);
}

} // namespace

class tst_FastRead : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initCoin(); }
    void init();
    void cleanup();
    void readsAsTheFullReader_data();
    void readsAsTheFullReader();

private:
    // Files of a case live in this directory, which init makes anew for every row.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // Replacing the pointer in init deletes the previous QTemporaryDir, removing the previous
    // row's files with it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_FastRead::init()
{
    // init runs before every data row, so each row starts with fresh copies of wood.png, 画像.png
    // and part.wrl.
    m_dir = std::make_unique<QTemporaryDir>();
    // An 8 by 8 gradient: red grows with x and green falls with y, so flips and mix-ups between
    // images change the rendered picture.
    QImage image(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, qRgb(40 + x * 25, 200 - y * 20, 90));
    QVERIFY(image.save(path(u"wood.png"_s), "PNG"));
    // The left-right mirror gives the Japanese-named image different pixels from wood.png, so a
    // texture bound to the wrong file shows in the picture.
    QVERIFY(image.mirrored(true, false).save(path(u"画像.png"_s), "PNG"));
    // part.wrl is the inlined file of the "部品" record and of the "an address list" row. Its
    // texture address is relative, naming the wood.png beside it.
    writeAllTo(path(u"part.wrl"_s), kHeader +
                                        "Shape{appearance Appearance{texture ImageTexture{url \"wood.png\"}}"
                                        " geometry Box{size 1 2 1}}\n");
}

void tst_FastRead::cleanup()
{
    // The switch is global. Turning it back on after every row means no row starts with the reader
    // of written text disabled.
    setWrittenReaderEnabled(true);
}

void tst_FastRead::readsAsTheFullReader_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("fast"); // top-level nodes the reader of written text takes

    QTest::newRow("every kind of component") << everyKind() << 10;
    // All nine spellings are taken. 3e38 is just below the largest float, -2.5e-40 is below the
    // smallest normal float, and the long fraction has more digits than a float holds.
    QTest::newRow("numbers read alike") << numbers({u"1e-3"_s, u"-0"_s, u"1E+2"_s, u".5"_s, u"5."_s, u"+3"_s, u"3e38"_s,
                                                    u"-2.5e-40"_s, u"0.1000000000000000055511151231"_s})
                                        << 9;
    QTest::newRow("numbers refused among others")
        << numbers({u"1"_s, u"1e39"_s, u"2"_s, u"0x10"_s, u"1.5.2"_s, u"abc"_s, u"1e"_s, u"inf"_s, u"3"_s}) << 3;
    GeometryRecord turned = record(ShapeKind::Cone, u"回転なし"_s);
    turned.Rotation = {SettingValue(u"0"_s), SettingValue(u"0"_s), SettingValue(u"0"_s), SettingValue(u"0"_s), kTrue};
    GeometryRecord noAxis = record(ShapeKind::Cone, u"軸なし"_s);
    noAxis.Rotation = {SettingValue(u"0"_s), SettingValue(u"0"_s), SettingValue(u"0"_s), SettingValue(u"1"_s), kTrue};
    // One of the two zero-axis rotations is taken and the other is left to the full reader. Both
    // must still read alike.
    QTest::newRow("rotations without an axis") << textOf({turned, noAxis}) << 1;
    GeometryRecord params = record(ShapeKind::Cylinder, u"改行"_s);
    params.ShapeParams = u"radius 0.5\r\nheight 2, side FALSE\r\ntop TRUE bottom FALSE"_s;
    GeometryRecord odd = record(ShapeKind::Cone, u"余分"_s);
    odd.ShapeParams = u"bottomRadius 1 solid FALSE"_s;
    GeometryRecord quoted = record(ShapeKind::Box, u"引用符"_s);
    quoted.Texture = {kTrue, u"a\"b\\c.png"_s, 0, 0};
    // Three records with CR LF inside parameters, an extra field and a quote and backslash in a
    // texture name. Two of the three are taken.
    QTest::newRow("parameters over lines, an unknown field, escapes") << textOf({params, odd, quoted}) << 2;

    // Hand-written text near the written form, each between two nodes that are taken.
    const QByteArray good = "Transform{translation 1 2 3 children[Shape{geometry Sphere{radius 0.5}}]}\n";
    // The node sits between two copies of good, so an expected 2 counts only those and means the
    // middle node is not taken. Each extra node taken adds one.
    const auto between = [&](const char *name, const QByteArray &node, int fast) {
        QTest::newRow(name) << kHeader + good + node + "\n" + good << fast;
    };
    between("a comment inside", "Transform{ # turned\n rotation 0 1 0 1}", 2);
    between("a field twice", "Transform{translation 1 2 3 translation 4 5 6}", 2);
    between("children without brackets", "Transform{children Shape{geometry Box{}}}", 2);
    between("two children", "Transform{children[Shape{geometry Box{}} Shape{geometry Box{}}]}", 2);
    between("the same child twice",
            "Transform{children[Shape{geometry Box{}} Shape{geometry Box{}} Shape{geometry Box{}}]}", 2);
    between("a group", "Group{children[Shape{geometry Box{}}]}", 2);
    between("an address list", "Transform{children[Inline{url [\"part.wrl\"]}]}", 2);
    between("another escape",
            "Transform{children[Shape{appearance Appearance{texture ImageTexture{"
            "url \"wo\\od.png\"}} geometry Box{}}]}",
            2);
    between("too few numbers", "Transform{children[Shape{geometry Box{size 1 1}}]}", 2);
    between("a number out of range", "Transform{scale 1 1 1e400}", 2);
    between("a node of the wrong kind", "Transform{children[Shape{appearance Material{} geometry Box{}}]}", 2);
    // Here the count is 0, the two good nodes included, so the whole text goes to the full reader.
    between("an unclosed string", "Transform{children[Inline{url \"part.wrl}]}", 0);
    between("a texture in a texture's place",
            "Transform{children[Shape{appearance Appearance{"
            "texture Material{}} geometry Box{}}]}",
            2);
    between("fields not of the written form", "Transform{center 1 0 0 children[]}", 2);
    // Three nodes, the first two with no space between them and a translation split by commas. All
    // are taken, so the count is 2 + 3 = 5.
    between("nodes taken, squeezed", "Transform{}Transform{children[]} Transform{translation 1,2,3}", 5);
    between("a shape at the top", "Shape{geometry Box{}}", 2);
    // A DEF before the second node drops the count to 0 for both copies of good.
    QTest::newRow("names a node") << kHeader + good + "DEF A " + good << 0;
    // A control byte inside a comment line leaves the count at the two good nodes.
    QTest::newRow("a control character") << kHeader + good + "# a\x01 b\n" + good << 2;
    QTest::newRow("only foreign nodes") << kHeader + "Group{}\nTransform{children Shape{geometry Box{}}}\n" << 0;
}

// Checks the count first, then reads the same file with the reader of written text switched off
// and then on. The two reads must agree in detail, warnings, whether a root exists, the graph text
// and the rendered picture.
void tst_FastRead::readsAsTheFullReader()
{
    QFETCH(QByteArray, text);
    QFETCH(int, fast);
    QCOMPARE(taken(text), fast);
    const QString file = path(u"scene.wrl"_s);
    writeAllTo(file, text);

    // Turned back on right after the full read, so the quick read and the rows after it run with
    // it enabled.
    setWrittenReaderEnabled(false);
    const VrmlLoadResult full = loadVrml(file);
    setWrittenReaderEnabled(true);
    const VrmlLoadResult quick = loadVrml(file);
    QCOMPARE(quick.detail, full.detail);
    QCOMPARE(texts(quick.warnings), texts(full.warnings));
    QCOMPARE(bool(quick.root), bool(full.root));
    // With no root from either read, there is no graph or picture to compare, and the preview
    // reads are skipped too.
    if (!full.root)
        return;
    QCOMPARE(coinGraphText(quick.root.get()), coinGraphText(full.root.get()));
    QVERIFY(picture(quick.root) == picture(full.root));

    // Read as the preview reads: the whole file, then again with one node changed and one added
    // (those two built on their own).
    QByteArray changed = text;
    // Only texts holding "translation 1 2 3" change here, which is the good node of the
    // hand-written rows. In the others replace finds nothing, and only the appended textured box
    // differs.
    changed.replace("translation 1 2 3", "translation 1 2 4");
    changed +=
        "Transform{children[Shape{appearance Appearance{texture ImageTexture{url \"wood.png\"}}"
        " geometry Box{}}]}\n";
    // One VrmlDocument reads the file and then its changed form, the path the preview takes. The
    // warnings of both reads are joined in order.
    const auto readTwice = [&](bool on) {
        setWrittenReaderEnabled(on);
        VrmlDocument document;
        // The previous call left the changed text in the file, so the original is written again
        // before the first read of each run.
        writeAllTo(file, text);
        const VrmlDocument::Status first = document.read(file);
        writeAllTo(file, changed);
        const VrmlDocument::Status second = document.read(file);
        return std::tuple(texts(first.warnings) + texts(second.warnings), coinGraphText(document.root().get()),
                          picture(document.root()));
    };
    const auto [fullWarnings, fullGraph, fullPicture] = readTwice(false);
    const auto [quickWarnings, quickGraph, quickPicture] = readTwice(true);
    QCOMPARE(quickWarnings, fullWarnings);
    QCOMPARE(quickGraph, fullGraph);
    QVERIFY(quickPicture == fullPicture);
}

QTEST_GUILESS_MAIN(tst_FastRead)
#include "tst_fastread.moc"
