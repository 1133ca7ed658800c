/*
 * Exercises the scene model's helpers through QtTest: the typed setting value, the default record
 * and initial scene, removing discarded records, the record field table, the key-value shape
 * parameter text, path splitting, turning system file name bytes into Qt text, file URLs and CP932
 * encoding. Each private slot is one test case, and a slot ending in _data fills a table whose
 * rows run its partner once each through QFETCH. The anonymous-namespace helpers build records and
 * write CR LF readably in table rows. The test runs without a GUI, and the closing moc include is
 * needed because the Q_OBJECT class is declared in this source file.
 */
#include "scene/cp932.h"
#include "scene/filenames.h"
#include "scene/geometryrecord.h"
#include "scene/params.h"
#include "scene/paths.h"
#include "scene/recordfields.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Starts from InitDefaultRecord so that records differ only in Name and ShapeKind; the compaction
// rows pass kind -1 for records that must be dropped.
GeometryRecord named(const QString &name, std::int16_t kind)
{
    GeometryRecord r;
    InitDefaultRecord(r);
    r.Name = name;
    r.ShapeKind = kind;
    return r;
}

// Keeps scene order, so comparing with a QStringList checks both which records survive and their
// order.
QStringList namesOf(const Scene &scene)
{
    QStringList names;
    for (const GeometryRecord &r : scene)
        names << r.Name;
    return names;
}

// ¶ in the tables stands for CR LF.
QString crlf(QString s)
{
    // s is a by-value copy, so replace changes only the copy, which is then returned.
    return s.replace(u"¶"_s, u"\r\n"_s);
}

} // namespace

// Every slot declared here is run by QTEST_GUILESS_MAIN; a slot named with _data supplies the rows
// for the slot of the same name without it.
class tst_Scene : public QObject
{
    Q_OBJECT
private slots:
    void slotKindsStayApart();
    void slotTextsKeepEveryCharacter_data();
    void slotTextsKeepEveryCharacter();
    void initialSceneIsTheHalfSizeCone();
    void compactScene_data();
    void compactScene();
    void compactingEverythingLeavesThePlaceholder();
    void fieldTableVisitsEachFieldOnce();
    void getParam_data();
    void getParam();
    void setParam_data();
    void setParam();
    void pathHelpers_data();
    void pathHelpers();
    void fileNamesAsTheSystemGivesThem_data();
    void fileNamesAsTheSystemGivesThem();
    void theFileADialogMeant();
    void toFileUrl_data();
    void toFileUrl();
    void cp932RoundTrip_data();
    void cp932RoundTrip();
    void cp932RefusesWhatItCannotHold_data();
    void cp932RefusesWhatItCannotHold();
};

// Equality takes the kind into account: int16 0 and text "0" give the same text but differ, and a
// default-constructed value, whose text is a null QString, is not an empty Text value.
void tst_Scene::slotKindsStayApart()
{
    QCOMPARE(SettingValue().toText(), QString());
    // -32768 is the smallest int16, so its minus sign and all five digits must appear in the text.
    QCOMPARE(SettingValue(std::int16_t(-32768)).toText(), u"-32768"_s);
    QCOMPARE(SettingValue(u"0"_s).toText(), u"0"_s);
    QVERIFY(SettingValue(std::int16_t(0)) != SettingValue(u"0"_s));
    QVERIFY(SettingValue() != SettingValue(u""_s));
    QCOMPARE(SettingValue(u""_s).kind(), SettingValue::Kind::Text);
}

void tst_Scene::slotTextsKeepEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("number") << u"-0.5"_s;
    // left(22) keeps exactly 22 characters and the next row has 23, so text on both sides of that
    // length is checked.
    QTest::newRow("22 characters") << u"0.40392156862745098039"_s.left(22);
    QTest::newRow("23 characters") << u"0.403921568627450980392"_s;
    QTest::newRow("Latin-1") << u"1×2 °"_s;
    QTest::newRow("full-width") << u"１．５"_s;
    QTest::newRow("long Japanese") << u"とても長い値の文字列がここに入りますとても長い値"_s;
    // The emoji takes two QChars as a surrogate pair, so the text must keep both halves.
    QTest::newRow("emoji") << u"1😀"_s;
}

void tst_Scene::slotTextsKeepEveryCharacter()
{
    QFETCH(QString, text);
    const SettingValue value(text);
    QCOMPARE(value.kind(), SettingValue::Kind::Text);
    QCOMPARE(value.text(), text);
    QCOMPARE(value.toText(), text);
    QCOMPARE(value.textView().toString(), text);

    // Copies are values: changing one leaves the others as they were.
    SettingValue copy = value;
    // copy is not read after the move, so only moved's contents matter from here on.
    SettingValue moved = std::move(copy);
    QCOMPARE(moved, value);
    SettingValue assigned(std::int16_t(7));
    assigned = moved;
    // Overwriting moved after it was assigned to assigned shows that assigned holds its own text,
    // not shared storage.
    moved = SettingValue(u"other text that is longer than twenty-two"_s);
    QCOMPARE(assigned, value);
    QCOMPARE(assigned.text(), text);
    QVERIFY(moved != value);
    // Self-assignment must not release the text before reading it.
    assigned = assigned; // NOLINT: assigning a slot to itself keeps it
    QCOMPARE(assigned.text(), text);
    // One extra character must break equality, so the whole text is compared, not a prefix.
    QVERIFY(value != SettingValue(text + u"x"_s));
}

// The initial scene is not built from DefaultShapeParams: its cone has radius and height 0.5,
// while DefaultShapeParams(Cone) gives 1 for both.
void tst_Scene::initialSceneIsTheHalfSizeCone()
{
    GeometryRecord def;
    InitDefaultRecord(def);
    QCOMPARE(def.ShapeKind, ShapeKind::Undefined);
    QVERIFY(def.Name.isEmpty() && def.ShapeParams.isEmpty());

    const Scene scene = MakeInitialScene(def);
    QCOMPARE(scene.size(), size_t(1));
    const GeometryRecord &r = scene.front();
    QCOMPARE(r.Name, u"部品 1"_s);
    QCOMPARE(r.ShapeKind, ShapeKind::Cone);
    QCOMPARE(r.ShapeParams, u"bottomRadius 0.5\r\nheight 0.5"_s);
    const SettingValue zero(std::int16_t(0)), one(std::int16_t(1));
    // Only Position and Color1 are enabled (kTrue); Scale is all zeros but disabled, so its zeros
    // are not applied.
    QCOMPARE(r.Position, (Vector3Setting{zero, zero, zero, kTrue}));
    QCOMPARE(r.Rotation, (RotationSetting{zero, zero, zero, zero, kFalse}));
    QCOMPARE(r.Scale, (Vector3Setting{zero, zero, zero, kFalse}));
    QCOMPARE(r.Color1, (Vector3Setting{one, one, one, kTrue}));
    QCOMPARE(r.Color2, (Vector3Setting{one, one, one, kFalse}));
    QCOMPARE(r.Color3, (Vector3Setting{one, one, one, kFalse}));
    QCOMPARE(r.Transparency, (ScalarSetting{zero, kFalse}));
    QCOMPARE(r.Texture, TextureSetting{});

    QCOMPARE(DefaultShapeParams(ShapeKind::Cone), u"bottomRadius 1\r\nheight 1"_s);
    QCOMPARE(DefaultShapeParams(ShapeKind::Cylinder), u"radius 1\r\nheight 1"_s);
    QCOMPARE(DefaultShapeParams(ShapeKind::Box), u"size 1 1 1"_s);
    // An External shape has no parameter text of its own.
    QCOMPARE(DefaultShapeParams(ShapeKind::External), QString());
}

void tst_Scene::compactScene_data()
{
    // kinds gives each record's ShapeKind in order, with -1 meaning discard; kept lists the
    // surviving names in order.
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QStringList>("kept");
    // Survivors keep their names: after {0, -1, 2} the last record is still "r2", not renamed
    // "r1".
    QTest::newRow("middle removed") << QList<int>{0, -1, 2} << QStringList{u"r0"_s, u"r2"_s};
    QTest::newRow("first removed") << QList<int>{-1, 3, 4} << QStringList{u"r1"_s, u"r2"_s};
    QTest::newRow("none removed") << QList<int>{1, 2, 3} << QStringList{u"r0"_s, u"r1"_s, u"r2"_s};
    QTest::newRow("last removed") << QList<int>{1, -1} << QStringList{u"r0"_s};
}

void tst_Scene::compactScene()
{
    QFETCH(QList<int>, kinds);
    QFETCH(QStringList, kept);
    Scene scene;
    for (int i = 0; i < kinds.size(); ++i)
        scene.push_back(named(u"r%1"_s.arg(i), std::int16_t(kinds.at(i))));
    CompactScene(scene);
    QCOMPARE(namesOf(scene), kept);
}

// An emptied scene is never left with zero records: CompactScene leaves one record equal to a
// default-constructed one with kind Undefined, not the initial cone.
void tst_Scene::compactingEverythingLeavesThePlaceholder()
{
    Scene scene{named(u"a"_s, -1), named(u"b"_s, -1)};
    CompactScene(scene);
    GeometryRecord placeholder;
    placeholder.ShapeKind = ShapeKind::Undefined;
    QCOMPARE(scene.size(), size_t(1));
    QVERIFY(scene.front() == placeholder);
    // The placeholder's settings stay empty and disabled, so it carries no position or colour.
    QVERIFY(scene.front().Position.X.isEmpty());
    QCOMPARE(scene.front().Color1.Enabled, kFalse);
}

void tst_Scene::fieldTableVisitsEachFieldOnce()
{
    // Each row reaches a member of its own, under a name and a JSON member of its own; the members
    // of one JSON object follow one another (the JSON writer opens and closes each object once).
    GeometryRecord record;
    QSet<const void *> members;
    QStringList names;
    QStringList jsonMembers;
    QStringList groups;
    // The lambda takes auto &value because members differ in type; each member's address goes into
    // a set, so 35 distinct addresses prove no member is visited twice.
    forEachField(record, [&](const RecordField &field, auto &value) {
        members.insert(&value);
        names << QString::fromLatin1(field.name);
        // A null group means the field is a top-level JSON member, counted here as the empty
        // group.
        const QString group = QString::fromLatin1(field.group ? field.group : "");
        jsonMembers << group + u'.' + QString::fromLatin1(field.key);
        // Only a change of group adds an entry, so a group whose fields came in two separate runs
        // would be listed twice.
        if (groups.isEmpty() || groups.last() != group)
            groups << group;
        QVERIFY(!QString::fromUtf8(field.label).isEmpty());
    });
    QCOMPARE(names.size(), 35);
    QCOMPARE(members.size(), 35);
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 35);
    QCOMPARE(QSet<QString>(jsonMembers.begin(), jsonMembers.end()).size(), 35);
    // Ungrouped fields may sit between groups; only named groups must be contiguous, and after
    // this the set size equals the list size exactly when none repeats.
    groups.removeAll(QString());
    QCOMPARE(QSet<QString>(groups.begin(), groups.end()).size(), groups.size());
    QCOMPARE(int(recordFields().size()), 35);
    // recordFieldLabel looks up a field by its group-dot-name text and returns the name itself for
    // an unknown field.
    QCOMPARE(recordFieldLabel(u"Color2.Z"_s), u"鏡面色 (青)"_s);
    QCOMPARE(recordFieldLabel(u"Unknown.X"_s), u"Unknown.X"_s);
}

// Lines are split at CR LF only; a key must be followed by a space, is matched case-sensitively,
// and the first matching line wins.
void tst_Scene::getParam_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("second line") << u"bottomRadius 1¶height 1"_s << u"height"_s << u"1"_s;
    QTest::newRow("first line") << u"bottomRadius 1¶height 1"_s << u"bottomRadius"_s << u"1"_s;
    QTest::newRow("case matters") << u"bottomRadius 1¶height 1"_s << u"radius"_s << QString();
    QTest::newRow("radius") << u"radius 1¶height 1"_s << u"radius"_s << u"1"_s;
    QTest::newRow("spaces in value") << u"size 1 2 3"_s << u"size"_s << u"1 2 3"_s;
    QTest::newRow("longer key") << u"height 1"_s << u"height2"_s << QString();
    QTest::newRow("empty text") << QString() << u"radius"_s << QString();
    // The key need not start the line: "xradius 7" still gives 7 for radius.
    QTest::newRow("inside a word") << u"xradius 7"_s << u"radius"_s << u"7"_s;
    // A key with nothing after its space yields an empty value, the same as a missing key.
    QTest::newRow("empty value") << u"radius ¶height 1"_s << u"radius"_s << QString();
    QTest::newRow("key without space at end") << u"a 1¶radius"_s << u"radius"_s << QString();
    QTest::newRow("first of two") << u"radius 1¶radius 2"_s << u"radius"_s << u"1"_s;
    QTest::newRow("trailing space kept") << u"radius 1 ¶x"_s << u"radius"_s << u"1 "_s;
    // A lone LF is not a line break, so the value runs to the end of the text.
    QTest::newRow("lone LF is part of value") << u"radius 1\nheight 2"_s << u"radius"_s << u"1\nheight 2"_s;
}

void tst_Scene::getParam()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(GetParam(crlf(text), key), value);
}

// SetParam replaces the value of only the first matching line and keeps every other line,
// including a trailing CR LF; a missing key is appended as CR LF, key, space, value.
void tst_Scene::setParam_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("result");
    QTest::newRow("first line") << u"bottomRadius 1¶height 1"_s << u"bottomRadius"_s << u"0.5"_s
                                << u"bottomRadius 0.5¶height 1"_s;
    QTest::newRow("last line") << u"bottomRadius 1¶height 1"_s << u"height"_s << u"2"_s << u"bottomRadius 1¶height 2"_s;
    QTest::newRow("append") << u"radius 1"_s << u"height"_s << u"2"_s << u"radius 1¶height 2"_s;
    // When the text already ends in CR LF, none is added before the appended line.
    QTest::newRow("append after CR LF") << u"radius 1¶"_s << u"height"_s << u"2"_s << u"radius 1¶height 2"_s;
    // Appending to empty text still writes the leading CR LF, so the result starts with a blank
    // line.
    QTest::newRow("append to empty") << QString() << u"radius"_s << u"2"_s << u"¶radius 2"_s;
    QTest::newRow("only the first") << u"radius 1¶radius 2¶"_s << u"radius"_s << u"9"_s << u"radius 9¶radius 2¶"_s;
    QTest::newRow("keeps the rest") << u"a b¶radius 1¶c d¶"_s << u"radius"_s << u"x y"_s << u"a b¶radius x y¶c d¶"_s;
}

void tst_Scene::setParam()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, result);
    QCOMPARE(SetParam(crlf(text), key, value), crlf(result));
}

// Windows-style paths get a backslash and POSIX paths or bare names a '/'; a path already ending
// in a separator is left as it is, and an empty path becomes a lone backslash.
void tst_Scene::pathHelpers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("withBackslash");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("folder");
    QTest::newRow("windows file") << u"C:\\Scenes\\a.qln"_s << u"C:\\Scenes\\a.qln\\"_s << u"a.qln"_s
                                  << u"C:\\Scenes"_s;
    QTest::newRow("windows root file") << u"C:\\a.qln"_s << u"C:\\a.qln\\"_s << u"a.qln"_s << u"C:\\"_s;
    QTest::newRow("windows folder") << u"C:\\Scenes"_s << u"C:\\Scenes\\"_s << u"Scenes"_s << u"C:\\"_s;
    // A bare root is its own file name and has no folder.
    QTest::newRow("windows bare root") << u"C:\\"_s << u"C:\\"_s << u"C:\\"_s << QString();
    QTest::newRow("drive relative") << u"C:a.qln"_s << u"C:a.qln\\"_s << u"a.qln"_s << u"C:"_s;
    QTest::newRow("rooted") << u"\\Scenes\\a.qln"_s << u"\\Scenes\\a.qln\\"_s << u"a.qln"_s << u"\\Scenes"_s;
    QTest::newRow("UNC") << u"\\\\server\\share\\a.qln"_s << u"\\\\server\\share\\a.qln\\"_s << u"a.qln"_s
                         << u"\\\\server\\share"_s;
    // FileNameOf keeps a trailing separator, so "C:\\Scenes\\" gives "Scenes\\".
    QTest::newRow("trailing backslash") << u"C:\\Scenes\\"_s << u"C:\\Scenes\\"_s << u"Scenes\\"_s << u"C:\\Scenes"_s;
    // These two characters encode in CP932 with 0x5C as their second byte (see the cp932
    // round-trip rows), so the helpers must not split the name there.
    QTest::newRow("japanese, 0x5C trail byte")
        << u"C:\\表\\ソ.qln"_s << u"C:\\表\\ソ.qln\\"_s << u"ソ.qln"_s << u"C:\\表"_s;
    QTest::newRow("empty") << QString() << u"\\"_s << QString() << QString();
    QTest::newRow("bare name") << u"a.qln"_s << u"a.qln/"_s << u"a.qln"_s << QString();
    QTest::newRow("posix file") << u"/home/a/b.qln"_s << u"/home/a/b.qln/"_s << u"b.qln"_s << u"/home/a"_s;
    QTest::newRow("posix root file") << u"/b.qln"_s << u"/b.qln/"_s << u"b.qln"_s << u"/"_s;
    QTest::newRow("posix root") << u"/"_s << u"/"_s << u"/"_s << QString();
    QTest::newRow("posix folder") << u"/home/a/"_s << u"/home/a/"_s << u"a/"_s << u"/home/a"_s;
    // In a POSIX path a colon is part of the name and never marks a drive.
    QTest::newRow("posix colon is a letter") << u"/x/a:b.qln"_s << u"/x/a:b.qln/"_s << u"a:b.qln"_s << u"/x"_s;
}

void tst_Scene::pathHelpers()
{
    QFETCH(QString, path);
    QFETCH(QString, withBackslash);
    QFETCH(QString, fileName);
    QFETCH(QString, folder);
    QCOMPARE(AddBackslash(path), withBackslash);
    QCOMPARE(FileNameOf(path), fileName);
    QCOMPARE(FolderOf(path), folder);
}

void tst_Scene::fileNamesAsTheSystemGivesThem_data()
{
    // A name is usable only when QFile::encodeName of the returned text gives back the exact
    // original bytes; printableBytes shows any byte that is not valid UTF-8, or is a control
    // character, as \xNN.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("usable"); // Qt's text for it reaches the same bytes
    QTest::addColumn<QString>("shown");
    QTest::newRow("ASCII") << QByteArray("/tmp/a b.wrl") << true << u"/tmp/a b.wrl"_s;
    QTest::newRow("UTF-8") << QByteArray("/tmp/部品.wrl") << true << u"/tmp/部品.wrl"_s;
    // Correctly encoded replacement-character bytes round-trip, unlike the replacement Qt makes
    // for undecodable bytes.
    QTest::newRow("a replacement character itself") << QByteArray("\xef\xbf\xbd.wrl") << true << u"\ufffd.wrl"_s;
    QTest::newRow("Shift_JIS") << QByteArray("/tmp/\x95\x94\x95i.wrl") << false << u"/tmp/\\x95\\x94\\x95i.wrl"_s;
    QTest::newRow("Latin-1 in a folder") << QByteArray("/tmp/caf\xe9/\xe9.wrl") << false
                                         << u"/tmp/caf\\xe9/\\xe9.wrl"_s;
    QTest::newRow("UTF-8 cut short") << QByteArray("\xe9\x83.wrl") << false << u"\\xe9\\x83.wrl"_s;
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf.wrl") << false << u"\\xc0\\xaf.wrl"_s;
    QTest::newRow("a surrogate") << QByteArray("\xed\xa0\x80") << false << u"\\xed\\xa0\\x80"_s;
    // A control character round-trips, so it is usable, yet it is still escaped for display.
    QTest::newRow("a control character, usable") << QByteArray("\x01.wrl") << true << u"\\x01.wrl"_s;
}

void tst_Scene::fileNamesAsTheSystemGivesThem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, usable);
    QFETCH(QString, shown);
    const std::optional<QString> name = fileNameFromBytes(bytes);
    QCOMPARE(name.has_value(), usable);
    if (name)
        QCOMPARE(QFile::encodeName(*name), bytes);
    QCOMPARE(printableBytes(bytes), shown);
}

// A desktop's file dialog answers with Qt's text for the name shown, which for a Shift_JIS name
// reaches another file: the one meant is found beside it.
void tst_Scene::theFileADialogMeant()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray sjis = QFile::encodeName(dir.path()) + "/\x95\x94\x95i.qln";
    // POSIX open is used because the raw bytes are not valid UTF-8 and QFile would encode a
    // QString name as UTF-8; the file is closed at once since only its existence matters.
    const int fd = ::open(sjis.constData(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // The answer puts U+FFFD in place of the bytes Qt could not decode, as a dialog would report
    // it.
    const QString answer = dir.filePath(u"\ufffd\ufffd\ufffdi.qln"_s);
    // unreachableFileLike returns the raw name bytes of the real file in that folder which the
    // answer stands for.
    QCOMPARE(unreachableFileLike(answer), QByteArray("\x95\x94\x95i.qln"));
    // With the replacement-character file there too, the answer is still not the file meant.
    QFile decoy(answer);
    QVERIFY(decoy.open(QIODevice::WriteOnly));
    decoy.close();
    QCOMPARE(unreachableFileLike(answer), QByteArray("\x95\x94\x95i.qln"));
    // Names Qt reads faithfully need nothing.
    QCOMPARE(unreachableFileLike(dir.filePath(u"部品.qln"_s)), QByteArray());
    // A real U+FFFD in a name Qt can read needs no lookup, so the result is empty.
    QCOMPARE(unreachableFileLike(dir.filePath(u"\ufffd.qln"_s)), QByteArray());
    // QDir lists no name that is not UTF-8, and so cannot remove one either.
    QCOMPARE(::unlink(sjis.constData()), 0);
    QCOMPARE(unreachableFileLike(answer), QByteArray());
}

void tst_Scene::toFileUrl_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    QTest::newRow("spaces") << u"C:\\My Scenes\\preview.wrl"_s << u"file:///C:/My%20Scenes/preview.wrl"_s;
    QTest::newRow("rooted") << u"\\Scenes\\preview.wrl"_s << u"file://Scenes/preview.wrl"_s;
    QTest::newRow("three spaces") << u"C:\\a b c\\x.wrl"_s << u"file:///C:/a%20b%20c/x.wrl"_s;
    // The literal holds three backslashes, which become three slashes after "file:/".
    QTest::newRow("six slashes become four") << u"\\\\\\x"_s << u"file:////x"_s;
    // On Windows paths '%', '#' and non-ASCII letters stay as they are, so "100%" is not escaped.
    QTest::newRow("windows keeps the rest") << u"C:\\100%\\ä#.wrl"_s << u"file:///C:/100%/ä#.wrl"_s;
    QTest::newRow("posix") << u"/a b/x.wrl"_s << u"file:///a%20b/x.wrl"_s;
    // On POSIX '#' becomes %23 and each UTF-8 byte of a non-ASCII character is escaped.
    QTest::newRow("posix encoded") << u"/tmp/部品#1.wrl"_s << u"file:///tmp/%E9%83%A8%E5%93%81%231.wrl"_s;
}

void tst_Scene::toFileUrl()
{
    QFETCH(QString, path);
    QFETCH(QString, url);
    QCOMPARE(ToFileUrl(path), url);
}

void tst_Scene::cp932RoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Each row must encode to exactly these bytes and decode back to the same text.
    QTest::newRow("name") << u"部品 1"_s << QByteArray::fromHex("9594956920 31");
    // ASCII backslash and tilde stay single bytes 0x5C and 0x7E.
    QTest::newRow("backslash and tilde") << u"a\\b~"_s << QByteArray("a\\b~");
    QTest::newRow("half-width katakana") << u"ｱｲ"_s << QByteArray::fromHex("b1b2");
    QTest::newRow("0x5C trail byte") << u"ソ表"_s << QByteArray::fromHex("835c955c");
    // Where CP932 has more than one code for a character, these rows fix the one encode picks, as
    // their names say, and decode must map it back.
    QTest::newRow("IBM extension wins") << u"纊"_s << QByteArray::fromHex("fa5c");
    QTest::newRow("NEC row 13") << u"①㈱"_s << QByteArray::fromHex("8740878a");
    QTest::newRow("JIS X 0208 wins") << u"∵"_s << QByteArray::fromHex("81e6");
    QTest::newRow("fullwidth backslash") << u"＼"_s << QByteArray::fromHex("815f");
}

void tst_Scene::cp932RoundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const auto encoded = Cp932::encode(text);
    QVERIFY(encoded.ok());
    QCOMPARE(encoded.bytes.toHex(), bytes.toHex());
    const auto decoded = Cp932::decode(bytes);
    QVERIFY(decoded.ok());
    QCOMPARE(decoded.text, text);
}

void tst_Scene::cp932RefusesWhatItCannotHold_data()
{
    QTest::addColumn<QString>("text");
    // badIndex is the QChar index of the first character CP932 cannot hold; replaced is the
    // lenient output, with one '?' for each such character.
    QTest::addColumn<int>("badIndex");
    QTest::addColumn<QByteArray>("replaced");
    QTest::newRow("accent") << u"caf\u00e9"_s << 3 << QByteArray("caf?");
    // Only the first bad character is reported, though lenient mode replaces both.
    QTest::newRow("euro") << u"1€ 2€"_s << 1 << QByteArray("1? 2?");
    QTest::newRow("yen would become a backslash") << u"¥"_s << 0 << QByteArray("?");
    // The emoji's surrogate pair yields a single '?', while its index is that of its first QChar.
    QTest::newRow("emoji is one character") << u"部😀"_s << 1 << QByteArray::fromHex("95943f");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << 0 << QByteArray("?");
}

void tst_Scene::cp932RefusesWhatItCannotHold()
{
    QFETCH(QString, text);
    QFETCH(int, badIndex);
    QFETCH(QByteArray, replaced);
    QCOMPARE(Cp932::encode(text).badIndex, badIndex);
    // Passing true asks for lenient encoding, which must succeed even though the strict call
    // failed.
    const auto lenient = Cp932::encode(text, true);
    QVERIFY(lenient.ok());
    QCOMPARE(lenient.bytes.toHex(), replaced.toHex());
}

QTEST_GUILESS_MAIN(tst_Scene)
#include "tst_scene.moc"
