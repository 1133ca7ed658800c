/*
 * Checks the scene file format at the byte level. SaveSceneFile and LoadSceneFile work on paths,
 * while encodeScene and readScene work on byte arrays and are used to inspect exact layouts and
 * damaged input. The tests rely on a 10-byte little-endian descriptor followed by records built
 * from tagged slots: a 2-byte dimension count, a 4-byte record count at offset 2 and a 4-byte
 * first index at offset 6. A read failure reports an error kind, the byte offset where reading
 * stopped and a detail naming that offset. A write failure lists each text that code page 932
 * cannot hold.
 */
#include "files/scenefile.h"
#include "files/vrmlwriter.h"
#include "testutil.h"

#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Qt::StringLiterals;

// Registered so SceneFileError can be a column type in the rejectsDamagedInput table.
Q_DECLARE_METATYPE(SceneFileError)

namespace {

// A record that uses every kind of slot and keeps values the program itself never writes.
GeometryRecord unusualRecord()
{
    GeometryRecord r;
    r.Name = u"部品 ソ表"_s;
    r.Reserved = u"kept"_s;
    // Position mixes a text slot, an empty slot and a 16-bit integer slot, and its enabled flag is
    // 5 rather than 0 or 1; a round trip must keep each kind and value as given.
    r.Position = {SettingValue(u"1.5"_s), SettingValue(), SettingValue(std::int16_t(-7)), 5};
    // Text that looks like a number, an empty text, non-numeric text and an integer 0 must all
    // stay distinct after a round trip.
    r.Rotation = {SettingValue(u"0"_s), SettingValue(std::int16_t(0)), SettingValue(u""_s), SettingValue(u"abc"_s),
                  kTrue};
    // Texts outside plain ASCII and a long decimal are kept as text and must come back character
    // for character.
    r.Scale = {SettingValue(u"1×2"_s), SettingValue(u"0.403921568627450980392"_s), SettingValue(u"１．５"_s), kFalse};
    r.Color2.Enabled = 1;
    r.Transparency = {SettingValue(u"0.5"_s), kTrue};
    r.Texture = {kTrue, u"C:\\tex\\木.png"_s, 2, -1};
    r.ShapeKind = 9;
    // The trailing CR LF in the shape parameters must survive as written.
    r.ShapeParams = u"radius 1\r\n"_s;
    return r;
}

// Returns a copy of bytes with value written little-endian at offset. Size 2 keeps only the low 16
// bits, so 0xFFFF becomes FF FF and 0x4085 becomes 85 40; any other size writes 4 bytes.
QByteArray withInt(QByteArray bytes, int offset, std::int32_t value, int size)
{
    if (size == 2) {
        const auto le = qToLittleEndian(std::int16_t(value));
        bytes.replace(offset, 2, reinterpret_cast<const char *>(&le), 2);
    } else {
        const auto le = qToLittleEndian(value);
        bytes.replace(offset, 4, reinterpret_cast<const char *>(&le), 4);
    }
    return bytes;
}

// A file of count records of 70 bytes, the smallest there are: every text empty, every slot
// holding nothing, every flag and number 0.
QByteArray smallestRecords(int count)
{
    // The descriptor is a dimension count of 1, then the record count, then a first index of 0. A
    // count of 3 gives 10 + 3 × 70 = 220 bytes.
    return withInt(QByteArray::fromHex("0100 00000000 00000000"), 2, count, 4) + QByteArray(count * 70, '\0');
}

} // namespace

// Tests share the one folder in m_dir, which init only checks; each test uses its own file names,
// so no test sees another's files.
class tst_SceneFile : public QObject
{
    Q_OBJECT
private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void startupSceneIs154Bytes();
    void everySlotKindSurvivesSaveAndLoad();
    void recordsFollowOneAnother();
    void bytesAfterTheLastRecordAreIgnored();
    void smallestRecordsAre70Bytes();
    void saveOverALongerFileLeavesOnlyTheNewContent();
    void rejectsDamagedInput_data();
    void rejectsDamagedInput();
    void failedLoadLeavesScratchSceneAlone();
    void refusesTextsCodePage932CannotHold();
    void replacesUnencodableCharactersWhenAsked();
    void failedSaveKeepsTheOldFile();
    void largeScenesAreWrittenWhole();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// The saved startup scene must match the fixture byte for byte: 154 bytes, 10 of descriptor and
// 144 of record. Loading it back must keep Color1.X as an integer slot rather than text.
void tst_SceneFile::startupSceneIs154Bytes()
{
    const QByteArray expected = readFixture(u"startup.qln"_s);
    QVERIFY(SaveSceneFile(path(u"a.qln"_s), startupScene()).ok());
    QCOMPARE(readAllOf(path(u"a.qln"_s)).toHex(' '), expected.toHex(' '));

    Scene loaded;
    QVERIFY(LoadSceneFile(path(u"a.qln"_s), loaded).ok());
    QVERIFY(loaded == startupScene());
    QCOMPARE(loaded.front().Color1.X.kind(), SettingValue::Kind::Integer);
}

void tst_SceneFile::everySlotKindSurvivesSaveAndLoad()
{
    const Scene scene{unusualRecord(), startupScene().front()};
    const QByteArray bytes = encodeScene(scene, Unencodable::Refuse, nullptr);
    // "1.5" as a text slot: tag 8, length 3, the three characters.
    QVERIFY(bytes.contains(QByteArray::fromHex("0800030031 2e35")));
    // A Latin-1 character goes through the code page: "×" is 81 7E.
    QVERIFY(bytes.contains(QByteArray::fromHex("0800040031817e32")));
    // A slot holding nothing is the tag 0 alone, followed directly by the next slot's tag 2.
    QVERIFY(bytes.contains(QByteArray::fromHex("0000 0200 f9ff 0500")));
    // Loading must restore every slot kind, and encoding the loaded scene must give the same bytes
    // again.
    Scene loaded;
    QVERIFY(readScene(bytes, loaded).ok());
    QVERIFY(loaded == scene);
    QCOMPARE(loaded.front().Position.Y.kind(), SettingValue::Kind::Empty);
    QCOMPARE(loaded.front().Rotation.X.kind(), SettingValue::Kind::Text);
    QCOMPARE(loaded.front().Position.Enabled, std::int16_t(5));
    QCOMPARE(encodeScene(loaded, Unencodable::Refuse, nullptr), bytes);
}

// Three startup records take 10 + 3 × 144 = 442 bytes, and the count at offset 2 reads 03 00 00
// 00. The second record begins at 10 + 144 = 154 with the same bytes as the first.
void tst_SceneFile::recordsFollowOneAnother()
{
    const Scene three(3, startupScene().front());
    const QByteArray bytes = encodeScene(three, Unencodable::Refuse, nullptr);
    QCOMPARE(bytes.mid(2, 4).toHex(), QByteArray("03000000"));
    QCOMPARE(bytes.size(), 10 + 3 * 144);
    QCOMPARE(bytes.mid(10 + 144, 8).toHex(), QByteArray("0600959495692031"));
}

// The reader stops after the counted records, so 100 trailing 0xEE bytes neither fail the read nor
// add a record.
void tst_SceneFile::bytesAfterTheLastRecordAreIgnored()
{
    Scene loaded;
    QVERIFY(readScene(readFixture(u"startup.qln"_s) + QByteArray(100, '\xee'), loaded).ok());
    QVERIFY(loaded == startupScene());
}

// A 70-byte record of zeros reads as a valid record with every slot empty.
void tst_SceneFile::smallestRecordsAre70Bytes()
{
    Scene loaded;
    QVERIFY(readScene(smallestRecords(3), loaded).ok());
    QCOMPARE(loaded.size(), size_t(3));
    QCOMPARE(loaded.back().Scale.Z.kind(), SettingValue::Kind::Empty);
}

// Saving three large records and then the startup scene to one path must leave exactly the 154
// fixture bytes. The second save replaces the file and leaves no tail of the longer one.
void tst_SceneFile::saveOverALongerFileLeavesOnlyTheNewContent()
{
    const QString file = path(u"b.qln"_s);
    QVERIFY(SaveSceneFile(file, Scene(3, unusualRecord())).ok());
    QVERIFY(SaveSceneFile(file, startupScene()).ok());
    QCOMPARE(readAllOf(file), readFixture(u"startup.qln"_s));
}

// Each row damages the startup fixture and names the error and offset the reader must report. The
// offset is where the unreadable item begins: a tag cut after one byte reports 80, and a name
// length that runs past the end reports 10.
void tst_SceneFile::rejectsDamagedInput_data()
{
    const QByteArray good = readFixture(u"startup.qln"_s);
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<SceneFileError>("error");
    QTest::addColumn<qint64>("offset");
    QTest::newRow("empty") << QByteArray() << SceneFileError::Truncated << qint64(0);
    // Nine bytes are one short of the 10-byte descriptor.
    QTest::newRow("short descriptor") << good.left(9) << SceneFileError::Truncated << qint64(0);
    QTest::newRow("two dimensions") << withInt(good, 0, 2, 2) << SceneFileError::BadDescriptor << qint64(0);
    QTest::newRow("zero records") << withInt(good, 2, 0, 4) << SceneFileError::NoRecords << qint64(2);
    QTest::newRow("first index 1") << withInt(good, 6, 1, 4) << SceneFileError::BadDescriptor << qint64(6);
    // Counts above 32,768 are refused outright. The value -2 written as 4 bytes is 0xFFFFFFFE,
    // which reads as an unsigned count of about 4 billion.
    QTest::newRow("32,769 records") << withInt(good, 2, 32769, 4) << SceneFileError::TooManyRecords << qint64(2);
    QTest::newRow("4 billion records") << withInt(good, 2, -2, 4) << SceneFileError::TooManyRecords << qint64(2);
    // A count of 3 with 144 record bytes fails because 3 × 70 = 210 > 144, so the count is refused
    // before any record is read. The next row fails the same way, with 209 bytes for 3 smallest
    // records.
    QTest::newRow("more records than bytes") << withInt(good, 2, 3, 4) << SceneFileError::TooManyRecords << qint64(2);
    QTest::newRow("a byte short of 3 smallest records")
        << smallestRecords(3).chopped(1) << SceneFileError::TooManyRecords << qint64(2);
    // A count of 2 with 144 + 60 = 204 record bytes passes the 2 × 70 = 140 check. The second
    // record then starts at 154 and runs out at 214, the end of the data.
    QTest::newRow("second record missing")
        << withInt(good + QByteArray(60, 0), 2, 2, 4) << SceneFileError::Truncated << qint64(154 + 60);
    // Dropping the last byte reports 124, where the item that held byte 153 begins, not 153
    // itself.
    QTest::newRow("last byte missing") << good.left(153) << SceneFileError::Truncated << qint64(124);
    QTest::newRow("tag cut in half") << good.left(81) << SceneFileError::Truncated << qint64(80);
    QTest::newRow("name runs past end") << withInt(good, 10, 0xFFFF, 2) << SceneFileError::Truncated << qint64(10);
    // The slot tags shown in this file are 0, 2 and 8. Unknown tags such as 5 and -1 are rejected
    // at the tag's own offset.
    QTest::newRow("tag 5") << withInt(good, 20, 5, 2) << SceneFileError::BadTag << qint64(20);
    QTest::newRow("tag -1 in transparency") << withInt(good, 108, -1, 2) << SceneFileError::BadTag << qint64(108);
    // The bytes 85 40 written into the name text are refused as text that code page 932 cannot
    // read, at offset 14.
    QTest::newRow("not code page 932") << withInt(good, 14, 0x4085, 2) << SceneFileError::BadText << qint64(14);
    // A 0x81 as the last byte of a text is a lead byte with no second byte inside the text,
    // reported at 17.
    QTest::newRow("lead byte at end of text")
        << withInt(good, 16, 0x8120, 2).replace(17, 1, "\x81", 1) << SceneFileError::BadText << qint64(17);
}

// Every failure must leave the output scene empty and put the offset into the detail as "at byte
// N".
void tst_SceneFile::rejectsDamagedInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(SceneFileError, error);
    QFETCH(qint64, offset);
    Scene scene;
    const SceneReadResult result = readScene(bytes, scene);
    QCOMPARE(result.error, error);
    QCOMPARE(result.offset, offset);
    QVERIFY2(result.detail.contains(u"at byte %1"_s.arg(offset)), qPrintable(result.detail));
    QVERIFY(scene.empty());
}

// Whether the file is cut short or missing, LoadSceneFile reports the error and leaves the scene
// it was given unchanged.
void tst_SceneFile::failedLoadLeavesScratchSceneAlone()
{
    Scene scratch{unusualRecord()};
    writeAllTo(path(u"bad.qln"_s), readFixture(u"startup.qln"_s).left(100));
    QCOMPARE(LoadSceneFile(path(u"bad.qln"_s), scratch).error, SceneFileError::Truncated);
    QCOMPARE(LoadSceneFile(path(u"missing.qln"_s), scratch).error, SceneFileError::CannotOpen);
    QVERIFY(scratch == Scene{unusualRecord()});
}

// Problems come in record order and then member order: the name, a colour text slot, then the
// shape parameters. The parameters fail because 70,000 characters exceed what the 2-byte length
// seen at offset 10 can count (65,535). No file is written, and encodeScene returns an empty array
// with the same three problems.
void tst_SceneFile::refusesTextsCodePage932CannotHold()
{
    Scene scene = startupScene();
    scene.push_back(scene.front());
    scene[1].Name = u"café"_s;
    scene[1].Color1.X = SettingValue(u"1€"_s);
    scene[1].ShapeParams = QString(70000, u'a');
    const QString file = path(u"c.qln"_s);
    const SceneWriteResult result = SaveSceneFile(file, scene);
    QCOMPARE(result.error, SceneFileError::BadCharacters);
    QCOMPARE(result.problems.size(), 3);
    const TextProblem &name = result.problems.at(0);
    QCOMPARE(name.index, 1);
    QCOMPARE(name.name, u"café"_s);
    QCOMPARE(name.member, u"Name"_s);
    QCOMPARE(name.character, u"é"_s);
    QCOMPARE(result.problems.at(1).member, u"Color1.X"_s);
    QCOMPARE(result.problems.at(1).character, u"€"_s);
    QVERIFY(result.problems.at(2).tooLong);
    QCOMPARE(result.problems.at(2).member, u"ShapeParams"_s);
    QVERIFY(!QFile::exists(file));
    QList<TextProblem> problems;
    QVERIFY(encodeScene(scene, Unencodable::Refuse, &problems).isEmpty());
    QCOMPARE(problems.size(), 3);
    problems.clear();
    // A scene with nothing unencodable leaves the problem list empty.
    encodeScene(startupScene(), Unencodable::Refuse, &problems);
    QVERIFY(problems.isEmpty());

    // A surrogate without its partner is named alone, not with the character after it.
    scene = startupScene();
    scene.front().Name = u"a"_s + QChar(0xD800) + u"b"_s;
    encodeScene(scene, Unencodable::Refuse, &problems);
    QCOMPARE(problems.size(), 1);
    QCOMPARE(problems.front().character, QString(QChar(0xD800)));
    // printableCharacter shows a lone surrogate as its U+ code, while a printable character such
    // as € stays as itself.
    QCOMPARE(printableCharacter(problems.front().character), u"U+D800"_s);
    QCOMPARE(printableCharacter(u"€"_s), u"€"_s);
}

// With ReplaceWithQuery the save succeeds and each unencodable character becomes one "?". The
// emoji is two UTF-16 units and gives one "?", é gives one, and 部品 is kept.
void tst_SceneFile::replacesUnencodableCharactersWhenAsked()
{
    Scene scene = startupScene();
    scene.front().Name = u"部品 😀 é"_s;
    const QString file = path(u"d.qln"_s);
    QVERIFY(SaveSceneFile(file, scene, Unencodable::ReplaceWithQuery).ok());
    Scene loaded;
    QVERIFY(LoadSceneFile(file, loaded).ok());
    QCOMPARE(loaded.front().Name, u"部品 ? ?"_s);
}

void tst_SceneFile::failedSaveKeepsTheOldFile()
{
    // Running as root, permissions stop nothing: a folder that is a regular file does.
    writeAllTo(path(u"notafolder"_s), "x");
    const SceneWriteResult result = SaveSceneFile(path(u"notafolder/e.qln"_s), startupScene());
    QCOMPARE(result.error, SceneFileError::CannotWrite);
    QVERIFY(!result.detail.isEmpty());

    // A scene that cannot be written leaves the file that was there byte for byte.
    const QString file = path(u"f.qln"_s);
    writeAllTo(file, readFixture(u"startup.qln"_s));
    Scene bad = startupScene();
    bad.front().Name = u"€"_s;
    QVERIFY(!SaveSceneFile(file, bad).ok());
    QCOMPARE(readAllOf(file), readFixture(u"startup.qln"_s));
}

void tst_SceneFile::largeScenesAreWrittenWhole()
{
    // Files are written a piece at a time as they are made: several pieces must make the same file.
    Scene scene(kMaxComponents, unusualRecord());
    scene.back().ShapeKind = ShapeKind::Sphere;
    QVERIFY(SaveSceneFile(path(u"large.qln"_s), scene).ok());
    const QByteArray saved = readAllOf(path(u"large.qln"_s));
    // The file is checked to exceed 2 MiB so its writing spans several pieces. The saved file must
    // equal the one-shot encoding, and the VRML file must equal VrmlText of the same scene.
    QVERIFY(saved.size() > 2 * 1024 * 1024);
    QCOMPARE(saved, encodeScene(scene, Unencodable::Refuse, nullptr));
    QVERIFY(WriteVrml(path(u"large.wrl"_s), scene).ok());
    QCOMPARE(readAllOf(path(u"large.wrl"_s)), VrmlText(scene));
}

// Runs without a GUI; these tests open no windows.
QTEST_GUILESS_MAIN(tst_SceneFile)
#include "tst_scenefile.moc"
