/*
 * Tests reading and writing a scene as JSON. The start-up scene must write exactly the fixture
 * text and read back equal. A scene of .qln bytes, read, written as JSON and read again, must
 * re-encode to the same bytes, and texts must be escaped only where JSON requires it. Each bad
 * document must be refused with a detail that starts with the expected message, and the target
 * scene must stay unchanged. Bad documents are built by editing one piece of the fixture through
 * startupJsonWith.
 */
#include "files/jsonscene.h"
#include "files/scenefile.h"
#include "testutil.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The start-up scene's JSON with one piece of text replaced.
QByteArray startupJsonWith(const char *from, const char *to)
{
    QByteArray json = readFixture(u"startup.json"_s);
    // Guards that the fixture still holds the text, so a fixture edit cannot quietly yield an
    // unchanged, valid document; QByteArray::replace then changes every occurrence, not only the
    // first.
    Q_ASSERT(json.contains(from));
    return json.replace(from, to);
}

} // namespace

class tst_JsonScene : public QObject
{
    Q_OBJECT
private slots:
    void writesTheDocumentedLayout();
    void sceneFileSurvivesJsonByteForByte();
    void textsAreUtf8AndEscapedOnlyWhereJsonNeedsIt();
    void rejectsBadDocuments_data();
    void rejectsBadDocuments();
};

void tst_JsonScene::writesTheDocumentedLayout()
{
    // Both directions are checked: writing must match the fixture byte for byte, and reading the
    // fixture must give the same scene.
    QCOMPARE(jsonSceneText(startupScene()), readFixture(u"startup.json"_s));
    Scene read;
    QVERIFY(readJsonScene(readFixture(u"startup.json"_s), read).ok());
    QVERIFY(read == startupScene());
}

void tst_JsonScene::sceneFileSurvivesJsonByteForByte()
{
    // The first record carries edge values: an empty slot, a text "0" and an integer 0 side by
    // side, an empty-text angle, the int16 minimum as kind, and a name with characters outside the
    // common ranges and with JSON's special characters.
    GeometryRecord odd = startupScene().front();
    odd.Name = u"纊 ｱ \\ \"q\""_s; // an IBM extension kanji, half-width katakana, a backslash, quotes
    odd.Reserved = u"r"_s;
    odd.Position = {SettingValue(), SettingValue(u"0"_s), SettingValue(std::int16_t(0)), 5};
    odd.Rotation.Angle = SettingValue(u""_s);
    odd.Texture = {kTrue, u"C:\\tex\\a.png"_s, 2, -1};
    odd.ShapeKind = -32768;
    // The untouched start-up component follows, so the scene has two records and the round trip
    // covers more than one.
    const QByteArray qln = encodeScene(Scene{odd, startupScene().front()}, Unencodable::Refuse, nullptr);

    Scene fromQln;
    QVERIFY(readScene(qln, fromQln).ok());
    Scene fromJson;
    const JsonReadResult read = readJsonScene(jsonSceneText(fromQln), fromJson);
    QVERIFY2(read.ok(), qPrintable(read.detail));
    // Hex with spaces makes a failure show the byte that differs; the kind checks below make sure
    // empty, text and integer slots stay distinct even where their bytes might agree.
    QCOMPARE(encodeScene(fromJson, Unencodable::Refuse, nullptr).toHex(' '), qln.toHex(' '));
    QCOMPARE(fromJson.front().Position.X.kind(), SettingValue::Kind::Empty);
    QCOMPARE(fromJson.front().Position.Y.kind(), SettingValue::Kind::Text);
    QCOMPARE(fromJson.front().Position.Z.kind(), SettingValue::Kind::Integer);
}

void tst_JsonScene::textsAreUtf8AndEscapedOnlyWhereJsonNeedsIt()
{
    Scene scene = startupScene();
    scene.front().Name = u"部品\t\"\\\x01/"_s;
    const QByteArray json = jsonSceneText(scene);
    QVERIFY(json.contains(u"\"name\": \"部品\\t\\\"\\\\\\u0001/\""_s.toUtf8()));
    Scene back;
    QVERIFY(readJsonScene(json, back).ok());
    QCOMPARE(back.front().Name, scene.front().Name);

    // An escaped surrogate pair is one character, in either case of hex digits.
    QVERIFY(readJsonScene(startupJsonWith("部品 1", "\\uD83D\\ude00 \\\\ud800"), back).ok());
    // The second sequence is an escaped backslash followed by the plain letters "ud800", so it is
    // not a surrogate and stays as six characters.
    QCOMPARE(back.front().Name, u"😀 \\ud800"_s);
}

void tst_JsonScene::rejectsBadDocuments_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // Only the start of the detail is compared, so the byte offset that follows needs no exact
    // value.
    QTest::newRow("malformed") << QByteArray("{\"components\": [") << u"malformed JSON at byte"_s;
    QTest::newRow("not an object") << QByteArray("[]") << u"the document is not an object"_s;
    QTest::newRow("no components member") << QByteArray("{}") << u"components: expected an array"_s;
    QTest::newRow("no components") << QByteArray("{\"components\": []}") << u"components: the scene holds no"_s;
    QTest::newRow("unknown top member") << QByteArray("{\"components\": [], \"x\": 1}")
                                        << u"(document): unknown member \"x\""_s;
    QTest::newRow("component not an object")
        << QByteArray("{\"components\": [1]}") << u"components[0]: expected an object"_s;
    QTest::newRow("boolean angle") << startupJsonWith("\"angle\": 0", "\"angle\": true")
                                   << u"components[0].rotation.angle: expected null, a string or an integer"_s;
    QTest::newRow("fraction in a slot") << startupJsonWith("\"angle\": 0", "\"angle\": 1.5")
                                        << u"components[0].rotation.angle: expected null"_s;
    // 32768 is one above the int16 maximum, the smallest value that must be refused.
    QTest::newRow("kind out of range") << startupJsonWith("\"shapeKind\": 2", "\"shapeKind\": 32768")
                                       << u"components[0].shapeKind: expected an integer from -32768 to 32767"_s;
    QTest::newRow("string flag") << startupJsonWith("\"enabled\": -1", "\"enabled\": \"-1\"")
                                 << u"components[0].position.enabled: expected an integer"_s;
    QTest::newRow("null name") << startupJsonWith("\"name\": \"部品 1\"", "\"name\": null")
                               << u"components[0].name: expected a string"_s;
    // The comma goes with the member, so the document stays well-formed JSON and only the missing
    // member is at fault.
    QTest::newRow("missing member") << startupJsonWith("\"reserved\": \"\",", "")
                                    << u"components[0].reserved: missing"_s;
    QTest::newRow("misspelt member") << startupJsonWith("\"repeatS\"", "\"repeats\"")
                                     << u"components[0].texture: unknown member \"repeats\""_s;
    QTest::newRow("texture not an object")
        << startupJsonWith("\"texture\": {", "\"texture\": 0, \"t\": {") << u"components[0]: unknown member \"t\""_s;

    // A surrogate without its partner is no character: refused, never read as "?".
    QTest::newRow("lone high surrogate")
        << startupJsonWith("部品 1", "a\\ud800b")
        << u"components[0].name: the lone UTF-16 surrogate \\ud800 is not valid text"_s;
    QTest::newRow("high surrogate, then no low one")
        << startupJsonWith("部品 1", "\\uD800\\u0041") << u"components[0].name: the lone UTF-16 surrogate \\ud800"_s;
    QTest::newRow("low surrogate first") << startupJsonWith("height 0.5", "\\ude00\\ud83d")
                                         << u"components[0].shapeParams: the lone UTF-16 surrogate \\ude00"_s;
    QTest::newRow("surrogate in a slot") << startupJsonWith("\"angle\": 0", "\"angle\": \"\\udfff\"")
                                         << u"components[0].rotation.angle: the lone UTF-16 surrogate \\udfff"_s;
    QTest::newRow("surrogate at the end of a name")
        << startupJsonWith("部品 1", "x\\ud800") << u"components[0].name: the lone UTF-16 surrogate \\ud800"_s;

    QByteArray many = "{\"components\": [";
    // kMaxComponents + 1 empty objects; the expected text assumes a limit of 32768, and the count
    // must be refused before the members missing from each {} are looked at.
    for (int i = 0; i < kMaxComponents + 1; ++i)
        many += (i ? ",{}" : "{}");
    many += "]}";
    QTest::newRow("32,769 components") << many << u"components: 32769 components, more than 32768"_s;
}

void tst_JsonScene::rejectsBadDocuments()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    // The scene starts out as the start-up scene, so the comparison below proves that a refused
    // document leaves the output untouched.
    Scene scene = startupScene();
    const JsonReadResult result = readJsonScene(json, scene);
    QVERIFY2(result.detail.startsWith(error), qPrintable(result.detail));
    QVERIFY(scene == startupScene());
}

QTEST_GUILESS_MAIN(tst_JsonScene)
#include "tst_jsonscene.moc"
