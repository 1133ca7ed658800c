/*
 * Tests the VRML writer's output, both as a whole file and record by record. The startup scene is
 * compared to a fixture, and a data table checks how single records are written. Other tests check
 * that skipped records leave no trace, that a line map ties each output line to its record, field
 * group and shape-parameter line, and that a failed write reports the system error. Expected text
 * is built with the vrml helper and follows the fixed header. Records are copies of the first
 * startup record with a few fields changed.
 */
#include "files/vrmlwriter.h"
#include "testutil.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

// Lets GeometryRecord serve as a QTest data column and a QFETCH target.
Q_DECLARE_METATYPE(GeometryRecord)

namespace {

// Expected VRML written one line per entry; each leading '|' stands for one tab. CR LF is added.
QString vrml(std::initializer_list<QString> lines)
{
    QString text;
    for (QString line : lines) {
        // Only leading pipes count. "||Shape{" becomes two tabs plus "Shape{\r\n", and a '|' later
        // in the line is kept as text.
        qsizetype tabs = 0;
        while (tabs < line.size() && line.at(tabs) == u'|')
            ++tabs;
        text += QString(tabs, u'\t') + line.mid(tabs) + u"\r\n"_s;
    }
    return text;
}

// Written before any record. It is the whole output when every record is skipped.
const QString kHeader = u"#VRML V2.0 utf8\r\n"_s;

// Sphere with Color1 turned off. As the "no appearance" row shows, this base writes no Appearance
// block unless a row adds a colour, transparency or texture address.
GeometryRecord sphere()
{
    GeometryRecord r = startupScene().front();
    r.Name = u"s"_s;
    r.ShapeKind = ShapeKind::Sphere;
    r.ShapeParams = u"radius 1"_s;
    r.Color1.Enabled = kFalse;
    return r;
}

} // namespace

class tst_VrmlWriter : public QObject
{
    Q_OBJECT
private slots:
    void startupSceneIsTheEighteenLines();
    void records_data();
    void records();
    void skippedRecordsWriteNothing();
    void linesTellWhereTheyComeFrom();
    void writeFailureSaysWhy();
};

void tst_VrmlWriter::startupSceneIsTheEighteenLines()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"out.wrl"_s);
    // If any of the old bytes stayed after the new text, readAllOf would not match the fixture.
    writeAllTo(file, QByteArray(5000, 'x')); // replaced, not overwritten in place
    QVERIFY(WriteVrml(file, startupScene()).ok());
    QCOMPARE(readAllOf(file), readFixture(u"startup.wrl"_s));
}

void tst_VrmlWriter::records_data()
{
    // Wrapped by hand, so that the expected lines read as a block.
    // clang-format off
    QTest::addColumn<GeometryRecord>("record");
    // Holds the expected text after the header, which records() adds.
    QTest::addColumn<QString>("expected");

    GeometryRecord cone = startupScene().front();
    // Rotation takes four text slots. Scale takes int16 values, which are written as plain
    // decimals ("scale 2 2 2").
    cone.Rotation = {SettingValue(u"0"_s), SettingValue(u"1"_s), SettingValue(u"0"_s), SettingValue(u"1.57"_s), kTrue};
    cone.Scale = {SettingValue(std::int16_t(2)), SettingValue(std::int16_t(2)), SettingValue(std::int16_t(2)), kTrue};
    QTest::newRow("rotation and scale")
        << cone
        << vrml({u"# 部品 1"_s, u"Transform{"_s, u"|translation 0 0 0"_s, u"|rotation 0 1 0 1.57"_s, u"|scale 2 2 2"_s,
                 u"|children["_s, u"||Shape{"_s, u"|||appearance Appearance{"_s, u"||||material Material{"_s,
                 u"|||||diffuseColor 1 1 1"_s, u"||||}"_s, u"|||}"_s, u"|||geometry Cone{"_s, u"||||bottomRadius 0.5"_s,
                 u"||||height 0.5"_s, u"|||}"_s, u"||}"_s, u"|]"_s, u"}"_s});

    GeometryRecord house = startupScene().front();
    house.Name = u"house"_s;
    house.ShapeKind = ShapeKind::External;
    // The single backslash is written doubled inside the url string.
    house.ShapeParams = u"models\\house.wrl"_s;
    // Position is turned off, yet the expected text still has "translation 1 0 2". The translation
    // line is written either way.
    house.Position = {SettingValue(u"1"_s), SettingValue(u"0"_s), SettingValue(u"2"_s), kFalse};
    // Turning on colour, transparency and texture has no effect on an Inline node.
    house.Color2.Enabled = house.Transparency.Enabled = house.Texture.Enabled = kTrue;
    house.Texture.Url = u"wood.jpg"_s;
    QTest::newRow("inline, backslash escaped, appearance ignored")
        << house
        << vrml({u"# house"_s, u"Transform{"_s, u"|translation 1 0 2"_s, u"|children["_s, u"||Inline{"_s,
                 u"|||url \"models\\\\house.wrl\""_s, u"||}"_s, u"|]"_s, u"}"_s});

    GeometryRecord injected = house;
    // Each quote is written as \" so the text stays inside one url string.
    injected.ShapeParams = u"a\" } Script { url \"x"_s;
    QTest::newRow("quote in an address cannot end the string")
        << injected
        << vrml({u"# house"_s, u"Transform{"_s, u"|translation 1 0 2"_s, u"|children["_s, u"||Inline{"_s,
                 u"|||url \"a\\\" } Script { url \\\"x\""_s, u"||}"_s, u"|]"_s, u"}"_s});

    QTest::newRow("no appearance")
        << sphere()
        << vrml({u"# s"_s, u"Transform{"_s, u"|translation 0 0 0"_s, u"|children["_s, u"||Shape{"_s,
                 u"|||geometry Sphere{"_s, u"||||radius 1"_s, u"|||}"_s, u"||}"_s, u"|]"_s, u"}"_s});

    GeometryRecord addressOnly = sphere();
    addressOnly.Texture.Url = u"wood.jpg"_s;
    // A url with the texture not turned on opens an empty Appearance and Material but no
    // ImageTexture.
    QTest::newRow("address alone opens an empty material")
        << addressOnly
        << vrml({u"# s"_s, u"Transform{"_s, u"|translation 0 0 0"_s, u"|children["_s, u"||Shape{"_s,
                 u"|||appearance Appearance{"_s, u"||||material Material{"_s, u"||||}"_s, u"|||}"_s,
                 u"|||geometry Sphere{"_s, u"||||radius 1"_s, u"|||}"_s, u"||}"_s, u"|]"_s, u"}"_s});

    GeometryRecord noAddress = sphere();
    noAddress.Texture.Enabled = kTrue;
    QTest::newRow("enabled texture without address gives no appearance")
        << noAddress
        << vrml({u"# s"_s, u"Transform{"_s, u"|translation 0 0 0"_s, u"|children["_s, u"||Shape{"_s,
                 u"|||geometry Sphere{"_s, u"||||radius 1"_s, u"|||}"_s, u"||}"_s, u"|]"_s, u"}"_s});

    GeometryRecord box = sphere();
    box.ShapeKind = ShapeKind::Box;
    box.ShapeParams = u"size 1 1 1"_s;
    box.Color1.Enabled = kTrue;
    // Repeat values 2 and 1 give repeatS TRUE and repeatT FALSE.
    box.Texture = {kTrue, u"C:\\tex\\wood.jpg"_s, 2, 1};
    QTest::newRow("texture with both repeats")
        << box
        << vrml({u"# s"_s, u"Transform{"_s, u"|translation 0 0 0"_s, u"|children["_s, u"||Shape{"_s,
                 u"|||appearance Appearance{"_s, u"||||material Material{"_s, u"|||||diffuseColor 1 1 1"_s,
                 u"||||}"_s, u"||||texture ImageTexture{"_s, u"|||||url \"C:\\\\tex\\\\wood.jpg\""_s,
                 u"|||||repeatS TRUE"_s, u"|||||repeatT FALSE"_s, u"||||}"_s, u"|||}"_s, u"|||geometry Box{"_s,
                 u"||||size 1 1 1"_s, u"|||}"_s, u"||}"_s, u"|]"_s, u"}"_s});

    // An enabled value of -1 still writes ImageTexture.
    box.Texture = {-1, u"wood.jpg"_s, 0, -1};
    QTest::newRow("repeat choices 0 and -1 write nothing")
        << box
        << vrml({u"# s"_s, u"Transform{"_s, u"|translation 0 0 0"_s, u"|children["_s, u"||Shape{"_s,
                 u"|||appearance Appearance{"_s, u"||||material Material{"_s, u"|||||diffuseColor 1 1 1"_s,
                 u"||||}"_s, u"||||texture ImageTexture{"_s, u"|||||url \"wood.jpg\""_s, u"||||}"_s, u"|||}"_s,
                 u"|||geometry Box{"_s, u"||||size 1 1 1"_s, u"|||}"_s, u"||}"_s, u"|]"_s, u"}"_s});

    GeometryRecord material = sphere();
    material.ShapeKind = ShapeKind::Cylinder;
    material.ShapeParams = u"radius 1\r\n"_s;
    // Slot texts are written unchanged. The empty middle slot leaves two spaces ("1,5  abc").
    material.Color1 = {SettingValue(u"1,5"_s), SettingValue(), SettingValue(u"abc"_s), kTrue};
    // Turned-on colours with default slots give 1 1 1. Lines appear in the order diffuse,
    // emissive, specular, transparency.
    material.Color2.Enabled = material.Color3.Enabled = kTrue;
    material.Transparency = {SettingValue(u"0.5"_s), kTrue};
    // The trailing CR LF in params leaves an empty indented line before the closing brace.
    QTest::newRow("material order, texts as typed, params ending in CR LF")
        << material
        << vrml({u"# s"_s, u"Transform{"_s, u"|translation 0 0 0"_s, u"|children["_s, u"||Shape{"_s,
                 u"|||appearance Appearance{"_s, u"||||material Material{"_s, u"|||||diffuseColor 1,5  abc"_s,
                 u"|||||emissiveColor 1 1 1"_s, u"|||||specularColor 1 1 1"_s, u"|||||transparency 0.5"_s,
                 u"||||}"_s, u"|||}"_s, u"|||geometry Cylinder{"_s, u"||||radius 1"_s, u"||||"_s, u"|||}"_s,
                 u"||}"_s, u"|]"_s, u"}"_s});

    GeometryRecord wide = sphere();
    // Each text is written as typed. The long decimal is not rounded, and non-Latin-1 characters
    // pass through as UTF-8.
    wide.Color3 = {SettingValue(u"1×2"_s), SettingValue(u"0.403921568627450980392"_s), SettingValue(u"１．５😀"_s), kTrue};
    // The int16 limits are written in full. The empty third slot leaves a trailing space.
    wide.Scale = {SettingValue(std::int16_t(-32768)), SettingValue(std::int16_t(32767)), SettingValue(), kTrue};
    QTest::newRow("Latin-1, long and wide slot texts; integers at their ends")
        << wide
        << vrml({u"# s"_s, u"Transform{"_s, u"|translation 0 0 0"_s, u"|scale -32768 32767 "_s, u"|children["_s,
                 u"||Shape{"_s, u"|||appearance Appearance{"_s, u"||||material Material{"_s,
                 u"|||||specularColor 1×2 0.403921568627450980392 １．５😀"_s, u"||||}"_s, u"|||}"_s,
                 u"|||geometry Sphere{"_s, u"||||radius 1"_s, u"|||}"_s, u"||}"_s, u"|]"_s, u"}"_s});

    GeometryRecord oddText = sphere();
    // CR LF, lone CR and lone LF each become one space, giving "# a b c d".
    oddText.Name = u"a\r\nb\rc\nd"_s;
    oddText.ShapeParams = u"radius 1\nx"_s;
    QTest::newRow("line breaks in a name become spaces; a lone LF in params is kept")
        << oddText
        << vrml({u"# a b c d"_s, u"Transform{"_s, u"|translation 0 0 0"_s, u"|children["_s, u"||Shape{"_s,
                 u"|||geometry Sphere{"_s, u"||||radius 1\nx"_s, u"|||}"_s, u"||}"_s, u"|]"_s, u"}"_s});

    GeometryRecord unnamed = sphere();
    unnamed.Name.clear();
    // An empty name leaves "# ". Empty params leave one indented empty line.
    unnamed.ShapeParams.clear();
    QTest::newRow("empty name and params")
        << unnamed
        << vrml({u"# "_s, u"Transform{"_s, u"|translation 0 0 0"_s, u"|children["_s, u"||Shape{"_s,
                 u"|||geometry Sphere{"_s, u"||||"_s, u"|||}"_s, u"||}"_s, u"|]"_s, u"}"_s});
    // clang-format on
}

void tst_VrmlWriter::records()
{
    QFETCH(GeometryRecord, record);
    QFETCH(QString, expected);
    // VrmlText returns UTF-8 bytes. They are decoded so the test can compare QStrings.
    QCOMPARE(QString::fromUtf8(VrmlText(Scene{record})), kHeader + expected);
}

void tst_VrmlWriter::skippedRecordsWriteNothing()
{
    GeometryRecord deleted = sphere();
    // A record of Undefined kind is skipped.
    deleted.ShapeKind = ShapeKind::Undefined;
    GeometryRecord noAddress = sphere();
    noAddress.ShapeKind = ShapeKind::External;
    // An External record with no address is skipped too.
    noAddress.ShapeParams.clear();
    QCOMPARE(VrmlText(Scene{deleted, noAddress}), kHeader.toUtf8());
    // Skipped records on either side of a sphere do not change the text written for it.
    QCOMPARE(VrmlText(Scene{deleted, sphere(), noAddress}), VrmlText(Scene{sphere()}));
}

void tst_VrmlWriter::linesTellWhereTheyComeFrom()
{
    GeometryRecord deleted = sphere();
    deleted.ShapeKind = ShapeKind::Undefined;
    GeometryRecord textured = sphere();
    // The LF splits the translation line in two ("translation 0 2" and "3 0"). Both halves map to
    // the position group.
    textured.Position.Y = SettingValue(u"2\n3"_s); // a line feed in a value starts a line for a reader
    textured.Texture = {kTrue, u"t.png"_s, 0, 0};
    textured.ShapeParams = u"radius 1\r\nsolid FALSE"_s;
    GeometryRecord external = sphere();
    external.ShapeKind = ShapeKind::External;
    external.ShapeParams = u"a.wrl"_s;
    const Scene scene{deleted, textured, external};
    VrmlLineMap lines;
    const QByteArray text = VrmlText(scene, &lines);
    // Asking for a line map must not change the text.
    QCOMPARE(text, VrmlText(scene));

    // Written in pieces, as a file is, the lines are counted as they go.
    struct Collect : FileSink
    {
        QByteArray bytes;
        // Always reports success and appends each piece in order, so the test sees exactly what
        // the writer emits.
        bool write(const char *data, qsizetype size) override
        {
            bytes.append(data, size);
            return true;
        }
    } sink;
    VrmlLineMap streamed;
    // Feeding records one at a time must give the same bytes and the same line map as VrmlText.
    VrmlWriter writer(16, &sink, &streamed);
    for (const GeometryRecord &r : scene)
        writer.append(r);
    QVERIFY(writer.finish());
    QCOMPARE(sink.bytes, text);
    struct Expected
    {
        int line;
        const char *starts; // the line's text, tabs left out
        // Zero-based index of the record in the scene. The skipped record at index 0 writes
        // nothing, so lines come from records 1 and 2. -1 means the header.
        int component;
        const char *group;
        // Zero-based line within ShapeParams after splitting on CR LF. It is -1 for lines not
        // taken from params, including the single-line url of record 2.
        int paramLine;
    };
    const Expected expected[] = {
        {1, "#VRML", -1, nullptr, -1},
        {2, "# s", 1, nullptr, -1},
        {4, "translation 0 2", 1, "position", -1},
        {5, "3 0", 1, "position", -1},
        {6, "children[", 1, nullptr, -1},
        {11, "texture ImageTexture{", 1, "texture", -1},
        {12, "url \"t.png\"", 1, "texture", -1},
        {14, "}", 1, nullptr, -1},
        {16, "radius 1", 1, "shapeParams", 0},
        {17, "solid FALSE", 1, "shapeParams", 1},
        {18, "}", 1, nullptr, -1},
        {24, "translation 0 0 0", 2, "position", -1},
        {27, "url \"a.wrl\"", 2, "shapeParams", -1},
        {28, "}", 2, nullptr, -1},
    };
    // Splitting on LF leaves each CR at a line end. trimmed() then drops it along with the tabs.
    // Every LF counts, including the one inside the position value.
    const QList<QByteArray> textLines = text.split('\n');
    for (const Expected &e : expected) {
        QVERIFY2(textLines.at(e.line - 1).trimmed().startsWith(e.starts), e.starts);
        for (const VrmlLineMap *map : {&lines, &streamed}) {
            const VrmlLineSource source = map->at(e.line);
            QCOMPARE(source.component, e.component);
            // Both pointers are wrapped in QByteArray so two null groups compare equal.
            QCOMPARE(QByteArray(source.group), QByteArray(e.group));
            QCOMPARE(source.paramLine, e.paramLine);
        }
    }
}

void tst_VrmlWriter::writeFailureSaysWhy()
{
    QTemporaryDir dir;
    // A plain file named "file" makes "file/out.wrl" a path through something that is not a
    // folder.
    writeAllTo(dir.filePath(u"file"_s), "x");
    const FileWriteResult result = WriteVrml(dir.filePath(u"file/out.wrl"_s), startupScene());
    QCOMPARE(result.systemError, ENOTDIR);
    // The detail turns the errno value into a readable reason.
    QCOMPARE(result.detail, u"a part of the path is not a folder"_s);
}

// Runs the tests without a GUI application. The moc include below is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_VrmlWriter)
#include "tst_vrmlwriter.moc"
