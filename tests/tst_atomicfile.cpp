/*
 * Tests of writeFileAtomically and writeFilesAtomically. init() gives every test function a fresh
 * temporary folder; each test writes into it through the functions under test and then checks the
 * result's ok(), systemError, detail and path, the bytes now at each name, and, through entries(),
 * that no temporary file was left beside the target. The cases cover new and replaced files with
 * their permissions, what a link, named pipe or folder at the name does under each LinkPolicy, the
 * wording of common errno values, a full tmpfs, a fill callback that gives up, and a group of
 * files that must all be complete before any takes its name.
 */
#include "io/atomicfile.h"

#include "fulldisk.h"
#include "testutil.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Each private slot is one QtTest function; a slot ending in _data is the row table of the slot
// after it.
class tst_AtomicFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writesNewAndReplacesOldFiles();
    void whatIsAtTheName_data();
    void whatIsAtTheName();
    void failuresSayWhy_data();
    void failuresSayWhy();
    void fullDiskKeepsTheOldFile();
    void piecesMakeOneFileOrNone();
    void severalFilesTakeTheirNamesTogether();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QStringList entries() const
    {
        return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Made anew by init() before each test function; replacing it deletes the previous folder and
    // its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_AtomicFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_AtomicFile::writesNewAndReplacesOldFiles()
{
    // A known umask, so the new file's expected mode is 0644 whatever the environment set; the old
    // mask is put back only after the second write.
    const mode_t mask = ::umask(022);
    QVERIFY(writeFileAtomically(path(u"new.wrl"_s), "first").ok());
    QCOMPARE(readAllOf(path(u"new.wrl"_s)), "first");
    // 0x0fff keeps the User, Group and Other bits and drops the Owner ones.
    QCOMPARE(QFileInfo(path(u"new.wrl"_s)).permissions() & 0x0fff,
             QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther);

    // A file that was there keeps its permissions, and nothing but the file is left in the folder.
    QVERIFY(::chmod(QFile::encodeName(path(u"new.wrl"_s)).constData(), 0640) == 0);
    QVERIFY(writeFileAtomically(path(u"new.wrl"_s), "second").ok());
    ::umask(mask);
    QCOMPARE(readAllOf(path(u"new.wrl"_s)), "second");
    struct stat st;
    QVERIFY(::stat(QFile::encodeName(path(u"new.wrl"_s)).constData(), &st) == 0);
    // 07777 brings the setuid, setgid and sticky bits into the comparison as well.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(entries(), QStringList{u"new.wrl"_s});
}

// What the name holds before the write → what a write with each link policy does.
void tst_AtomicFile::whatIsAtTheName_data()
{
    QTest::addColumn<QString>("planted"); // "link", "fifo", "folder"
    QTest::addColumn<LinkPolicy>("policy");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("targetWritten"); // the link's target holds the new bytes
    QTest::addColumn<bool>("nameIsFile");    // the name is now a regular file

    QTest::newRow("link, followed: the chosen file is written")
        << u"link"_s << LinkPolicy::Follow << true << true << false;
    QTest::newRow("link, replaced: its target is untouched")
        << u"link"_s << LinkPolicy::Replace << true << false << true;
    QTest::newRow("named pipe, replaced without blocking") << u"fifo"_s << LinkPolicy::Replace << true << false << true;
    QTest::newRow("named pipe, followed: refused") << u"fifo"_s << LinkPolicy::Follow << false << false << false;
    QTest::newRow("folder, followed: refused") << u"folder"_s << LinkPolicy::Follow << false << false << false;
    QTest::newRow("folder, replaced: refused") << u"folder"_s << LinkPolicy::Replace << false << false << false;
}

void tst_AtomicFile::whatIsAtTheName()
{
    QFETCH(QString, planted);
    QFETCH(LinkPolicy, policy);
    QFETCH(bool, written);
    QFETCH(bool, targetWritten);
    QFETCH(bool, nameIsFile);

    const QString name = path(u"preview.wrl"_s);
    const QByteArray encoded = QFile::encodeName(name);
    QVERIFY(QDir().mkpath(path(u"elsewhere"_s)));
    const QString target = path(u"elsewhere/somefile"_s);
    writeAllTo(target, "keep me");
    // A relative link target, read from the link's own folder, so it reaches elsewhere/somefile.
    if (planted == u"link")
        QVERIFY(::symlink("elsewhere/somefile", encoded.constData()) == 0);
    else if (planted == u"fifo")
        QVERIFY(::mkfifo(encoded.constData(), 0644) == 0);
    else
        QVERIFY(QDir().mkpath(name));

    const FileWriteResult result = writeFileAtomically(name, "#VRML V2.0 utf8\r\n", policy, Durability::Transient);
    QCOMPARE(result.ok(), written);
    // A failure must come with a detail and a success with none.
    QCOMPARE(result.detail.isEmpty(), written);
    QCOMPARE(readAllOf(target), targetWritten ? QByteArray("#VRML V2.0 utf8\r\n") : QByteArray("keep me"));
    struct stat st;
    // lstat looks at the name itself, not at what a link there points to.
    QVERIFY(::lstat(encoded.constData(), &st) == 0);
    QCOMPARE(S_ISREG(st.st_mode), nameIsFile);
    if (nameIsFile)
        QCOMPARE(readAllOf(name), "#VRML V2.0 utf8\r\n");
    // No temporary file stays behind.
    QCOMPARE(entries(), (QStringList{u"elsewhere"_s, u"preview.wrl"_s}));
}

void tst_AtomicFile::failuresSayWhy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("detail");
    QTest::newRow("missing folder") << u"missing/out.qln"_s << ENOENT << u"the folder does not exist"_s;
    QTest::newRow("folder is a file") << u"file/out.qln"_s << ENOTDIR << u"a part of the path is not a folder"_s;
    QTest::newRow("link loop") << u"loop"_s << ELOOP << u"too many symbolic links"_s;
}

void tst_AtomicFile::failuresSayWhy()
{
    QFETCH(QString, name);
    QFETCH(int, error);
    QFETCH(QString, detail);
    writeAllTo(path(u"file"_s), "x");
    // The link points at its own name, so following it loops until the system gives up with ELOOP.
    QVERIFY(::symlink("loop", QFile::encodeName(path(u"loop"_s)).constData()) == 0);
    const FileWriteResult result = writeFileAtomically(path(name), "bytes");
    QCOMPARE(result.systemError, error);
    QCOMPARE(result.detail, detail);
    // No failure may leave anything beside the two planted entries.
    QCOMPARE(entries(), (QStringList{u"file"_s, u"loop"_s}));
}

void tst_AtomicFile::fullDiskKeepsTheOldFile()
{
    FullDisk disk;
    REQUIRE_FULL_DISK(disk);
    const QString file = disk.filePath(u"scene.qln"_s);
    const QByteArray old = readFixture(u"startup.qln"_s);
    writeAllTo(file, old);
    // Every free byte is taken after the old file is written, so only the replacement can run
    // short.
    QVERIFY(disk.fill());

    // Both durabilities must fail the same way, and the old file must outlive each attempt.
    for (const Durability durability : {Durability::Synced, Durability::Transient}) {
        const FileWriteResult result = writeFileAtomically(file, "a small scene", LinkPolicy::Follow, durability);
        QCOMPARE(result.systemError, ENOSPC);
        QCOMPARE(result.detail, u"no space left on the device"_s);
        QCOMPARE(readAllOf(file), old);
        QCOMPARE(disk.entries(), QStringList{u"scene.qln"_s});
    }
}

void tst_AtomicFile::piecesMakeOneFileOrNone()
{
    writeAllTo(path(u"out.wrl"_s), "old");
    // The callback writes both pieces and then returns complete; a false return ends the write
    // with ECANCELED, as the checks below show.
    const auto writePieces = [this](bool complete) {
        return writeFileAtomically(path(u"out.wrl"_s), [complete](FileSink &sink) {
            return sink.write("first ", 6) && sink.write("second", 6) && complete;
        });
    };
    // A fill that gives up leaves the old file and nothing else.
    const FileWriteResult abandoned = writePieces(false);
    QCOMPARE(abandoned.systemError, ECANCELED);
    QCOMPARE(readAllOf(path(u"out.wrl"_s)), "old");
    QCOMPARE(entries(), QStringList{u"out.wrl"_s});

    QVERIFY(writePieces(true).ok());
    QCOMPARE(readAllOf(path(u"out.wrl"_s)), "first second");
    QCOMPARE(entries(), QStringList{u"out.wrl"_s});
}

void tst_AtomicFile::severalFilesTakeTheirNamesTogether()
{
    writeAllTo(path(u"m.mtl"_s), "old mtl");
    writeAllTo(path(u"m.obj"_s), "old obj");
    // A folder at the second name makes that part fail with EISDIR.
    QVERIFY(QDir(m_dir->path()).mkdir(u"taken.obj"_s));

    // The second part cannot be written: the first, complete already, does not take its name.
    const FileWriteResult refused =
        writeFilesAtomically({{path(u"m.mtl"_s), "new mtl"}, {path(u"taken.obj"_s), "new obj"}});
    QCOMPARE(refused.systemError, EISDIR);
    // path names the part that failed, not the first one of the group.
    QCOMPARE(refused.path, path(u"taken.obj"_s));
    QCOMPARE(readAllOf(path(u"m.mtl"_s)), "old mtl");
    QCOMPARE(entries(), (QStringList{u"m.mtl"_s, u"m.obj"_s, u"taken.obj"_s}));

    // With every part writable, both names take their new bytes in the same call.
    QVERIFY(writeFilesAtomically({{path(u"m.mtl"_s), "new mtl"}, {path(u"m.obj"_s), "new obj"}}).ok());
    QCOMPARE(readAllOf(path(u"m.mtl"_s)), "new mtl");
    QCOMPARE(readAllOf(path(u"m.obj"_s)), "new obj");
    QCOMPARE(entries(), (QStringList{u"m.mtl"_s, u"m.obj"_s, u"taken.obj"_s}));
}

QTEST_GUILESS_MAIN(tst_AtomicFile)
#include "tst_atomicfile.moc"
