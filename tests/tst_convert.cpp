/*
 * Tests of the plovera-convert command line. run() calls runConverter in this process with buffers
 * as standard output and error, runProcess() starts the built program where the exit, environment
 * or file descriptors matter, and resolve() turns each "@name" argument into a fixture path or a
 * path in m_dir. initTestCase() writes the generated inputs into m_dir once, and every test
 * function after it reads them and leaves its outputs there, so names are shared across the whole
 * run. Most checks are row tables read with QFETCH; pictures are judged by the colours of chosen
 * pixels, meshes by how they start and what they hold.
 */
#include "convert/converter.h"
#include "convert/drawing.h"
#include "files/jsonscene.h"
#include "files/scenefile.h"
#include "files/vrmlwriter.h"
#include "formats/outputformats.h"
#include "fulldisk.h"
#include "gltfvalidator.h"
#include "gzip.h"
#include "testutil.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <tuple>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Runs the converter in-process, with buffers for its standard output and error, and the converter
// program itself where the process matters: exit codes, no display, a full disk, standard output.
// Arguments name files by "@name": a fixture from tests/data when it exists there, otherwise a path
// in the test's temporary folder.
// Where the red, green and blue cubes of cubes.wrl stand in a picture against where they should
// (on a plane facing the eye, x to the right, y up): empty when right, else what is wrong.
QString cubesMisplaced(const QImage &image, const QList<QPointF> &expected)
{
    // The centre of each colour's pixels, y up.
    const auto centreOf = [&image](auto isColour) {
        // Sums the positions of the pixels that isColour accepts, to average them into that
        // colour's centre.
        QPointF sum;
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (isColour(image.pixelColor(x, y))) {
                    // Rows are flipped so that y grows upwards, as in the expected positions: row
                    // 0 of a 300-pixel picture becomes y 299.
                    sum += QPointF(x, image.height() - 1 - y);
                    ++count;
                }
            }
        }
        // Fewer than 51 matching pixels count as not drawn, marked by (-1, -1), which no real
        // centre can be.
        return count > 50 ? sum / count : QPointF(-1, -1);
    };
    // Red, green and blue as one channel above 60 with the other two below 30, so shaded faces
    // still count while grey edges and the black background do not.
    const QList<QPointF> drawn{centreOf([](QColor c) { return c.red() > 60 && c.green() < 30 && c.blue() < 30; }),
                               centreOf([](QColor c) { return c.green() > 60 && c.red() < 30 && c.blue() < 30; }),
                               centreOf([](QColor c) { return c.blue() > 60 && c.red() < 30 && c.green() < 30; })};
    // A negative x can only be the not-drawn mark.
    for (const QPointF &p : drawn)
        if (p.x() < 0)
            return u"a cube is not in view"_s;
    // Cubes apart along a screen axis are drawn apart in that order; cubes level on it, level.
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < 3; ++j) {
            // Every pair of cubes is compared on each screen axis: the difference of their
            // expected places against that of their drawn centres.
            const QPointF want = expected[j] - expected[i];
            const QPointF got = drawn[j] - drawn[i];
            const auto check = [&](double w, double g, const char *axis) {
                const QString what =
                    u"cubes %1 and %2 along %3: %4 pixels"_s.arg(i).arg(j).arg(QLatin1StringView(axis)).arg(g);
                // Where the expected difference is under half a unit the two cubes must be drawn
                // within 28 pixels of each other; otherwise the drawn difference must have the
                // same sign and exceed 38 pixels. Front view, red (3, 0) against green (0, 3): x
                // wants -3, so green's centre must lie more than 38 pixels left of red's. In the
                // iso view red and blue both have x 2.1, so their centres must be within 28 pixels
                // in x.
                const bool right = qAbs(w) < 0.5 ? qAbs(g) < 28 : g * w > 0 && qAbs(g) > 38;
                return right ? QString() : what;
            };
            for (const QString &wrong : {check(want.x(), got.x(), "x"), check(want.y(), got.y(), "y")})
                if (!wrong.isEmpty())
                    return wrong;
        }
    }
    return QString();
}

// Data-driven slots come in pairs: each _data slot builds the rows that the slot after it reads
// with QFETCH.
class tst_Convert : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void converts_data();
    void converts();
    void sceneFileToVrmlWritesWhatTheSceneGives();
    void refuses_data();
    void refuses();
    void helpAndVersion();
    void helpNamesEveryOutput();
    void everyDrawnOutputHasItsFunction();
    void processExitCodes_data();
    void processExitCodes();
    void drawsPictures_data();
    void drawsPictures();
    void viewsFromEachSide_data();
    void viewsFromEachSide();
    void turnsRoundTheScene_data();
    void turnsRoundTheScene();
    void backgroundAndAxes();
    void convertsSeveralInOneRun_data();
    void convertsSeveralInOneRun();
    void saysSoWhenItCannotDraw();
    void refusesToReplaceAnInput_data();
    void refusesToReplaceAnInput();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void fullDiskKeepsTheOldOutput_data();
    void fullDiskKeepsTheOldOutput();
    void standardOutputIsChecked();
    void warnsInItsOwnWords();
    void drawingLibrariesOnlyForDrawnOutputs_data();
    void drawingLibrariesOnlyForDrawnOutputs();

    void writesMeshes_data();
    void writesMeshes();
    void meshesWarnOfWhatIsLeftOut_data();
    void meshesWarnOfWhatIsLeftOut();
    void webPageShowsTheScene();
    void webPageOfTheStartUpScene();

    void convertsModels_data();
    void convertsModels();
    void refusesBrokenModels_data();
    void refusesBrokenModels();
    void thumbnailerAsAFileManagerRunsIt_data();
    void thumbnailerAsAFileManagerRunsIt();
    void opensNoAddressItDidNotCheck_data();
    void opensNoAddressItDidNotCheck();
    void boundsWhatAFileExpandsTo_data();
    void boundsWhatAFileExpandsTo();

private:
    // What one run of the converter gave: its exit code (-1 until set) and everything it wrote to
    // standard output and error.
    struct Result
    {
        int exitCode = -1;
        QByteArray out, err;
    };
    Result run(const QStringList &arguments);
    // Byte arguments are passed as they are, without resolving "@name", so names that are not
    // UTF-8 reach the converter unchanged.
    Result run(const QList<QByteArray> &arguments);
    Result runProcess(const QStringList &arguments);
    QString resolve(const QString &arg) const;
    void verifyValidGltf(const QStringList &files);
    // One folder for the whole test case, kept from initTestCase() to the end, so inputs written
    // there are seen by every test and outputs of one test can still be there in the next.
    QTemporaryDir m_dir;
};

// Writes every generated input into m_dir once for the whole run; the tests after it name them by
// "@name".
void tst_Convert::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // In this process the converter's drawing module is where the build put it.
    setDrawingModulePath(QStringLiteral(PLOVERA_DRAWING_MODULE));
    writeAllTo(m_dir.filePath(u"folder-is-a-file"_s), "x");
    // The first 100 bytes of a valid scene file, so reading stops inside its first record.
    writeAllTo(m_dir.filePath(u"broken.qln"_s), readFixture(u"startup.qln"_s).left(100));
    // Inputs that would never end or would block a plain read.
    QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath(u"pipe.qln"_s)).constData(), 0600), 0);
    // A scene file name that leads to a device, which the converter must refuse instead of
    // reading.
    QVERIFY(QFile::link(u"/dev/zero"_s, m_dir.filePath(u"zero.qln"_s)));
    QByteArray json = readFixture(u"startup.json"_s);
    // café in place of the component name: the row "text code page 932 lacks" expects writing this
    // to a scene file to fail on the é.
    writeAllTo(m_dir.filePath(u"accent.json"_s), QByteArray(json).replace("部品 1", "café"));
    // The angle becomes a JSON boolean, which the reader must refuse with the member's path.
    writeAllTo(m_dir.filePath(u"badangle.json"_s), QByteArray(json).replace("\"angle\": 0", "\"angle\": false"));
    // The x of the position becomes "abc": the picture is still drawn, with a warning naming the
    // component and the property.
    writeAllTo(
        m_dir.filePath(u"badposition.json"_s),
        QByteArray(json).replace("\"position\": {\n        \"x\": 0", "\"position\": {\n        \"x\": \"abc\""));
    // A JSON escape of a lone high surrogate, which cannot become valid text.
    writeAllTo(m_dir.filePath(u"surrogate.json"_s), QByteArray(json).replace("部品 1", "a\\ud800b"));
    // No VRML header, so the converter must say it is not a VRML 2.0 file.
    writeAllTo(m_dir.filePath(u"notvrml.wrl"_s), "Transform{}\n");
    const QByteArray red = "Shape{appearance Appearance{material Material{diffuseColor 1 0 0}} geometry Cone{}}\n";
    writeAllTo(m_dir.filePath(u"bad.wrl"_s),
               "#VRML V2.0 utf8\n" + red + "Transform{translation abc 0 0}\nExtension{}\n");
    writeAllTo(m_dir.filePath(u"red.wrl"_s), "#VRML V2.0 utf8\n" + red);
    // gzip-compressed VRML, as the viewer reads it.
    writeAllTo(m_dir.filePath(u"red.wrz"_s), gzip("#VRML V2.0 utf8\n" + red));
    writeAllTo(m_dir.filePath(u"green.wrl.gz"_s),
               gzip("#VRML V2.0 utf8\n" + QByteArray(red).replace("1 0 0", "0 1 0")));
    writeAllTo(m_dir.filePath(u"text.qln"_s), "not a scene file\n");
    // Three cubes (2 a side) around the origin: red on +x, green on +y, blue on -z.
    QByteArray cubes = "#VRML V2.0 utf8\n";
    // Each string is a translation followed by a colour.
    for (const char *cube : {"3 0 0 1 0 0", "0 3 0 0 1 0", "0 0 -3 0 0 1"}) {
        const QList<QByteArray> v = QByteArray(cube).split(' ');
        cubes += "Transform{translation " + v[0] + ' ' + v[1] + ' ' + v[2] +
                 " children Shape{appearance Appearance{material Material{diffuseColor " + v[3] + ' ' + v[4] + ' ' +
                 v[5] + "}} geometry Box{}}}\n";
    }
    writeAllTo(m_dir.filePath(u"cubes.wrl"_s), cubes);
    // sizes is where fullDiskKeepsTheOldOutput writes outputs on an ordinary disk to learn their
    // sizes.
    QDir().mkpath(m_dir.filePath(u"parts"_s));
    QDir().mkpath(m_dir.filePath(u"sizes"_s));
    writeAllTo(m_dir.filePath(u"parts/red.wrl"_s), "#VRML V2.0 utf8\n" + red);
    // The C++ literal puts two backslashes in the file, which the VRML string reads as one: parts,
    // a backslash, red.wrl. The inlined file row of drawsPictures expects red, so the backslash
    // must act as a folder separator.
    writeAllTo(m_dir.filePath(u"inline.wrl"_s), "#VRML V2.0 utf8\nInline{url \"parts\\\\red.wrl\"}\n");
    QDir().mkpath(m_dir.filePath(u"tex"_s));
    // A plain green texture; the textured rows expect green at the middle of a picture.
    QImage green(8, 8, QImage::Format_RGB32);
    green.fill(Qt::green);
    QVERIFY(green.save(m_dir.filePath(u"tex/green.png"_s)));
    // A textured box whose address is relative to the scene file's folder, with a backslash.
    writeAllTo(m_dir.filePath(u"textured.json"_s),
               QByteArray(json)
                   .replace("\"shapeKind\": 2", "\"shapeKind\": 3")
                   .replace("\"bottomRadius 0.5\\r\\nheight 0.5\"", "\"size 2 2 2\"")
                   .replace("\"enabled\": 0,\n        \"url\": \"\"",
                            "\"enabled\": -1,\n        \"url\": \"tex\\\\green.png\""));
    // Twelve textured components: a main file (.obj, .gltf) larger than a page of the disk.
    Scene twelve;
    // Each record is the start-up cone moved to x = i and given the green texture, with a numbered
    // name so no two are alike.
    for (int i = 0; i < 12; ++i) {
        GeometryRecord r = startupScene().front();
        r.Name = u"部品 %1"_s.arg(i + 1);
        r.Position.X = SettingValue(QString::number(i));
        r.Texture = {kTrue, u"tex/green.png"_s, 0, 0};
        twelve.push_back(r);
    }
    writeAllTo(m_dir.filePath(u"twelve.json"_s), jsonSceneText(twelve));
    // Every "green" of textured.json becomes "missing", so the texture address names
    // tex/missing.png, which does not exist.
    writeAllTo(m_dir.filePath(u"untextured.json"_s),
               readAllOf(m_dir.filePath(u"textured.json"_s)).replace("green", "missing"));

    // Other programs' models: a red unit cube as OBJ with its MTL, a text STL triangle.
    QByteArray cube = "mtllib cube.mtl\nusemtl red\n";
    // The eight corners of the unit cube; the faces below name them by OBJ's 1-based index.
    for (const char *v : {"0 0 0", "1 0 0", "1 1 0", "0 1 0", "0 0 1", "1 0 1", "1 1 1", "0 1 1"})
        cube += "v " + QByteArray(v) + '\n';
    cube += "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n";
    writeAllTo(m_dir.filePath(u"cube.obj"_s), cube);
    writeAllTo(m_dir.filePath(u"cube.mtl"_s), "newmtl red\nKd 1 0 0\n");
    writeAllTo(m_dir.filePath(u"tri.stl"_s),
               "solid tri\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
               "vertex 0 1 0\nendloop\nendfacet\nendsolid tri\n");
    // Broken ones: a face past the vertices, a binary STL cut short, a zip that holds no 3MF.
    writeAllTo(m_dir.filePath(u"pastend.obj"_s), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n");
    // A binary STL: an 80-byte header, then a count of 1000 triangles of 50 bytes each, but only
    // 60 bytes follow.
    QByteArray stl(80, ' ');
    const quint32 claimed = 1000;
    stl.append(reinterpret_cast<const char *>(&claimed), 4).append(60, '\0');
    writeAllTo(m_dir.filePath(u"cut.stl"_s), stl);
    // Only a zip end-of-central-directory record, 22 bytes: a zip with no entries, so no 3MF
    // parts.
    writeAllTo(m_dir.filePath(u"empty.3mf"_s), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    // 100,000 triangles placed by 500 nodes: fifty million, in a file of 600 kB.
    QByteArray bin(36, '\0');
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::memcpy(bin.data(), corners, sizeof corners);
    // Each triangle is the indices 0, 1 and 2 as 16-bit numbers: 100,000 of them after the 36
    // bytes of three float corners.
    for (int i = 0; i < 100000; ++i)
        bin.append("\0\0\1\0\2\0", 6);
    writeAllTo(m_dir.filePath(u"many.bin"_s), bin);
    QByteArray nodes;
    // 500 nodes, all using mesh 0 and all listed in the scene, so the one small mesh counts 500
    // times.
    for (int i = 0; i < 500; ++i)
        nodes += (i ? ",{\"mesh\":0}" : "{\"mesh\":0}");
    QByteArray indexList;
    for (int i = 0; i < 500; ++i)
        indexList += (i ? "," : "") + QByteArray::number(i);
    // 5126 and 5123 are glTF's float and unsigned short component types; 300,000 indices make
    // 100,000 triangles, read from byte 36 on.
    writeAllTo(m_dir.filePath(u"many.gltf"_s),
               "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + indexList + "]}],\"nodes\":[" +
                   nodes +
                   "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}],"
                   "\"buffers\":[{\"uri\":\"many.bin\",\"byteLength\":" +
                   QByteArray::number(bin.size()) +
                   "}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":36},{\"buffer\":0,\"byteOffset\":36,"
                   "\"byteLength\":600000}],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,"
                   "\"type\":\"VEC3\",\"min\":[0,0,0],\"max\":[1,1,0]},{\"bufferView\":1,\"componentType\":5123,"
                   "\"count\":300000,\"type\":\"SCALAR\"}]}");
}

// "@startup.qln" becomes the fixture in the test data when there is one, and "@x.wrl" a path in
// m_dir otherwise; an argument without a leading @ is passed as it is, so "--out-dir=@out" is not
// resolved.
QString tst_Convert::resolve(const QString &arg) const
{
    if (!arg.startsWith(u'@'))
        return arg;
    const QString fixture = QStringLiteral(PLOVERA_TEST_DATA "/") + arg.mid(1);
    return QFile::exists(fixture) ? fixture : m_dir.filePath(arg.mid(1));
}

// Resolves each argument and runs the converter in this process; the buffers write straight into
// the Result, so its out and err hold everything once runConverter returns.
tst_Convert::Result tst_Convert::run(const QStringList &arguments)
{
    QStringList resolved;
    for (const QString &arg : arguments)
        resolved << resolve(arg);
    Result result;
    QBuffer out(&result.out);
    QBuffer err(&result.err);
    // Opened before the converter writes; a QBuffer that is not open refuses writes.
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    result.exitCode = runConverter(resolved, out, err);
    return result;
}

tst_Convert::Result tst_Convert::run(const QList<QByteArray> &arguments)
{
    Result result;
    QBuffer out(&result.out);
    QBuffer err(&result.err);
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    result.exitCode = runConverter(arguments, out, err);
    return result;
}

// Starts the built program with resolved arguments and reads standard output and error apart once
// it ends; a run that does not end stops the whole test executable through qFatal.
tst_Convert::Result tst_Convert::runProcess(const QStringList &arguments)
{
    QStringList resolved;
    for (const QString &arg : arguments)
        resolved << resolve(arg);
    QProcess p;
    p.start(QStringLiteral(PLOVERA_CONVERT), resolved);
    // A guard against a hang, not a measure of speed (a sanitized build on a loaded machine is slow).
    if (!p.waitForFinished(300'000))
        qFatal("converter did not finish");
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// "-" as OUTPUT means standard output, which gets VRML: the json to stdout row expects
// startup.wrl.
void tst_Convert::converts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");   // "@name" of the file written, or "-" for standard output
    QTest::addColumn<QString>("expected"); // the fixture it must equal
    QTest::newRow("qln to wrl") << QStringList{u"@startup.qln"_s, u"@a.wrl"_s} << u"@a.wrl"_s << u"startup.wrl"_s;
    QTest::newRow("qln to json") << QStringList{u"@startup.qln"_s, u"@a.json"_s} << u"@a.json"_s << u"startup.json"_s;
    QTest::newRow("json to qln") << QStringList{u"@startup.json"_s, u"@b.qln"_s} << u"@b.qln"_s << u"startup.qln"_s;
    QTest::newRow("json to stdout") << QStringList{u"@startup.json"_s, u"-"_s} << u"-"_s << u"startup.wrl"_s;
    // The output format is chosen from the suffix whatever its case.
    QTest::newRow("upper-case suffix") << QStringList{u"@startup.qln"_s, u"@C.WRL"_s} << u"@C.WRL"_s
                                       << u"startup.wrl"_s;
}

void tst_Convert::converts()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(QString, expected);
    // A conversion must succeed silently: exit 0 and nothing on standard error.
    const Result r = run(arguments);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.err.isEmpty());
    QCOMPARE(output == u"-"_s ? r.out : readAllOf(resolve(output)), readFixture(expected));
}

void tst_Convert::sceneFileToVrmlWritesWhatTheSceneGives()
{
    // The converter writes a scene file's records as it reads them: the text must be the one the
    // whole scene gives, record for record.
    Scene scene;
    const GeometryRecord cone = startupScene().front();
    // Kinds -1 to 4, each with values beyond plain numbers: full-width digits, an empty value, 1×2
    // as a rotation part, and an address with backslashes, a space and quotes.
    for (std::int16_t kind = -1; kind <= 4; ++kind) {
        GeometryRecord r = cone;
        r.Name = u"部品 %1 ×"_s.arg(kind);
        r.ShapeKind = kind;
        // External records get a model address; the others their kind's default parameters with
        // CRLF appended.
        r.ShapeParams = kind == ShapeKind::External ? u"models\\家.wrl"_s : DefaultShapeParams(kind) + u"\r\n"_s;
        r.Position = {SettingValue(u"0.403921568627450980392"_s), SettingValue(u"１．５"_s), SettingValue(), kTrue};
        // kind % 2 is non-zero for -1, 1 and 3, so the rotation's last flag alternates between
        // kTrue and kFalse from kind to kind.
        r.Rotation = {SettingValue(u"0"_s), SettingValue(std::int16_t(-1)), SettingValue(u"1×2"_s),
                      SettingValue(u"1.57"_s), kind % 2 ? kTrue : kFalse};
        r.Texture = {kTrue, u"C:\\tex\\木 \"a\".png"_s, 2, 1};
        r.Transparency = {SettingValue(u"0.5"_s), kTrue};
        scene.push_back(r);
    }
    scene.push_back(cone);
    scene.back().ShapeKind = ShapeKind::External; // without an address: left out
    scene.back().ShapeParams.clear();
    writeAllTo(m_dir.filePath(u"varied.qln"_s), encodeScene(scene, Unencodable::Refuse, nullptr));

    const Result toFile = run({u"@varied.qln"_s, u"@varied.wrl"_s});
    QVERIFY2(toFile.exitCode == 0, toFile.err.constData());
    // Both the file and standard output must be exactly VrmlText of the whole scene, record for
    // record.
    QCOMPARE(readAllOf(resolve(u"@varied.wrl"_s)), VrmlText(scene));
    const Result toStdout = run({u"@varied.qln"_s, u"-"_s});
    QCOMPARE(toStdout.out, VrmlText(scene));
}

// Exit code 2 marks wrong usage and 1 a failure to read or write; refuses() checks how many lines
// each gives.
void tst_Convert::refuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // the start of standard error, after resolving "@name"
    QTest::addColumn<QString>("output");  // a file that must not exist afterwards

    QTest::newRow("thumbnail of no picture")
        << QStringList{u"--thumbnail"_s, u"128"_s, u"@startup.qln"_s, u"@x.wrl"_s} << 2
        << u"plovera-convert: --thumbnail applies only to a .png OUTPUT"_s << u"@x.wrl"_s;
    QTest::newRow("thumbnail of no size")
        << QStringList{u"--thumbnail"_s, u"0"_s, u"@startup.qln"_s, u"@x.png"_s} << 2
        << u"plovera-convert: --thumbnail 0: expected a number from 1 to 1024"_s << u"@x.png"_s;
    QTest::newRow("thumbnail with a size")
        << QStringList{u"--thumbnail=64"_s, u"--size"_s, u"10x10"_s, u"@startup.qln"_s, u"@x.png"_s} << 2
        << u"plovera-convert: --thumbnail and --size exclude each other"_s << u"@x.png"_s;
    QTest::newRow("turntable of no picture")
        << QStringList{u"@startup.qln"_s, u"@x.glb"_s, u"--turntable"_s, u"4"_s} << 2
        << u"plovera-convert: --turntable applies only to a .png OUTPUT"_s << u"@x.glb"_s;
    // With a turntable the first picture would be x-001.png, so that is the name that must not
    // appear.
    QTest::newRow("turntable of no pictures")
        << QStringList{u"@startup.qln"_s, u"@x.png"_s, u"--turntable=0"_s} << 2
        << u"plovera-convert: --turntable 0: expected a number from 1 to 3600"_s << u"@x-001.png"_s;
    QTest::newRow("turntable of a thumbnail")
        << QStringList{u"@startup.qln"_s, u"@x.png"_s, u"--turntable=2"_s, u"--thumbnail=64"_s} << 2
        << u"plovera-convert: --thumbnail and --turntable exclude each other"_s << u"@x-001.png"_s;
    // An empty output column skips the existence check.
    QTest::newRow("no arguments") << QStringList{} << 2 << u"plovera-convert: expected INPUT and OUTPUT"_s << QString();
    QTest::newRow("three files") << QStringList{u"@startup.qln"_s, u"@x.wrl"_s, u"@y.wrl"_s} << 2
                                 << u"plovera-convert: expected INPUT and OUTPUT"_s << u"@x.wrl"_s;
    QTest::newRow("unknown option") << QStringList{u"--fast"_s, u"@startup.qln"_s, u"@x.wrl"_s} << 2
                                    << u"plovera-convert: unknown option --fast"_s << u"@x.wrl"_s;
    QTest::newRow("size without an image") << QStringList{u"@startup.qln"_s, u"@x.wrl"_s, u"--size"_s, u"10x10"_s} << 2
                                           << u"plovera-convert: --size applies only to a .png OUTPUT"_s << u"@x.wrl"_s;
    QTest::newRow("size missing") << QStringList{u"@startup.qln"_s, u"@x.png"_s, u"--size"_s} << 2
                                  << u"plovera-convert: --size needs WxH"_s << u"@x.png"_s;
    // Each bad size is rejected with the same wording, the value quoted back.
    for (const QString &bad : {u"0x10"_s, u"10"_s, u"axb"_s, u"10x-1"_s, u"9000x10"_s})
        QTest::newRow(qPrintable(u"size "_s + bad))
            << QStringList{u"@startup.qln"_s, u"@x.png"_s, u"--size"_s, bad} << 2
            << u"plovera-convert: --size %1: expected WxH"_s.arg(bad) << u"@x.png"_s;
    QTest::newRow("wrl input to a scene file")
        << QStringList{u"@startup.wrl"_s, u"@x.qln"_s} << 2
        << u"plovera-convert: @startup.wrl: a VRML file can only be drawn"_s << u"@x.qln"_s;
    QTest::newRow("not VRML") << QStringList{u"@notvrml.wrl"_s, u"@x.png"_s} << 1
                              << u"plovera-convert: @notvrml.wrl: not a VRML 2.0 file"_s << u"@x.png"_s;
    QTest::newRow("picture of an unreadable scene") << QStringList{u"@broken.qln"_s, u"@x.png"_s} << 1
                                                    << u"plovera-convert: @broken.qln: the file ends"_s << u"@x.png"_s;
    QTest::newRow("unknown output")
        << QStringList{u"@startup.qln"_s, u"@x.txt"_s} << 2
        << u"plovera-convert: @x.txt: OUTPUT must end in .wrl, .qln, .json, .png, .glb, .gltf, .stl, .3mf, .obj, "
           ".x3d, .ply or .html, or be -\n"_s
        << u"@x.txt"_s;
    QTest::newRow("unknown input") << QStringList{u"@startup.txt"_s, u"@x.wrl"_s} << 2
                                   << u"plovera-convert: @startup.txt: INPUT must end in .qln, .json, .wrl, .wrz or "
                                      ".wrl.gz, or be a model (.stl, .obj, .gltf, .glb, .ply, .3mf, .dae, .fbx, .3ds, "
                                      "…)\n"_s
                                   << u"@x.wrl"_s;
    QTest::newRow("not a scene file") << QStringList{u"@text.qln"_s, u"@x.wrl"_s} << 1
                                      << u"plovera-convert: @text.qln: not a Plovera scene file: the array has 28526 "
                                         "dimensions, not 1 at byte 0\n"_s
                                      << u"@x.wrl"_s;
    QTest::newRow("not a scene file, drawn")
        << QStringList{u"@text.qln"_s, u"@x.png"_s} << 1 << u"plovera-convert: @text.qln: not a Plovera scene file: "_s
        << u"@x.png"_s;
    // Only the name is fixed; what follows it is not compared.
    QTest::newRow("missing input") << QStringList{u"@missing.qln"_s, u"@x.wrl"_s} << 1
                                   << u"plovera-convert: @missing.qln: "_s << u"@x.wrl"_s;
    QTest::newRow("named pipe as a scene file")
        << QStringList{u"@pipe.qln"_s, u"@x.wrl"_s} << 1 << u"plovera-convert: @pipe.qln: a named pipe, not read"_s
        << u"@x.wrl"_s;
    QTest::newRow("link to /dev/zero as a scene file")
        << QStringList{u"@zero.qln"_s, u"@x.wrl"_s} << 1 << u"plovera-convert: @zero.qln: a device, not read"_s
        << u"@x.wrl"_s;
    QTest::newRow("broken scene file") << QStringList{u"@broken.qln"_s, u"@x.wrl"_s} << 1
                                       << u"plovera-convert: @broken.qln: the file ends inside record 0"_s
                                       << u"@x.wrl"_s;
    QTest::newRow("bad JSON member") << QStringList{u"@badangle.json"_s, u"@x.wrl"_s} << 1
                                     << u"plovera-convert: @badangle.json: components[0].rotation.angle: "_s
                                     << u"@x.wrl"_s;
    QTest::newRow("lone surrogate in JSON")
        << QStringList{u"@surrogate.json"_s, u"@x.json"_s} << 1
        << u"plovera-convert: @surrogate.json: components[0].name: the lone UTF-16 surrogate \\ud800 is not valid text"_s
        << u"@x.json"_s;
    // folder-is-a-file is a plain file, so nothing can be made under it.
    QTest::newRow("unwritable output") << QStringList{u"@startup.qln"_s, u"@folder-is-a-file/x.wrl"_s} << 1
                                       << u"plovera-convert: @folder-is-a-file/x.wrl: "_s
                                       << u"@folder-is-a-file/x.wrl"_s;
    QTest::newRow("meshes as a picture") << QStringList{u"@startup.qln"_s, u"@x.png"_s, u"--meshes"_s} << 2
                                         << u"plovera-convert: --meshes applies only to a .wrl OUTPUT"_s << u"@x.png"_s;
    QTest::newRow("unknown detail") << QStringList{u"@startup.qln"_s, u"@x.glb"_s, u"--detail"_s, u"fine"_s} << 2
                                    << u"plovera-convert: --detail fine: expected low, normal or high"_s << u"@x.glb"_s;
    QTest::newRow("unit of glTF") << QStringList{u"@startup.qln"_s, u"@x.glb"_s, u"--unit"_s, u"mm"_s} << 2
                                  << u"plovera-convert: --unit applies only to a .3mf OUTPUT"_s << u"@x.glb"_s;
    QTest::newRow("unknown unit") << QStringList{u"@startup.qln"_s, u"@x.3mf"_s, u"--unit=yard"_s} << 2
                                  << u"plovera-convert: --unit yard: expected micron, millimeter"_s << u"@x.3mf"_s;
    QTest::newRow("detail of primitives") << QStringList{u"@startup.qln"_s, u"@x.wrl"_s, u"--detail=low"_s} << 2
                                          << u"plovera-convert: --detail applies only to meshes"_s << u"@x.wrl"_s;
    QTest::newRow("size of meshes") << QStringList{u"@startup.qln"_s, u"@x.stl"_s, u"--size"_s, u"10x10"_s} << 2
                                    << u"plovera-convert: --size applies only to a .png OUTPUT"_s << u"@x.stl"_s;
    QTest::newRow("meshes of a file that is not VRML")
        << QStringList{u"@notvrml.wrl"_s, u"@x.glb"_s} << 1 << u"plovera-convert: @notvrml.wrl: not a VRML 2.0 file"_s
        << u"@x.glb"_s;
    QTest::newRow("unwritable meshes") << QStringList{u"@startup.qln"_s, u"@folder-is-a-file/x.glb"_s} << 1
                                       << u"plovera-convert: @folder-is-a-file/x.glb: "_s
                                       << u"@folder-is-a-file/x.glb"_s;
    QTest::newRow("unknown view") << QStringList{u"@startup.qln"_s, u"@x.png"_s, u"--view"_s, u"sideways"_s} << 2
                                  << u"plovera-convert: --view sideways: expected fit, front"_s << u"@x.png"_s;
    QTest::newRow("view of a scene file") << QStringList{u"@startup.qln"_s, u"@x.wrl"_s, u"--view=top"_s} << 2
                                          << u"plovera-convert: --view applies only to a .png OUTPUT"_s << u"@x.wrl"_s;
    for (const QString &bad : {u"1,0"_s, u"1,0,2"_s, u"a,b,c"_s, u"-0.1,0,0"_s})
        QTest::newRow(qPrintable(u"background "_s + bad))
            << QStringList{u"@startup.qln"_s, u"@x.png"_s, u"--background"_s, bad} << 2
            << u"plovera-convert: --background %1: expected R,G,B"_s.arg(bad) << u"@x.png"_s;
    for (const QString &bad : {u"0"_s, u"17"_s, u"four"_s})
        QTest::newRow(qPrintable(u"samples "_s + bad))
            << QStringList{u"@startup.qln"_s, u"@x.png"_s, u"--samples"_s, bad} << 2
            << u"plovera-convert: --samples %1: expected a number from 1 to 16"_s.arg(bad) << u"@x.png"_s;
    QTest::newRow("samples of meshes") << QStringList{u"@startup.qln"_s, u"@x.glb"_s, u"--samples=4"_s} << 2
                                       << u"plovera-convert: --samples applies only to a .png OUTPUT"_s << u"@x.glb"_s;
    QTest::newRow("axes of meshes") << QStringList{u"@startup.qln"_s, u"@x.stl"_s, u"--axes"_s} << 2
                                    << u"plovera-convert: --axes applies only to a .png OUTPUT"_s << u"@x.stl"_s;
    // Batch mode: --to and --out-dir each need the other.
    QTest::newRow("several without a folder") << QStringList{u"--to"_s, u"png"_s, u"@startup.qln"_s} << 2
                                              << u"plovera-convert: --to needs --out-dir DIR"_s << u"@startup.png"_s;
    QTest::newRow("several without a format") << QStringList{u"--out-dir"_s, u"@out"_s, u"@startup.qln"_s} << 2
                                              << u"plovera-convert: --out-dir needs --to FORMAT"_s << u"@out"_s;
    QTest::newRow("several of an unknown format")
        << QStringList{u"--to"_s, u"txt"_s, u"--out-dir"_s, u"@out"_s, u"@startup.qln"_s} << 2
        << u"plovera-convert: --to txt: expected wrl, qln, json, png, glb, gltf, stl, 3mf, obj, x3d, ply or html\n"_s
        << u"@out"_s;
    QTest::newRow("several with no input") << QStringList{u"--to=png"_s, u"--out-dir=@out"_s} << 2
                                           << u"plovera-convert: expected INPUT files"_s << u"@out"_s;
    // Every input is checked before anything is written.
    QTest::newRow("several with one wrong input")
        << QStringList{u"--to"_s, u"json"_s, u"--out-dir"_s, u"@out"_s, u"@startup.qln"_s, u"@red.wrl"_s} << 2
        << u"plovera-convert: @red.wrl: a VRML file can only be drawn"_s << u"@out"_s;
    // é has no code in the scene file's code page 932, so writing café fails and names the
    // component, its field and the character.
    QTest::newRow("text code page 932 lacks")
        << QStringList{u"@accent.json"_s, u"@x.qln"_s} << 1
        << u"plovera-convert: @x.qln: component 0 (café), Name: \"é\""_s << u"@x.qln"_s;
}

void tst_Convert::refuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QString, output);
    const Result r = run(arguments);
    QCOMPARE(r.exitCode, exitCode);
    QString expected = message;
    // Every argument is replaced by its resolved path, so "@x.wrl" in a message matches the full
    // path the converter printed.
    for (const QString &arg : arguments)
        expected.replace(arg, resolve(arg));
    // The output need not be among the arguments, as with the numbered turntable name x-001.png,
    // so it is resolved as well.
    if (output.startsWith(u'@'))
        expected.replace(output, resolve(output));
    const QString err = QString::fromUtf8(r.err);
    // A prefix test: several rows fix only the start of the message.
    QVERIFY2(err.startsWith(expected), qPrintable(err));
    // Wrong usage is one line and where the help is; a failure one line.
    QCOMPARE(err.endsWith(u"\nTry 'plovera-convert --help'.\n"_s), exitCode == 2);
    // So a usage error is two lines, the message and that pointer, and a failure exactly one.
    QCOMPARE(err.count(u'\n'), exitCode == 2 ? 2 : 1);
    // Whatever was refused, the output must not have been made, nor anything written to standard
    // output.
    if (!output.isEmpty())
        QVERIFY(!QFile::exists(resolve(output)));
    QVERIFY(r.out.isEmpty());
}

void tst_Convert::helpAndVersion()
{
    // --help and --version answer with exit 0 and text on standard output.
    const Result help = run({u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.startsWith("Usage: plovera-convert INPUT OUTPUT"));
    const Result version = run({u"--version"_s});
    QCOMPARE(version.exitCode, 0);
    // A version of three dotted numbers, the second of at least two digits and the third of at
    // least four.
    QVERIFY(QRegularExpression(u"^Plovera Version \\d+\\.\\d{2,}\\.\\d{4,}\n$"_s)
                .match(QString::fromUtf8(version.out))
                .hasMatch());
}

// The help is the program's own, in plain C before any library is loaded; it names every format
// of the table and the names its options take.
void tst_Convert::helpNamesEveryOutput()
{
    // Run as a process: the help checked is what the program itself prints.
    const Result help = runProcess({u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    const QString text = QString::fromUtf8(help.out);
    // The text from the first occurrence of start to the next occurrence of next after it, with
    // runs of white space made single; empty if either is missing.
    const auto paragraph = [&text](const QString &start, const QString &next) {
        const qsizetype from = text.indexOf(start);
        const qsizetype to = text.indexOf(next, from);
        return from < 0 || to < 0 ? QString() : text.mid(from, to - from).simplified();
    };

    // The first parenthesised list in the --to paragraph, such as "(wrl, qln, json)", split on ",
    // " and compared as a sorted set with outputSuffixes().
    const QRegularExpressionMatch to =
        QRegularExpression(u"\\(([^)]*)\\)"_s).match(paragraph(u"  --to FORMAT"_s, u"  --out-dir"_s));
    QVERIFY(to.hasMatch());
    QStringList listed = to.captured(1).split(u", "_s);
    QStringList suffixes = outputSuffixes();
    listed.sort();
    suffixes.sort();
    QCOMPARE(listed, suffixes);

    // Each OUTPUT by its suffix; a second format of a suffix, by the option that asks for it.
    const QString outputs = paragraph(u"  OUTPUT"_s, u"\n\n"_s);
    // A suffix's second row must be named with the option that asks for it, the second wrl row as
    // ".wrl with --meshes"; the \b after each name stops a longer word from passing for it.
    QStringList seen;
    for (const OutputFormat &row : kOutputFormats) {
        const QString suffix = QString::fromLatin1(row.suffix);
        const QString named = u"."_s + suffix + (seen.contains(suffix) ? u" with --meshes"_s : QString());
        QVERIFY2(QRegularExpression(QRegularExpression::escape(named) + u"\\b"_s).match(outputs).hasMatch(),
                 qPrintable(named + u" in: "_s + outputs));
        seen << suffix;
    }

    // Every view and detail name the code knows must appear as a whole word in its option's
    // paragraph.
    const QString views = paragraph(u"  --view V"_s, u"  --background"_s);
    for (const char *name : kViewDirectionNames)
        QVERIFY2(views.contains(QRegularExpression(u"\\b%1\\b"_s.arg(QLatin1StringView(name)))), name);
    const QString details = paragraph(u"  --detail D"_s, u"Several inputs:"_s);
    for (const char *name : kMeshDetailNames)
        QVERIFY2(details.contains(QRegularExpression(u"\\b%1\\b"_s.arg(QLatin1StringView(name)))), name);
}

// A drawn row names a function the drawing module has.
void tst_Convert::everyDrawnOutputHasItsFunction()
{
    // Only drawn rows need a function from the drawing module, whose path initTestCase() set.
    for (const OutputFormat &row : kOutputFormats) {
        if (!row.drawn())
            continue;
        // drawingFunction looks the row's function up in that module; detail explains a failure.
        const DrawingFunctionResult found = drawingFunction(row);
        QVERIFY2(found.ok() && found.function, qPrintable(QLatin1StringView(row.suffix) + u": "_s + found.detail));
    }
}

void tst_Convert::processExitCodes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // the start of standard error
    // The same outcomes as in-process, now through the program's own exit code.
    QTest::newRow("done") << QStringList{u"@startup.qln"_s, u"@process.wrl"_s} << 0 << QString();
    QTest::newRow("unreadable input") << QStringList{u"@missing.qln"_s, u"@process.wrl"_s} << 1
                                      << u"plovera-convert: "_s;
    QTest::newRow("wrong usage") << QStringList{} << 2 << u"plovera-convert: expected INPUT and OUTPUT"_s;
    // One missing input among two makes the batch end with 1.
    QTest::newRow("several, one failed") << QStringList{u"--to"_s,     u"wrl"_s,          u"--out-dir"_s,
                                                        u"@process"_s, u"@missing.qln"_s, u"@startup.qln"_s}
                                         << 1 << u"plovera-convert: "_s;
}

void tst_Convert::processExitCodes()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const Result r = runProcess(arguments);
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(QString::fromUtf8(r.err).startsWith(message), r.err.constData());
    // Success must be silent and failure must say something.
    QCOMPARE(r.err.isEmpty(), message.isEmpty());
    if (exitCode == 0)
        QCOMPARE(readAllOf(resolve(u"@process.wrl"_s)), readFixture(u"startup.wrl"_s));
}

void tst_Convert::drawsPictures_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("size");   // "" for the default
    QTest::addColumn<QString>("colour"); // at the centre: "grey", "red" or "green"
    QTest::addColumn<QString>("err");    // all of standard error, after resolving "@name"
    // An empty size means the default, which drawsPictures expects to be 800 by 600.
    QTest::newRow("start-up cone") << u"@startup.qln"_s << u""_s << u"grey"_s << QString();
    QTest::newRow("red cone, wrl") << u"@red.wrl"_s << u"320x200"_s << u"red"_s << QString();
    QTest::newRow("inlined file") << u"@inline.wrl"_s << u"64x64"_s << u"red"_s << QString();
    QTest::newRow("textured box, json") << u"@textured.json"_s << u"100x300"_s << u"green"_s << QString();
    QTest::newRow("gzip VRML, .wrz") << u"@red.wrz"_s << u"64x64"_s << u"red"_s << QString();
    QTest::newRow("gzip VRML, .wrl.gz") << u"@green.wrl.gz"_s << u"64x64"_s << u"green"_s << QString();
    // A problem of a scene is told by its component and property, not by a line of VRML.
    QTest::newRow("a scene's problem") << u"@badposition.json"_s << u"64x64"_s << u"grey"_s
                                       << u"plovera-convert: warning: @badposition.json: component 0 (部品 1), "
                                          "Position: bad value for field \"translation\" of Transform, left out\n"_s;
    QTest::newRow("what cannot be read is left out")
        << u"@bad.wrl"_s << u"64x64"_s << u"red"_s
        << u"plovera-convert: warning: @bad.wrl:3: bad value for field \"translation\" of Transform, left out\n"
           "plovera-convert: warning: @bad.wrl:4: unknown node type \"Extension\", left out\n"_s;
}

void tst_Convert::drawsPictures()
{
    QFETCH(QString, input);
    QFETCH(QString, size);
    QFETCH(QString, colour);
    QFETCH(QString, err);
    // The picture always goes to pic.png in m_dir.
    QStringList arguments{input, u"@pic.png"_s};
    if (!size.isEmpty())
        arguments << u"--size"_s << size;
    // Removes a picture left by the previous row, so only this run can satisfy the checks.
    QFile::remove(resolve(u"@pic.png"_s));
    const Result r = run(arguments);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // The whole of standard error must match; rows without a warning expect it empty.
    QCOMPARE(QString::fromUtf8(r.err), QString(err).replace(input, resolve(input)));
    const QImage image(resolve(u"@pic.png"_s));
    QCOMPARE(image.size(),
             size.isEmpty() ? QSize(800, 600) : QSize(size.section(u'x', 0, 0).toInt(), size.section(u'x', 1).toInt()));
    // The middle pixel must be in the row's colour: red and green want that channel above 100 and
    // each other channel below a third of it, grey wants red above 90 and blue within 20 of red.
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    if (colour == u"red"_s)
        QVERIFY2(c.red() > 100 && c.green() < c.red() / 3 && c.blue() < c.red() / 3, qPrintable(c.name()));
    else if (colour == u"green"_s)
        QVERIFY2(c.green() > 100 && c.red() < c.green() / 3 && c.blue() < c.green() / 3, qPrintable(c.name()));
    else
        QVERIFY2(c.red() > 90 && qAbs(c.red() - c.blue()) < 20, qPrintable(c.name()));
    // The corner is background, black when no colour is asked for.
    const QColor corner = image.pixelColor(1, 1);
    QVERIFY2(corner.red() < 10 && corner.green() < 10 && corner.blue() < 10, qPrintable(corner.name()));
}

void tst_Convert::viewsFromEachSide_data()
{
    // Where each cube of cubes.wrl is drawn, on a plane facing the eye: x to the right, y up.
    QTest::addColumn<QString>("view");
    QTest::addColumn<QPointF>("red");
    QTest::addColumn<QPointF>("green");
    QTest::addColumn<QPointF>("blue");
    // The blue cube lies on the line of sight at -z, so the front view draws it in the middle.
    QTest::newRow("fit") << u"fit"_s << QPointF(3, 0) << QPointF(0, 3) << QPointF(0, 0);
    QTest::newRow("front") << u"front"_s << QPointF(3, 0) << QPointF(0, 3) << QPointF(0, 0);
    QTest::newRow("back") << u"back"_s << QPointF(-3, 0) << QPointF(0, 3) << QPointF(0, 0);
    QTest::newRow("left") << u"left"_s << QPointF(0, 0) << QPointF(0, 3) << QPointF(-3, 0);
    QTest::newRow("right") << u"right"_s << QPointF(0, 0) << QPointF(0, 3) << QPointF(3, 0);
    QTest::newRow("top") << u"top"_s << QPointF(3, 0) << QPointF(0, 0) << QPointF(0, 3);
    QTest::newRow("bottom") << u"bottom"_s << QPointF(3, 0) << QPointF(0, 0) << QPointF(0, -3);
    QTest::newRow("iso") << u"iso"_s << QPointF(2.1, -1.2) << QPointF(0, 2.4) << QPointF(2.1, 1.2);
}

void tst_Convert::viewsFromEachSide()
{
    QFETCH(QString, view);
    QFETCH(QPointF, red);
    QFETCH(QPointF, green);
    QFETCH(QPointF, blue);
    // Each view writes its own file, so a failing view leaves its picture to look at.
    const QString output = u"@view-%1.png"_s.arg(view);
    // Each view draws cubes.wrl at 300 by 300.
    const Result r = run({u"@cubes.wrl"_s, output, u"--size"_s, u"300x300"_s, u"--view"_s, view});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QImage image(resolve(output));
    QCOMPARE(image.size(), QSize(300, 300));
    const QString wrong = cubesMisplaced(image, {red, green, blue});
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void tst_Convert::turnsRoundTheScene_data()
{
    // Four pictures from the front: the camera goes anticlockwise seen from above, to the right
    // side, the back and the left side (cubes.wrl as in viewsFromEachSide).
    QTest::addColumn<QString>("view");
    QTest::addColumn<QList<QPointF>>("pictures"); // red, green and blue of each picture in turn
    QTest::newRow("from the front") << u"front"_s << QList<QPointF>{{3, 0},  {0, 3}, {0, 0}, {0, 0}, {0, 3}, {3, 0},
                                                                    {-3, 0}, {0, 3}, {0, 0}, {0, 0}, {0, 3}, {-3, 0}};
    QTest::newRow("from the right") << u"right"_s << QList<QPointF>{{0, 0}, {0, 3}, {3, 0},  {-3, 0}, {0, 3}, {0, 0},
                                                                    {0, 0}, {0, 3}, {-3, 0}, {3, 0},  {0, 3}, {0, 0}};
}

void tst_Convert::turnsRoundTheScene()
{
    QFETCH(QString, view);
    QFETCH(QList<QPointF>, pictures);
    const QString output = u"@turn-%1.png"_s.arg(view);
    const Result r =
        run({u"@cubes.wrl"_s, output, u"--size"_s, u"300x300"_s, u"--view"_s, view, u"--turntable"_s, u"4"_s});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // With --turntable the plain name is not written, and four pictures stop at -004.
    QVERIFY(!QFile::exists(resolve(output)));
    QVERIFY(!QFile::exists(resolve(u"@turn-%1-005.png"_s.arg(view))));
    for (int i = 0; i < 4; ++i) {
        // The number is padded to three digits: i = 0 gives turn-front-001.png.
        const QImage image(resolve(u"@turn-%1-%2.png"_s.arg(view).arg(i + 1, 3, 10, QLatin1Char('0'))));
        QCOMPARE(image.size(), QSize(300, 300));
        const QString wrong = cubesMisplaced(image, pictures.mid(i * 3, 3));
        QVERIFY2(wrong.isEmpty(), qPrintable(u"picture %1: %2"_s.arg(i + 1).arg(wrong)));
    }
    // The first picture is the one drawn without a turn.
    const Result still = run({u"@cubes.wrl"_s, output, u"--size"_s, u"300x300"_s, u"--view"_s, view});
    QCOMPARE(still.exitCode, 0);
    // QImage equality compares every pixel, so the two pictures must be identical, not just alike.
    QCOMPARE(QImage(resolve(u"@turn-%1-001.png"_s.arg(view))), QImage(resolve(output)));
}

void tst_Convert::backgroundAndAxes()
{
    // Draws red.wrl at 200 by 150 with extra options; a failed run gives a null image, which the
    // checks below then reject.
    const auto draw = [this](const QStringList &options) {
        const Result r = run(QStringList{u"@red.wrl"_s, u"@options.png"_s, u"--size"_s, u"200x150"_s} + options);
        return r.exitCode == 0 ? QImage(resolve(u"@options.png"_s)) : QImage();
    };
    // Counts clearly blue pixels: blue above 150, red under half of it and green under three
    // fifths, so the red cone and the black background count none.
    const auto bluePixels = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += c.blue() > 150 && c.red() < c.blue() / 2 && c.green() < c.blue() * 3 / 5;
            }
        return count;
    };
    const QImage plain = draw({});
    QVERIFY(!plain.isNull());
    QCOMPARE(plain.pixelColor(1, 1), QColor(Qt::black));
    QCOMPARE(bluePixels(plain), 0);
    const QImage white = draw({u"--background=1,1,1"_s});
    QCOMPARE(white.pixelColor(1, 1), QColor(Qt::white));
    // Spaces around the numbers are accepted; 0.5 of 255 is 127.5, so green may be 127 or 128
    // within the tolerance of 1.
    const QImage tinted = draw({u"--background"_s, u"0, 0.5,1"_s});
    QVERIFY2(qAbs(tinted.pixelColor(1, 1).green() - 128) <= 1 && tinted.pixelColor(1, 1).blue() == 255,
             qPrintable(tinted.pixelColor(1, 1).name()));
    // The z axis is the blue one.
    const QImage axes = draw({u"--axes"_s, u"--view"_s, u"iso"_s});
    QVERIFY2(bluePixels(axes) > 10, qPrintable(QString::number(bluePixels(axes))));
    // A file's Background fills the picture, unless a colour is asked for.
    writeAllTo(resolve(u"@sky.wrl"_s), readAllOf(resolve(u"@red.wrl"_s)) + "Background{skyColor [0 0 1]}\n");
    // Drawn without --background, so the file's own sky should show in the corner.
    const Result sky = run({u"@sky.wrl"_s, u"@sky.png"_s, u"--size"_s, u"200x150"_s});
    QCOMPARE(sky.exitCode, 0);
    // The file's skyColor 0 0 1 fills the corner.
    QCOMPARE(QImage(resolve(u"@sky.png"_s)).pixelColor(1, 1), QColor(Qt::blue));
    const Result asked = run({u"@sky.wrl"_s, u"@sky.png"_s, u"--size"_s, u"200x150"_s, u"--background=1,1,1"_s});
    QCOMPARE(asked.exitCode, 0);
    // An asked-for background wins over the file's sky.
    QCOMPARE(QImage(resolve(u"@sky.png"_s)).pixelColor(1, 1), QColor(Qt::white));
}

void tst_Convert::convertsSeveralInOneRun_data()
{
    QTest::addColumn<QStringList>("arguments"); // after --out-dir @batch
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("written"); // the files of the folder afterwards
    QTest::addColumn<QStringList>("errors");  // the lines of standard error, each its start
    QTest::newRow("pictures")
        << QStringList{u"--to"_s,   u"png"_s,   u"@startup.qln"_s, u"@red.wrl"_s, u"@textured.json"_s,
                       u"--size"_s, u"40x30"_s, u"--view"_s,       u"top"_s}
        << 0 << QStringList{u"red.png"_s, u"startup.png"_s, u"textured.png"_s} << QStringList{};
    // ".PNG" with its dot and upper case names the same format; the three bad inputs each take one
    // line and only red.png is written.
    QTest::newRow("failures on their own lines")
        << QStringList{u"--to"_s, u".PNG"_s, u"@broken.qln"_s, u"@red.wrl"_s, u"@missing.qln"_s, u"@notvrml.wrl"_s} << 1
        << QStringList{u"red.png"_s}
        << QStringList{u"plovera-convert: @broken.qln: the file ends"_s, u"plovera-convert: @missing.qln: "_s,
                       u"plovera-convert: @notvrml.wrl: not a VRML 2.0 file"_s};
    // The output names drop both .wrz and .wrl.gz.
    QTest::newRow("gzip VRML, named without its suffixes")
        << QStringList{u"--to"_s, u"stl"_s, u"@red.wrz"_s, u"@green.wrl.gz"_s} << 0
        << QStringList{u"green.stl"_s, u"red.stl"_s} << QStringList{};
    QTest::newRow("scene files") << QStringList{u"--to"_s, u"wrl"_s, u"@startup.qln"_s, u"@accent.json"_s} << 0
                                 << QStringList{u"accent.wrl"_s, u"startup.wrl"_s} << QStringList{};
    // textured.json and parts/../textured.json both map to textured.qln: the first keeps it and
    // the later one is refused on its own line.
    QTest::newRow("two inputs of one name")
        << QStringList{u"--to"_s, u"qln"_s, u"@textured.json"_s, u"@startup.json"_s, u"@parts/../textured.json"_s} << 1
        << QStringList{u"startup.qln"_s, u"textured.qln"_s}
        << QStringList{
               u"plovera-convert: @parts/../textured.json: not converted: @batch/textured.qln is the output "
               "of @textured.json already"_s};
}

void tst_Convert::convertsSeveralInOneRun()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, written);
    QFETCH(QStringList, errors);
    // Each row starts without the folder, so the file list holds only this run's outputs.
    QDir(resolve(u"@batch"_s)).removeRecursively();
    // The folder is made when it is not there.
    const Result r = run(QStringList{u"--out-dir"_s, u"@batch"_s} + arguments);
    QCOMPARE(r.exitCode, exitCode);
    // Sorted by name, so the expected lists are in alphabetical order.
    QCOMPARE(QDir(resolve(u"@batch"_s)).entryList(QDir::Files, QDir::Name), written);
    const QStringList lines = QString::fromUtf8(r.err).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), errors.size());
    for (int i = 0; i < errors.size(); ++i) {
        QString expected = errors.at(i);
        // Every name that can occur in a message, replaced by its resolved path.
        for (const QString &name : {u"@parts/../textured.json"_s, u"@textured.json"_s, u"@broken.qln"_s,
                                    u"@missing.qln"_s, u"@notvrml.wrl"_s, u"@batch"_s})
            expected.replace(name, resolve(name));
        QVERIFY2(lines.at(i).startsWith(expected), qPrintable(lines.at(i)));
    }
    // The contents are checked only for the rows that make these files.
    if (written.contains(u"startup.wrl"_s))
        QCOMPARE(readAllOf(resolve(u"@batch/startup.wrl"_s)), readFixture(u"startup.wrl"_s));
    if (written.contains(u"startup.png"_s)) {
        QCOMPARE(QImage(resolve(u"@batch/startup.png"_s)).size(), QSize(40, 30));
        // Pixel (20, 15) is the middle of a 40 by 30 picture, where the red cone stands.
        QVERIFY(QImage(resolve(u"@batch/red.png"_s)).pixelColor(20, 15).red() > 100);
    }
}

void tst_Convert::saysSoWhenItCannotDraw()
{
    // No EGL driver and no display.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"__EGL_VENDOR_LIBRARY_FILENAMES"_s, m_dir.filePath(u"no-such-vendor.json"_s));
    env.remove(u"DISPLAY"_s);
    p.setProcessEnvironment(env);
    // Run as a process so the changed environment applies.
    p.start(QStringLiteral(PLOVERA_CONVERT), {resolve(u"@red.wrl"_s), resolve(u"@none.png"_s)});
    QVERIFY(p.waitForFinished(60000));
    // Exit 1 with a single line of explanation.
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.startsWith(u"plovera-convert: cannot draw images here"_s), qPrintable(err));
    QCOMPARE(err.count(u'\n'), 1);
    // No picture is left behind.
    QVERIFY(!QFile::exists(resolve(u"@none.png"_s)));
}

void tst_Convert::refusesToReplaceAnInput_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");  // all of standard error, after resolving "@name"
    QTest::addColumn<QStringList>("kept"); // inputs that must stay byte for byte
    QTest::newRow("meshes over their own VRML")
        << QStringList{u"@self/a.wrl"_s, u"@self/a.wrl"_s, u"--meshes"_s}
        << u"plovera-convert: @self/a.wrl: the output is the same file as the input @self/a.wrl; nothing was "
           "written\n"_s
        << QStringList{u"@self/a.wrl"_s};
    QTest::newRow("a JSON scene over itself, by another name")
        << QStringList{u"@self/b.json"_s, u"@self/../self/b.json"_s}
        << u"plovera-convert: @self/../self/b.json: the output is the same file as the input @self/b.json; nothing "
           "was written\n"_s
        << QStringList{u"@self/b.json"_s};
    QTest::newRow("through a link to the input")
        << QStringList{u"@self/b.json"_s, u"@self/link.json"_s}
        << u"plovera-convert: @self/link.json: the output is the same file as the input @self/b.json; nothing was "
           "written\n"_s
        << QStringList{u"@self/b.json"_s};
    QTest::newRow("a batch over its own input")
        << QStringList{u"--to"_s, u"wrl"_s, u"--meshes"_s, u"--out-dir"_s, u"@self"_s, u"@self/a.wrl"_s}
        << u"plovera-convert: @self/a.wrl: the output is the same file as the input @self/a.wrl; nothing was "
           "written\n"_s
        << QStringList{u"@self/a.wrl"_s};
    // The first output would be the second input before it is read.
    QTest::newRow("a batch over a later input")
        << QStringList{u"--to"_s, u"json"_s, u"--out-dir"_s, u"@self"_s, u"@textured.json"_s, u"@self/textured.json"_s}
        << u"plovera-convert: @self/textured.json: the output is the same file as the input @self/textured.json; "
           "nothing was written\n"_s
        << QStringList{u"@self/textured.json"_s, u"@textured.json"_s};
    QTest::newRow("a batch into a folder that links to the inputs' own")
        << QStringList{u"--to"_s, u"wrl"_s, u"--meshes"_s, u"--out-dir"_s, u"@self-link"_s, u"@self/a.wrl"_s}
        << u"plovera-convert: @self-link/a.wrl: the output is the same file as the input @self/a.wrl; nothing was "
           "written\n"_s
        << QStringList{u"@self/a.wrl"_s};
}

void tst_Convert::refusesToReplaceAnInput()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(QStringList, kept);
    // Rebuilt for every row so each starts from the same files: a.wrl is red.wrl, b.json is
    // textured.json, and self/textured.json is accent.json, unlike the outer textured.json, so a
    // swap would show.
    QDir(resolve(u"@self"_s)).removeRecursively();
    QVERIFY(QDir().mkpath(resolve(u"@self"_s)));
    writeAllTo(resolve(u"@self/a.wrl"_s), readAllOf(resolve(u"@red.wrl"_s)));
    writeAllTo(resolve(u"@self/b.json"_s), readAllOf(resolve(u"@textured.json"_s)));
    writeAllTo(resolve(u"@self/textured.json"_s), readAllOf(resolve(u"@accent.json"_s)));
    // A relative link beside its target: link.json and b.json are one file.
    QVERIFY(QFile::link(u"b.json"_s, resolve(u"@self/link.json"_s)));
    // The old link is removed first, since QFile::link does not replace a name that exists.
    QFile::remove(resolve(u"@self-link"_s));
    // A folder link: @self-link/a.wrl is the same file as @self/a.wrl.
    QVERIFY(QFile::link(resolve(u"@self"_s), resolve(u"@self-link"_s)));
    QHash<QString, QByteArray> before;
    for (const QString &file : kept)
        before.insert(file, readAllOf(resolve(file)));
    // The folder's listing before the run, compared after it: nothing may be added or removed,
    // temporary files included.
    const QStringList entries = QDir(resolve(u"@self"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);

    const Result r = run(arguments);
    // Every row is refused as wrong usage, before anything is written.
    QCOMPARE(r.exitCode, 2);
    for (const QString &name : {u"@self/../self/b.json"_s, u"@self/link.json"_s, u"@self-link"_s, u"@self/b.json"_s,
                                u"@self/a.wrl"_s, u"@self/textured.json"_s, u"@self"_s})
        message.replace(name, resolve(name));
    // The whole of standard error, so nothing else is said.
    QCOMPARE(QString::fromUtf8(r.err), message);
    for (const QString &file : kept)
        QVERIFY2(readAllOf(resolve(file)) == before.value(file), qPrintable(file));
    QCOMPARE(QDir(resolve(u"@self"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), entries);
}

// A name in Shift_JIS, as disks and archives from Windows hold them: Qt would read it as
// "\ufffd\ufffd\ufffdi.wrl" and reach the file of that UTF-8 name instead, which is planted here.
void tst_Convert::namesThatAreNotUtf8_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("named");   // the name standard error shows, or empty for none
    const QByteArray sjis = "\x95\x94\x95i"; // 部品
    // named shows each byte that is not UTF-8 as \x and two hex digits.
    QTest::newRow("input") << sjis + ".wrl" << QByteArray("out.png") << 2 << QByteArray("\\x95\\x94\\x95i.wrl");
    QTest::newRow("output") << QByteArray("red.wrl") << sjis + ".qln" << 2 << QByteArray("\\x95\\x94\\x95i.qln");
    QTest::newRow("output of a batch") << QByteArray("--out-dir=") + sjis << QByteArray("red.wrl") << 2
                                       << QByteArray("--out-dir=\\x95\\x94\\x95i");
    QTest::newRow("UTF-8 names are used") << QByteArray("部品.wrl") << QByteArray("部品.png") << 0 << QByteArray();
}

void tst_Convert::namesThatAreNotUtf8()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, named);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The folder as bytes with a trailing slash, so names can be appended as bytes.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // Writes through open() and write() so the name's bytes reach the file system as they are,
    // without QFile's decoding.
    const auto plant = [&folder](const QByteArray &name, const QByteArray &bytes) {
        const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    };
    const QByteArray red = readAllOf(resolve(u"@red.wrl"_s));
    plant("\x95\x94\x95i.wrl", red);
    // The decoy: the name a wrong decoding would lead to, holding text that is not a scene.
    plant("\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdi.wrl", "#VRML V2.0 utf8\nthe wrong file\n");
    plant("部品.wrl", red);
    plant("red.wrl", red);
    // QDir lists no name that is not UTF-8, and so cannot remove one either.
    const auto removePlanted = qScopeGuard([&folder] { ::unlink((folder + "\x95\x94\x95i.wrl").constData()); });
    // Options beginning with -- are left alone; anything else becomes a path in the folder.
    const auto path = [&folder](const QByteArray &name) { return name.startsWith("--") ? name : folder + name; };
    // The batch row puts "--out-dir=" with its name into input and the real input into output,
    // after --to png.
    const QList<QByteArray> arguments = input.startsWith("--")
                                            ? QList<QByteArray>{"--to", "png", path(input), path(output)}
                                            : QList<QByteArray>{path(input), path(output)};
    // The listing before the run, compared twice below: neither run may add a file.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);

    const Result r = run(arguments);
    QCOMPARE(r.exitCode, exitCode);
    if (exitCode == 0) {
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        // (400, 300) is the middle of the default 800 by 600 picture.
        QVERIFY(QImage(dir.filePath(QString::fromUtf8(output))).pixelColor(400, 300).red() > 100);
        return;
    }
    // An option is shown as it was given, a file by its full path.
    const QByteArray shown = named.startsWith("--") ? named : folder + named;
    QVERIFY2(r.err.startsWith("plovera-convert: " + shown + ": the name is not UTF-8"), r.err.constData());
    QCOMPARE(r.err.count('\n'), 1);
    // Nothing was written, under any name, and the wrong file was never read.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
    // No file or folder of the wrongly decoded name either, as a batch would make for its
    // --out-dir.
    QVERIFY(!QFileInfo::exists(dir.filePath(u"\ufffd\ufffd\ufffdi"_s)));

    // The program itself takes its arguments as the system gave them.
    const Result process = [&] {
        const QByteArray program = PLOVERA_CONVERT;
        const QByteArray errPath = folder + "process-err.txt";
        // fork and execv pass the argument bytes unchanged, which QProcess, taking QStrings, could
        // not.
        const pid_t child = ::fork();
        if (child == 0) {
            // In the child, standard error goes to a file the parent reads after waitpid.
            const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, STDERR_FILENO);
            std::vector<char *> argv{const_cast<char *>(program.constData())};
            for (const QByteArray &argument : arguments)
                argv.push_back(const_cast<char *>(argument.constData()));
            // argv ends with a null pointer, as execv requires.
            argv.push_back(nullptr);
            ::execv(program.constData(), argv.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // -1 when the child did not exit normally, such as by a signal.
        Result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}, readAllOf(QFile::decodeName(errPath))};
        ::unlink(errPath.constData());
        return result;
    }();
    QCOMPARE(process.exitCode, exitCode);
    // The program must print the very same bytes as the in-process run.
    QCOMPARE(process.err, r.err);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), before);
}

void tst_Convert::fullDiskKeepsTheOldOutput_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("second"); // the second file of a format of two
    QTest::newRow("wrl") << u"@startup.qln"_s << u"out.wrl"_s << QString();
    QTest::newRow("json") << u"@startup.qln"_s << u"out.json"_s << QString();
    QTest::newRow("qln") << u"@startup.json"_s << u"out.qln"_s << QString();
    QTest::newRow("png") << u"@red.wrl"_s << u"out.png"_s << QString();
    QTest::newRow("glb") << u"@startup.json"_s << u"out.glb"_s << QString();
    QTest::newRow("stl") << u"@red.wrl"_s << u"out.stl"_s << QString();
    // Room for the second file but not for the main one: neither old file is replaced.
    QTest::newRow("obj and mtl") << u"@twelve.json"_s << u"out.obj"_s << u"out.mtl"_s;
    QTest::newRow("gltf and bin") << u"@twelve.json"_s << u"out.gltf"_s << u"out.bin"_s;
}

void tst_Convert::fullDiskKeepsTheOldOutput()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, second);
    // The sizes of the parts, written where there is room.
    qint64 room = 0;
    if (!second.isEmpty()) {
        // Measured on an ordinary disk first: the sizes of both parts of a two-file format.
        const Result sizes = run({input, u"@sizes/"_s + output});
        QCOMPARE(sizes.exitCode, 0);
        constexpr qint64 kPage = 4096;
        const qint64 secondSize = QFileInfo(resolve(u"@sizes/"_s + second)).size();
        // The second part's size rounded up to whole 4096-byte pages: 5000 bytes gives 8192, which
        // is how much fill() leaves free.
        room = (secondSize + kPage - 1) / kPage * kPage;
        // The slack after the second part, 3192 bytes in that example, must be too little for the
        // main file, or the full-disk write could succeed.
        QVERIFY2(QFileInfo(resolve(u"@sizes/"_s + output)).size() > room - secondSize,
                 "the main file would fit beside the second one");
    }
    // A small tmpfs; without root the test is skipped with the reason.
    FullDisk disk;
    REQUIRE_FULL_DISK(disk);
    const QString file = disk.filePath(output);
    // Old outputs are written before the disk is filled, so they exist and must survive.
    writeAllTo(file, "the old result");
    QStringList names{output};
    if (!second.isEmpty()) {
        writeAllTo(disk.filePath(second), "the old second part");
        // The disk's listing is sorted by name, and the second file (.mtl, .bin) sorts before the
        // main one (.obj, .gltf), hence prepend.
        names.prepend(second);
    }
    // fill(room) leaves exactly room bytes free, in whole pages.
    QVERIFY(disk.fill(room));
    // The program as a process, writing to the full tmpfs.
    const Result r = runProcess({input, file});
    QCOMPARE(r.exitCode, 1);
    // The one line names the main file, even for two-file formats.
    QCOMPARE(QString::fromUtf8(r.err), u"plovera-convert: %1: no space left on the device\n"_s.arg(file));
    QCOMPARE(readAllOf(file), "the old result");
    if (!second.isEmpty())
        QCOMPARE(readAllOf(disk.filePath(second)), "the old second part");
    // Nothing else on the disk: no temporary file and no half-written part.
    QCOMPARE(disk.entries(), names);
}

void tst_Convert::standardOutputIsChecked()
{
    // A full disk: one line and exit 1.
    QProcess full;
    // /dev/full fails every write with no space left, so any write to standard output fails.
    full.setStandardOutputFile(u"/dev/full"_s);
    // Both a conversion to standard output and --version must notice the failure.
    for (const QStringList &arguments :
         {QStringList{resolve(u"@startup.qln"_s), u"-"_s}, QStringList{u"--version"_s}}) {
        full.start(QStringLiteral(PLOVERA_CONVERT), arguments);
        QVERIFY(full.waitForFinished(60000));
        QCOMPARE(full.exitStatus(), QProcess::NormalExit);
        QCOMPARE(full.exitCode(), 1);
        QCOMPARE(QString::fromUtf8(full.readAllStandardError()),
                 u"plovera-convert: -: no space left on the device\n"_s);
    }

    // A reader that has gone: exit 1, quietly, and no death by SIGPIPE.
    int fds[2];
    // The read end is closed right after, before fork, so the child's standard output is a pipe
    // with no reader at all.
    QVERIFY(::pipe(fds) == 0);
    ::close(fds[0]);
    const QByteArray program = PLOVERA_CONVERT;
    const QByteArray in = QFile::encodeName(resolve(u"@startup.qln"_s));
    const QByteArray errPath = QFile::encodeName(m_dir.filePath(u"pipe-err.txt"_s));
    const pid_t child = ::fork();
    // The child writes the conversion to the pipe and its standard error to a file.
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, STDERR_FILENO);
        ::execl(program.constData(), program.constData(), in.constData(), "-", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A death by SIGPIPE would show as not exited.
    QVERIFY2(WIFEXITED(status), "ended by a signal");
    QCOMPARE(WEXITSTATUS(status), 1);
    // Exit 1 but nothing said: a reader that went away is not reported.
    QCOMPARE(readAllOf(m_dir.filePath(u"pipe-err.txt"_s)), QByteArray());
}

void tst_Convert::warnsInItsOwnWords()
{
    // A damaged image: Qt's image plugin complains through its log, which the converter keeps to
    // itself; what went wrong is the reader's warning. The log would go to the process's own
    // standard error, so this runs the program.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::green);
    QVERIFY(image.save(&buffer, "PNG"));
    // Half a valid PNG, so the image reader fails partway through.
    writeAllTo(m_dir.filePath(u"damaged.png"_s), png.left(png.size() / 2));
    writeAllTo(
        m_dir.filePath(u"damaged.wrl"_s),
        "#VRML V2.0 utf8\nShape{appearance Appearance{texture ImageTexture{url \"damaged.png\"}} geometry Box{}}\n");
    const Result r = runProcess({u"@damaged.wrl"_s, u"@damaged-picture.png"_s});
    QCOMPARE(r.exitCode, 0);
    const QString err = QString::fromUtf8(r.err);
    // The warning names the scene and the texture by full path; the reader's reason follows and is
    // not compared.
    QVERIFY2(err.startsWith(u"plovera-convert: warning: %1: texture not loaded: %2: "_s.arg(
                 resolve(u"@damaged.wrl"_s), resolve(u"@damaged.png"_s))),
             qPrintable(err));
    // One line only: the plugin's own log must not appear.
    QCOMPARE(err.count(u'\n'), 1);
    QVERIFY(r.out.isEmpty());
}

void tst_Convert::drawingLibrariesOnlyForDrawnOutputs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("draws");
    QTest::newRow("qln to wrl") << QStringList{u"@startup.qln"_s, u"@light.wrl"_s} << false;
    QTest::newRow("qln to stdout") << QStringList{u"@startup.qln"_s, u"-"_s} << false;
    QTest::newRow("qln to json") << QStringList{u"@startup.qln"_s, u"@light.json"_s} << false;
    QTest::newRow("json to qln") << QStringList{u"@startup.json"_s, u"@light.qln"_s} << false;
    QTest::newRow("version") << QStringList{u"--version"_s} << false;
    // A scene file that cannot be read stops before any drawing library is loaded.
    QTest::newRow("unreadable input") << QStringList{u"@broken.qln"_s, u"@light.wrl"_s} << false;
    QTest::newRow("qln to png") << QStringList{u"@startup.qln"_s, u"@light.png"_s, u"--size"_s, u"8x8"_s} << true;
    // Meshes need the drawing libraries, as pictures do.
    QTest::newRow("qln to stl") << QStringList{u"@startup.qln"_s, u"@light.stl"_s} << true;
}

void tst_Convert::drawingLibrariesOnlyForDrawnOutputs()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, draws);
    // The dynamic loader lists every library it starts, in a file of its own.
    QTemporaryDir log;
    QVERIFY(log.isValid());
    QStringList resolved;
    for (const QString &arg : arguments)
        resolved << resolve(arg);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LD_DEBUG=libs makes glibc's loader log the libraries it initialises; with LD_DEBUG_OUTPUT it
    // writes to files named after that path plus the process id, hence reading every file in the
    // folder.
    env.insert(u"LD_DEBUG"_s, u"libs"_s);
    env.insert(u"LD_DEBUG_OUTPUT"_s, log.filePath(u"ld"_s));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PLOVERA_CONVERT), resolved);
    QVERIFY(p.waitForFinished(60000));
    QString started;
    for (const QString &name : QDir(log.path()).entryList(QDir::Files))
        started += QString::fromLocal8Bit(readAllOf(log.filePath(name)));
    // Without this the check below could pass on an empty log.
    QVERIFY2(started.contains(u"calling init"_s), "the loader listed nothing");
    // Matches an init line whose library name starts with Qt's GUI module, an OpenGL or EGL
    // library, or Coin.
    static const QRegularExpression drawing(u"calling init: \\S*/(libQt6Gui|libGL|libEGL|libOpenGL|libCoin)[^/\\s]*$"_s,
                                            QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = drawing.match(started);
    // On a mismatch the message shows the line that matched, or that none did.
    QVERIFY2(match.hasMatch() == draws, qPrintable(match.hasMatch() ? match.captured() : u"no drawing library"_s));
}

void tst_Convert::writesMeshes_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("files");        // what must be there afterwards
    QTest::addColumn<QList<QByteArray>>("starts"); // how each of them starts
    // A binary glTF starts with glTF and the version 2 as a little-endian number.
    QTest::newRow("json to glb") << QStringList{u"@startup.json"_s, u"@m.glb"_s} << QStringList{u"@m.glb"_s}
                                 << QList<QByteArray>{"glTF\x02"};
    // An empty start accepts any bytes, for the .bin and STL outputs.
    QTest::newRow("qln to gltf and bin") << QStringList{u"@startup.qln"_s, u"@m.gltf"_s}
                                         << QStringList{u"@m.gltf"_s, u"@m.bin"_s} << QList<QByteArray>{"{", ""};
    QTest::newRow("inlining wrl to stl, upper case")
        << QStringList{u"@inline.wrl"_s, u"@M.STL"_s} << QStringList{u"@M.STL"_s} << QList<QByteArray>{""};
    QTest::newRow("json to obj and mtl") << QStringList{u"@textured.json"_s, u"@m.obj"_s}
                                         << QStringList{u"@m.obj"_s, u"@m.mtl"_s} << QList<QByteArray>{"#", "#"};
    QTest::newRow("json to x3d") << QStringList{u"@textured.json"_s, u"@m.x3d"_s} << QStringList{u"@m.x3d"_s}
                                 << QList<QByteArray>{"<?xml"};
    QTest::newRow("json to 3mf in inches")
        << QStringList{u"@startup.json"_s, u"@m.3mf"_s, u"--unit"_s, u"in"_s} << QStringList{u"@m.3mf"_s}
        << QList<QByteArray>{QByteArrayLiteral("PK\x03\x04")};
    // Options may come before the files.
    QTest::newRow("qln to ply, fine") << QStringList{u"--detail"_s, u"high"_s, u"@startup.qln"_s, u"@m.ply"_s}
                                      << QStringList{u"@m.ply"_s} << QList<QByteArray>{"ply\n"};
    // Meshes written as VRML use CRLF line ends and a group named after the component, its space
    // made an underscore.
    QTest::newRow("meshes as VRML") << QStringList{u"@startup.qln"_s, u"@m.wrl"_s, u"--meshes"_s}
                                    << QStringList{u"@m.wrl"_s}
                                    << QList<QByteArray>{"#VRML V2.0 utf8\r\n# 部品 1\r\nDEF 部品_1 Group{\r\n"};
}

void tst_Convert::writesMeshes()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, files);
    QFETCH(QList<QByteArray>, starts);
    const Result r = run(arguments);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QByteArray bytes = readAllOf(resolve(files[i]));
        // Each file must also be more than 100 bytes.
        QVERIFY2(bytes.size() > 100, qPrintable(files[i]));
        QVERIFY2(bytes.startsWith(starts[i]), bytes.left(40).constData());
    }
    // Any .glb or .gltf among the files is checked by the validator too.
    verifyValidGltf(files);
}

// The glTF files among files pass the Khronos validator without an error or a warning.
void tst_Convert::verifyValidGltf(const QStringList &files)
{
    QStringList gltf;
    for (const QString &file : files)
        if (file.endsWith(u".glb"_s, Qt::CaseInsensitive) || file.endsWith(u".gltf"_s, Qt::CaseInsensitive))
            gltf << resolve(file);
    // Without glTF files the validator is not started.
    if (gltf.isEmpty())
        return;
    const QString problems = gltfValidatorProblems(gltf);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

void tst_Convert::meshesWarnOfWhatIsLeftOut_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("err");         // all of standard error, after resolving "@name"
    QTest::addColumn<QByteArray>("contains"); // what the output holds
    QTest::addColumn<QByteArray>("lacks");    // and what it must not
    // The box is exported without its texture, and the converter says so.
    QTest::newRow("missing texture")
        << QStringList{u"@untextured.json"_s, u"@untextured.gltf"_s}
        << u"plovera-convert: warning: @untextured.json: component 0 (部品 1), Texture: texture not loaded: "
           "@tex/missing.png: file not found\n"_s
        << QByteArray("\"POSITION\"") << QByteArray("\"images\"");
    // What the reader cannot take is left out of the meshes as it is of a picture.
    QTest::newRow("what cannot be read is left out")
        << QStringList{u"@bad.wrl"_s, u"@bad.glb"_s}
        << u"plovera-convert: warning: @bad.wrl:3: bad value for field \"translation\" of Transform, left out\n"
           "plovera-convert: warning: @bad.wrl:4: unknown node type \"Extension\", left out\n"_s
        << QByteArray("\"POSITION\"") << QByteArray("\"images\"");
}

void tst_Convert::meshesWarnOfWhatIsLeftOut()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, err);
    QFETCH(QByteArray, contains);
    QFETCH(QByteArray, lacks);
    const Result r = run(arguments);
    QCOMPARE(r.exitCode, 0);
    for (const QString &name : {u"@untextured.json"_s, u"@tex/missing.png"_s, u"@bad.wrl"_s})
        err.replace(name, resolve(name));
    QCOMPARE(QString::fromUtf8(r.err), err);
    // Only the output, the second argument, is validated and searched.
    verifyValidGltf({arguments.at(1)});
    const QByteArray output = readAllOf(resolve(arguments.at(1)));
    QVERIFY(output.contains(contains));
    // No images member: the texture that could not load is not in the output at all.
    QVERIFY(!output.contains(lacks));
}

void tst_Convert::convertsModels_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("starts");   // what the output starts with
    QTest::addColumn<QByteArray>("contains"); // and holds
    // The material's Kd 1 0 0 becomes the VRML diffuseColor.
    QTest::newRow("obj to VRML") << QStringList{u"@cube.obj"_s, u"@cube.wrl"_s} << QByteArray("#VRML V2.0 utf8")
                                 << QByteArray("diffuseColor 1 0 0");
    QTest::newRow("obj to meshes of VRML") << QStringList{u"--meshes"_s, u"@cube.obj"_s, u"@cube2.wrl"_s}
                                           << QByteArray("#VRML V2.0 utf8") << QByteArray("IndexedFaceSet");
    // The glTF material keeps the red as its base colour.
    QTest::newRow("obj to glb") << QStringList{u"@cube.obj"_s, u"@cube.glb"_s} << QByteArray("glTF")
                                << QByteArray("\"baseColorFactor\":[1,0,0,1]");
    QTest::newRow("obj to png") << QStringList{u"@cube.obj"_s, u"@cube.png"_s, u"--size"_s, u"64x48"_s}
                                << QByteArray("\x89PNG") << QByteArray("IDAT");
    QTest::newRow("stl to obj") << QStringList{u"@tri.stl"_s, u"@tri.obj"_s} << QByteArray("#") << QByteArray("\nf ");
    QTest::newRow("stl to VRML") << QStringList{u"@tri.stl"_s, u"@tri.wrl"_s} << QByteArray("#VRML V2.0 utf8")
                                 << QByteArray("coordIndex");
    // In a batch the output is models/cube.wrl, named after the input.
    QTest::newRow("batch") << QStringList{u"--to"_s, u"wrl"_s, u"--out-dir"_s, u"@models"_s, u"@cube.obj"_s}
                           << QByteArray("#VRML V2.0 utf8") << QByteArray("diffuseColor 1 0 0");
}

// A model becomes the VRML of its meshes, and through it any drawn output.
void tst_Convert::convertsModels()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, starts);
    QFETCH(QByteArray, contains);
    const Result r = run(arguments);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY2(r.err.isEmpty(), r.err.constData());
    // The batch's output unless there is no --to; then the last "@" argument, the output file.
    QString output = resolve(u"@models/cube.wrl"_s);
    if (!arguments.contains(u"--to"_s))
        for (const QString &arg : arguments)
            if (arg.startsWith(u'@'))
                output = resolve(arg); // the last file named
    const QByteArray bytes = readAllOf(output);
    QVERIFY2(bytes.startsWith(starts), bytes.left(40).constData());
    QVERIFY2(bytes.contains(contains), bytes.left(400).constData());
    if (output.endsWith(u".png"_s)) {
        // The cube fills the middle of the picture in its material's red.
        const QColor middle = QImage(output).pixelColor(32, 24);
        QVERIFY2(middle.red() > 100 && middle.green() < 40 && middle.blue() < 40, qPrintable(middle.name()));
    }
}

void tst_Convert::refusesBrokenModels_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("err"); // how standard error starts, after resolving "@name"
    // Each broken model is tried against a VRML, a picture and a meshes output.
    for (const char *output : {"x.wrl", "x.png", "x.glb"}) {
        const QString out = u"@"_s + QLatin1StringView(output);
        QTest::newRow(qPrintable(u"face past the vertices to "_s + out))
            << QStringList{u"@pastend.obj"_s, out} << 1 << u"plovera-convert: @pastend.obj: "_s;
        QTest::newRow(qPrintable(u"cut STL to "_s + out))
            << QStringList{u"@cut.stl"_s, out} << 1 << u"plovera-convert: @cut.stl: "_s;
        QTest::newRow(qPrintable(u"zip of no 3MF to "_s + out))
            << QStringList{u"@empty.3mf"_s, out} << 1 << u"plovera-convert: @empty.3mf: "_s;
        // 500 nodes of 100,000 triangles each make 50 million, past the limit the message gives.
        QTest::newRow(qPrintable(u"fifty million triangles to "_s + out))
            << QStringList{u"@many.gltf"_s, out} << 1
            << u"plovera-convert: @many.gltf: more than 2,000,000 triangles, the most a model may have\n"_s;
    }
    // Missing rather than broken: the message ends at file not found.
    QTest::newRow("missing model") << QStringList{u"@missing.obj"_s, u"@x.wrl"_s} << 1
                                   << u"plovera-convert: @missing.obj: file not found\n"_s;
    QTest::newRow("model to a scene file")
        << QStringList{u"@cube.obj"_s, u"@x.qln"_s} << 2
        << u"plovera-convert: @cube.obj: a model can only be written as VRML (.wrl), drawn (.png) or written as "
           "meshes\n"_s;
    QTest::newRow("model to standard output")
        << QStringList{u"@cube.obj"_s, u"-"_s} << 2 << u"plovera-convert: @cube.obj: a model can only be written"_s;
}

// A model that cannot be read is one line and no output at all.
void tst_Convert::refusesBrokenModels()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, err);
    // A stale output from another row is removed first, so its absence afterwards shows this run
    // made none.
    const QString output = resolve(arguments.last());
    QFile::remove(output);
    const Result r = run(arguments);
    QCOMPARE(r.exitCode, exitCode);
    err.replace(arguments.first(), resolve(arguments.first()));
    QVERIFY2(QString::fromUtf8(r.err).startsWith(err), r.err.constData());
    QCOMPARE(r.err.count('\n'), exitCode == 2 ? 2 : 1); // wrong usage says where the help is
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFile::exists(output));
    // Nothing beside it either: no image, no second file.
    const QStringList left = QDir(m_dir.path()).entryList({u"x.*"_s, u"x_*"_s, u"pastend_*"_s}, QDir::Files);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
}

void tst_Convert::thumbnailerAsAFileManagerRunsIt_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("scene file") << u"@startup.qln"_s << true;
    QTest::newRow("VRML") << u"@cubes.wrl"_s << true;
    QTest::newRow("1000 components") << u"@thousand.qln"_s << true;
    // large.wrl is larger than the thumbnail limit, so nothing is drawn.
    QTest::newRow("too large") << u"@large.wrl"_s << false;
}

// The thumbnailer entry as a file manager reads it, its command line run with %s %i %o.
void tst_Convert::thumbnailerAsAFileManagerRunsIt()
{
    QFETCH(QString, input);
    QFETCH(bool, drawn);
    // Built on the first row only: the files stay in m_dir for the rows after it.
    if (!QFile::exists(resolve(u"@thousand.qln"_s))) {
        Scene thousand;
        for (int i = 0; i < 1000; ++i) {
            GeometryRecord r = startupScene().front();
            r.Name = u"部品 %1"_s.arg(i + 1);
            // Kinds 0 to 3 in turn, each with its own default parameters.
            r.ShapeKind = std::int16_t(i % 4);
            r.ShapeParams = DefaultShapeParams(r.ShapeKind);
            // A wall of 32 by 32 places, one metre apart, facing the camera.
            r.Position.X = SettingValue(QString::number(i % 32));
            r.Position.Y = SettingValue(QString::number(i / 32));
            thousand.push_back(r);
        }
        QVERIFY(SaveSceneFile(resolve(u"@thousand.qln"_s), thousand, Unencodable::Refuse).ok());
        // 9 << 20 is 9,437,184 bytes of comment, past the 8 MiB the refusal names, followed by one
        // real shape.
        writeAllTo(resolve(u"@large.wrl"_s),
                   "#VRML V2.0 utf8\n#" + QByteArray(9 << 20, 'x') + "\nShape{geometry Box{}}\n");
    }
    // The entry file from the source tree's data folder, two levels above the test data.
    const QByteArray entry = readAllOf(QStringLiteral(PLOVERA_TEST_DATA "/../../data/plovera.thumbnailer"));
    const QList<QByteArray> lines = entry.trimmed().split('\n');
    // The group header, then only key=value lines.
    QCOMPARE(lines.value(0), QByteArray("[Thumbnailer Entry]"));
    QMap<QByteArray, QByteArray> keys;
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype equals = line.indexOf('=');
        QVERIFY2(equals > 0, line.constData());
        keys.insert(line.left(equals), line.mid(equals + 1));
    }
    // QMap keeps keys sorted, so this also proves there are exactly these three.
    QCOMPARE(keys.keys(), (QList<QByteArray>{"Exec", "MimeType", "TryExec"}));
    QCOMPARE(keys.value("TryExec"), QByteArray("plovera-convert"));
    // MimeType ends with ';', which gives the empty last item.
    QCOMPARE(keys.value("MimeType").split(';'), (QList<QByteArray>{"application/x-plovera-scene", "model/vrml", ""}));
    // The scene type is the one the package declares.
    QVERIFY(readAllOf(QStringLiteral(PLOVERA_TEST_DATA "/../../data/plovera-mime.xml"))
                .contains("type=\"application/x-plovera-scene\""));

    const QString output = m_dir.filePath(u"thumbnail.png"_s);
    QFile::remove(output);
    // The Exec line split on spaces; %s, %i and %o become the size 128, the input and the output.
    QStringList command = QString::fromUtf8(keys.value("Exec")).split(u' ');
    QCOMPARE(command.takeFirst(), u"plovera-convert"_s);
    for (QString &arg : command)
        arg.replace(u"%s"_s, u"128"_s).replace(u"%i"_s, resolve(input)).replace(u"%o"_s, output);
    QElapsedTimer clock;
    clock.start();
    const Result r = runProcess(command);
    // Time on the clock, since a file manager waits by the clock.
    QVERIFY2(clock.elapsed() < 60000, "a thumbnail must not keep a file manager waiting");
    if (!drawn) {
        // Too large: exit 1, one line, no picture.
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(QString::fromUtf8(r.err),
                 u"plovera-convert: %1: larger than 8 MiB: no thumbnail is drawn\n"_s.arg(resolve(input)));
        QVERIFY(!QFile::exists(output));
        return;
    }
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QImage picture(output);
    QCOMPARE(picture.size(), QSize(128, 128));
    // Something is drawn: a good part of the picture is not the background.
    int shown = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            shown += picture.pixel(x, y) != picture.pixel(0, 0) ? 1 : 0;
    QVERIFY2(shown > 128 * 128 / 20, qPrintable(QString::number(shown)));
}

namespace {

// What a pixel shows: the black background, one of the three shapes (by its strongest colour), or
// something between (an edge).
char pixelKind(QRgb c)
{
    // '.' when all three channels are under 24, a letter when one channel is more than twice both
    // others, '?' for mixed colours such as edges: (200, 40, 30) is 'r' since 200 > 80, while
    // (100, 80, 20) is '?'.
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    if (std::max({r, g, b}) < 24)
        return '.';
    if (r > 2 * std::max(g, b))
        return 'r';
    if (g > 2 * std::max(r, b))
        return 'g';
    if (b > 2 * std::max(r, g))
        return 'b';
    return '?';
}

} // namespace

// The page in a real browser (Debian's Chromium, headless, driven by web/check-page.cjs): it draws
// the scene where the converter's own picture of the same view has it, says nothing on the console
// and asks for nothing from anywhere.
void tst_Convert::webPageShowsTheScene()
{
    // A box at x -2, a sphere at 0 and a cone at x 2, each named by DEF, which the page lists.
    writeAllTo(m_dir.filePath(u"rgb.wrl"_s),
               "#VRML V2.0 utf8\n"
               "DEF red Transform { translation -2 0 0 children Shape { appearance Appearance {"
               " material Material { diffuseColor 1 0 0 } } geometry Box {} } }\n"
               "DEF green Shape { appearance Appearance { material Material { diffuseColor 0 1 0 } }"
               " geometry Sphere {} }\n"
               "DEF blue Transform { translation 2 0 0 children Shape { appearance Appearance {"
               " material Material { diffuseColor 0 0 1 } } geometry Cone {} } }\n");
    // Both the page and the converter's own picture of the same scene at 640 by 480.
    const Result page = runProcess({u"@rgb.wrl"_s, u"@rgb.html"_s});
    QVERIFY2(page.exitCode == 0, page.err.constData());
    const Result picture = runProcess({u"@rgb.wrl"_s, u"@rgb.png"_s, u"--size"_s, u"640x480"_s});
    QVERIFY2(picture.exitCode == 0, picture.err.constData());
    const QByteArray html = readAllOf(resolve(u"@rgb.html"_s));
    QVERIFY(html.contains("<li>red</li>\n<li>green</li>\n<li>blue</li>"));

    QProcess browser;
    browser.setProcessChannelMode(QProcess::MergedChannels);
    // The check script's arguments: the page, where to save the screenshot, and the view's width
    // and height.
    browser.start(QStringLiteral(PLOVERA_NODE), {QStringLiteral(PLOVERA_CHECK_PAGE), resolve(u"@rgb.html"_s),
                                                 resolve(u"@shot.png"_s), u"640"_s, u"480"_s});
    QVERIFY(browser.waitForFinished(300000));
    const QString said = QString::fromUtf8(browser.readAll());
    QVERIFY2(browser.exitStatus() == QProcess::NormalExit && browser.exitCode() == 0, qPrintable(said));
    // The script's first line gives the viewport it used.
    QVERIFY2(said.startsWith(u"view 0 0 640 480\n"_s), qPrintable(said));

    const QImage shot(resolve(u"@shot.png"_s));
    const QImage drawn(resolve(u"@rgb.png"_s));
    QCOMPARE(drawn.size(), QSize(640, 480));
    // The screenshot may be wider than 640, so only the first 640 columns are compared.
    QVERIFY(shot.width() >= 640 && shot.height() == 480);
    // The middles of the box, the ball and the cone, and the background around them.
    for (const auto &[x, y, kind] : {std::tuple{154, 240, 'r'}, std::tuple{320, 240, 'g'}, std::tuple{468, 280, 'b'},
                                     std::tuple{20, 20, '.'}, std::tuple{320, 60, '.'}, std::tuple{620, 460, '.'}}) {
        QCOMPARE(pixelKind(drawn.pixel(x, y)), kind);
        QCOMPARE(pixelKind(shot.pixel(x, y)), kind);
    }
    // Everywhere else the two agree but for the odd pixel on an edge.
    int points = 0;
    int differ = 0;
    // A grid every 8 pixels from 4: 80 by 60 gives 4800 points, of which at most 48, one in a
    // hundred, may differ.
    for (int y = 4; y < 480; y += 8)
        for (int x = 4; x < 640; x += 8) {
            ++points;
            differ += pixelKind(drawn.pixel(x, y)) != pixelKind(shot.pixel(x, y)) ? 1 : 0;
        }
    QVERIFY2(differ * 100 <= points, qPrintable(u"%1 of %2 points differ"_s.arg(differ).arg(points)));
}

// The start-up scene's page: small but for the viewer, its components listed by name, the names
// as text (markup in a name stays text).
void tst_Convert::webPageOfTheStartUpScene()
{
    const Result r = run({u"@startup.qln"_s, u"@start.html"_s});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QByteArray html = readAllOf(resolve(u"@start.html"_s));
    // The page may exceed the viewer script's size by less than 1 MiB; the script itself must be
    // over 100,000 bytes.
    const qint64 viewer = QFileInfo(QStringLiteral(PLOVERA_VIEWER_SCRIPT)).size();
    QVERIFY(viewer > 100000);
    QVERIFY2(html.size() - viewer < 1024 * 1024, qPrintable(QString::number(html.size() - viewer)));
    QVERIFY(html.startsWith("<!DOCTYPE html>\n"));
    QVERIFY(html.contains("<title>startup</title>"));
    QVERIFY(html.contains("<li>部品 1</li>"));
    QCOMPARE(html.count("</script>"), 2); // the scene's and the viewer's, nothing ends early

    // A component name of markup and an entity, which must come out as text.
    writeAllTo(m_dir.filePath(u"markup.json"_s), readFixture(u"startup.json"_s).replace("部品 1", "<b>&amp;</b>"));
    QCOMPARE(run({u"@markup.json"_s, u"@markup.html"_s}).exitCode, 0);
    // Each <, > and & is escaped once: "<b>&amp;</b>" becomes "&lt;b&gt;&amp;amp;&lt;/b&gt;".
    QVERIFY(readAllOf(resolve(u"@markup.html"_s)).contains("<li>&lt;b&gt;&amp;amp;&lt;/b&gt;</li>"));
}

void tst_Convert::opensNoAddressItDidNotCheck_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("picture") << u"addresses.png"_s;
    QTest::newRow("meshes") << u"addresses.glb"_s;
}

void tst_Convert::opensNoAddressItDidNotCheck()
{
    QFETCH(QString, output);
    // strace logs every file the converter opens, which is what this test checks; without it the
    // test fails rather than skips.
    const QString strace = QStandardPaths::findExecutable(u"strace"_s);
    QVERIFY2(!strace.isEmpty(), "strace is not installed (tools/setup.sh installs it)");
    // Beside the file: a named pipe, a link to it, a link to /dev/zero; "missing" is not there. The
    // current folder holds plain files of the same names, which only a reader that looks there
    // (as Coin does by itself) would open.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir().mkpath(dir.filePath(u"scene"_s));
    QDir().mkpath(dir.filePath(u"current"_s));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(u"scene/pipe"_s)).constData(), 0600), 0);
    QVERIFY(QFile::link(dir.filePath(u"scene/pipe"_s), dir.filePath(u"scene/link"_s)));
    QVERIFY(QFile::link(u"/dev/zero"_s, dir.filePath(u"scene/zero"_s)));
    for (const QString &name : {u"pipe"_s, u"link"_s, u"zero"_s, u"missing"_s})
        writeAllTo(dir.filePath(u"current/"_s + name), "#VRML V2.0 utf8\n");
    // Relative names, an absolute device path and the pipe's absolute path.
    const QList<QByteArray> addresses{"pipe",    "link",      "zero",
                                      "missing", "/dev/zero", QFile::encodeName(dir.filePath(u"scene/pipe"_s))};
    QByteArray text = "#VRML V2.0 utf8\n";
    // Every address is used by each node kind that takes a URL: Inline, both textures, all six
    // Background images, Anchor, Script, AudioClip, Extension, an EXTERNPROTO and a PROTO field
    // default; the index keeps the prototype names apart.
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const QByteArray url = "\"" + addresses[i] + "\"";
        const QByteArray n = QByteArray::number(i);
        text += "Inline{url " + url + "}\n";
        text += "Shape{appearance Appearance{texture ImageTexture{url " + url + "}} geometry Box{}}\n";
        text += "Shape{appearance Appearance{texture MovieTexture{url " + url + "}} geometry Box{}}\n";
        text += "Background{skyColor 0 0 1 backUrl " + url + " bottomUrl " + url + " frontUrl " + url + " leftUrl " +
                url + " rightUrl " + url + " topUrl " + url + "}\n";
        text += "Anchor{url " + url + " children Shape{geometry Box{}}}\n";
        text += "Script{url " + url + "} Sound{source AudioClip{url " + url + "}} Extension{url " + url + "}\n";
        text += "EXTERNPROTO E" + n + " [] " + url + " E" + n + "{}\n";
        text += "PROTO Sky" + n + " [field MFString u " + url + "] {Background{topUrl IS u}} Sky" + n + "{}\n";
    }
    const QString input = dir.filePath(u"scene/addresses.wrl"_s);
    writeAllTo(input, text);
    QProcess p;
    // Run from the current folder, where relative names would resolve if a reader used the working
    // directory.
    p.setWorkingDirectory(dir.filePath(u"current"_s));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s); // the leak check cannot run under a tracer
    p.setProcessEnvironment(env);
    // -f follows child processes and threads, -qq drops strace's own messages, and only the open
    // family of calls is logged, to a file.
    p.start(strace, {u"-f"_s, u"-qq"_s, u"-e"_s, u"trace=open,openat,openat2,creat"_s, u"-o"_s, dir.filePath(u"log"_s),
                     QStringLiteral(PLOVERA_CONVERT), input, dir.filePath(output)});
    // A generous guard: a reader that opens the pipe waits for a writer that never comes.
    if (!p.waitForFinished(120'000)) {
        // A hung converter is killed and reaped before the failure is reported.
        p.kill();
        p.waitForFinished();
        QFAIL("the converter hangs");
    }
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(p.exitCode() == 0, qPrintable(err));
    // Each kind of address must be reported as not loaded, not read or not played.
    for (const QString &said :
         {u"texture not loaded: "_s, u"a named pipe, not read (inlined by addresses.wrl)"_s, u"EXTERNPROTO \"E0\""_s,
          u"Background image not loaded: "_s, u"movies are not played"_s}) {
        QVERIFY2(err.contains(said), qPrintable(err));
    }
    // Captures the quoted path of each open, openat or openat2 line; the optional first argument
    // is openat's folder descriptor.
    static const QRegularExpression opened(u"open(?:at2?)?\\((?:[^,]*, )?\"([^\"]*)\""_s);
    const QString log = QString::fromLocal8Bit(readAllOf(dir.filePath(u"log"_s)));
    // The scene itself was opened, which shows the log holds the converter's calls.
    QVERIFY(log.contains(u"addresses.wrl"_s));
    for (auto it = opened.globalMatch(log); it.hasNext();) {
        const QString path = it.next().captured(1);
        // Checked by file name, so the current folder's plain files of those names fail the test
        // too.
        const QString name = QFileInfo(path).fileName();
        static const QStringList hostile{u"pipe"_s, u"link"_s, u"zero"_s, u"missing"_s};
        QVERIFY2(path != u"/dev/zero"_s && !hostile.contains(name), qPrintable(u"opened %1"_s.arg(path)));
    }
}

void tst_Convert::boundsWhatAFileExpandsTo_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("warning"); // standard error holds this
    // What a probe with small hostile files found, at full size: counted before anything is built.
    QByteArray spine, crossSection;
    // 100,000 cross-section points and 100,000 spine points.
    for (int i = 0; i < 100'000; ++i) {
        crossSection += QByteArray::number(i % 7) + " " + QByteArray::number(i % 5) + ",";
        spine += "0 " + QByteArray::number(i) + " 0,";
    }
    writeAllTo(m_dir.filePath(u"extrusion.wrl"_s), "#VRML V2.0 utf8\nShape{geometry Extrusion{crossSection [" +
                                                       crossSection + "] spine [" + spine + "]}}\n");
    // A million two-letter strings in one Text node.
    writeAllTo(m_dir.filePath(u"text.wrl"_s),
               "#VRML V2.0 utf8\nShape{geometry Text{string [" + QByteArray("\"ab\" ").repeated(1'000'000) + "]}}\n");
    // 19 lines that double a group, and 18 levels of prototypes that do the same.
    QByteArray same = "#VRML V2.0 utf8\nDEF L0 Shape{geometry Box{}}\n";
    QByteArray protos = "#VRML V2.0 utf8\nPROTO P0 [] {Shape{geometry Box{}}}\n";
    QByteArray apart = "#VRML V2.0 utf8\nPROTO A0 [] {Shape{geometry Box{}}}\n";
    // L_i groups two uses of L_(i-1), so L19 stands for 2^19 boxes; P_i instantiates P_(i-1)
    // twice; A_i does the same but moves the second copy up by 1 << (i / 2), 4 for i = 5, so the
    // copies do not coincide.
    for (int i = 1; i <= 19; ++i) {
        const QByteArray n = QByteArray::number(i), below = QByteArray::number(i - 1);
        same += "DEF L" + n + " Group{children [USE L" + below + " USE L" + below + "]}\n";
        protos += "PROTO P" + n + " [] {Group{children [P" + below + "{} P" + below + "{}]}}\n";
        apart += "PROTO A" + n + " [] {Group{children [A" + below + "{} Transform{translation 0 " +
                 QByteArray::number(1 << (i / 2)) + " 0 children A" + below + "{}}]}}\n";
    }
    writeAllTo(m_dir.filePath(u"same.wrl"_s), same);
    // Only P18 is instantiated in protos.wrl, and A19 with a sphere in apart.wrl.
    writeAllTo(m_dir.filePath(u"protos.wrl"_s), protos + "P18{}\n");
    writeAllTo(m_dir.filePath(u"apart.wrl"_s), apart + "A19{}\nShape{geometry Sphere{}}\n");
    // Two components inlining a file that draws 2^20 boxes side by side.
    QByteArray doubled = "DEF D0 Shape{geometry Box{}}";
    // D_i groups D_(i-1) with a copy moved 3 along x on odd i and along y on even i, so D20 holds
    // 2^20 = 1,048,576 boxes.
    for (int i = 1; i <= 20; ++i)
        doubled = "DEF D" + QByteArray::number(i) + " Group{children [" + doubled + " Transform{translation " +
                  (i % 2 ? "3 0 0" : "0 3 0") + " children USE D" + QByteArray::number(i - 1) + "}]}";
    writeAllTo(m_dir.filePath(u"doubled.wrl"_s), "#VRML V2.0 utf8\n" + doubled + "\n");
    writeAllTo(m_dir.filePath(u"two.wrl"_s),
               "#VRML V2.0 utf8\nInline{url \"doubled.wrl\"}\nTransform{translation 0 0 9 children Inline{url "
               "\"doubled.wrl\"}}\n");
    // Adds one row of input, output and the warning standard error must contain.
    const auto row = [](const char *name, const QString &input, const QString &output, const QString &warning) {
        QTest::newRow(name) << input << output << warning;
    };
    const QString extrusionWarning =
        u"@extrusion.wrl:2: an Extrusion of 20000200000 triangles, past the 2000000 that "
        "Extrusion and Text nodes may make together; left out"_s;
    row("a long Extrusion drawn", u"@extrusion.wrl"_s, u"@extrusion.png"_s, extrusionWarning);
    row("a long Extrusion as meshes", u"@extrusion.wrl"_s, u"@extrusion.glb"_s, extrusionWarning);
    row("a million strings", u"@text.wrl"_s, u"@text.png"_s, u"@text.wrl:2: a Text of 200000000 triangles"_s);
    row("a group doubled 19 times", u"@same.wrl"_s, u"@same.png"_s,
        u"@same.wrl:3: the same node again in the same group, drawn once"_s);
    row("prototypes doubled 18 times", u"@protos.wrl"_s, u"@protos.png"_s,
        u"@protos.wrl:3: the same node again in the same group, drawn once"_s);
    row("prototypes doubled side by side", u"@apart.wrl"_s, u"@apart.png"_s,
        u"prototype instances would take more than 256 MiB, left out"_s);
    row("two components inlining 2^20 boxes", u"@two.wrl"_s, u"@two.glb"_s,
        u"@doubled.wrl: the scene would draw 1048576 shapes of 12582912 triangles, more than the 250000 shapes"_s);
}

void tst_Convert::boundsWhatAFileExpandsTo()
{
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, warning);
    // Processor time of the children this process has waited for, which after runProcess includes
    // the converter; the difference around the run is its share.
    const auto cpuSeconds = [] {
        rusage usage{};
        ::getrusage(RUSAGE_CHILDREN, &usage);
        // User plus system time, seconds and microseconds.
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double before = cpuSeconds();
    const Result r = runProcess({input, output});
    const double took = cpuSeconds() - before;
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QString err = QString::fromUtf8(r.err);
    // The warning with its "@name" paths resolved, doubled.wrl included since its name appears
    // only in the message.
    QVERIFY2(
        err.contains(warning.replace(input, resolve(input)).replace(u"@doubled.wrl"_s, resolve(u"@doubled.wrl"_s))),
        qPrintable(err.left(2000)));
    // Something is still written despite what was left out.
    QVERIFY(QFileInfo(resolve(output)).size() > 0);
    // Generous guards, well past what the sanitizers add: the speed is a benchmark's business. The
    // processor time the converter took, not the time on the clock, which a loaded machine stretches.
    QVERIFY2(took < 120, qPrintable(u"%1 s of processor time"_s.arg(took)));
    rusage usage{};
    QCOMPARE(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    // ru_maxrss is in kilobytes on Linux and is the largest of the waited children so far: 3 GiB
    // at the most.
    QVERIFY2(usage.ru_maxrss < 3 * 1024 * 1024, qPrintable(u"%1 MiB at the most"_s.arg(usage.ru_maxrss / 1024)));
}

QTEST_GUILESS_MAIN(tst_Convert)
#include "tst_convert.moc"
