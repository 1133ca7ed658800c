#include "testutil.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs the converter program itself. Arguments name files by "@name": a fixture from tests/data
// when it exists there, otherwise a path in the test's temporary folder.
class tst_Convert : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void converts_data();
    void converts();
    void refuses_data();
    void refuses();
    void helpAndVersion();

private:
    struct Result
    {
        int exitCode = -1;
        QByteArray out, err;
    };
    Result run(const QStringList &arguments);
    QString resolve(const QString &arg) const;
    QTemporaryDir m_dir;
};

void tst_Convert::initTestCase()
{
    QVERIFY(m_dir.isValid());
    writeAllTo(m_dir.filePath(u"folder-is-a-file"_s), "x");
    writeAllTo(m_dir.filePath(u"broken.qln"_s), readFixture(u"startup.qln"_s).left(100));
    QByteArray json = readFixture(u"startup.json"_s);
    writeAllTo(m_dir.filePath(u"accent.json"_s), QByteArray(json).replace("部品 1", "café"));
    writeAllTo(m_dir.filePath(u"badangle.json"_s), QByteArray(json).replace("\"angle\": 0", "\"angle\": false"));
}

QString tst_Convert::resolve(const QString &arg) const
{
    if (!arg.startsWith(u'@'))
        return arg;
    const QString fixture = QStringLiteral(PLOVERA_TEST_DATA "/") + arg.mid(1);
    return QFile::exists(fixture) ? fixture : m_dir.filePath(arg.mid(1));
}

tst_Convert::Result tst_Convert::run(const QStringList &arguments)
{
    QStringList resolved;
    for (const QString &arg : arguments)
        resolved << resolve(arg);
    QProcess p;
    p.start(QStringLiteral(PLOVERA_CONVERT), resolved);
    if (!p.waitForFinished(60000))
        qFatal("converter did not finish");
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

void tst_Convert::converts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");  // "@name" of the file written, or "-" for standard output
    QTest::addColumn<QString>("expected"); // the fixture it must equal
    QTest::newRow("qln to wrl") << QStringList{u"@startup.qln"_s, u"@a.wrl"_s} << u"@a.wrl"_s << u"startup.wrl"_s;
    QTest::newRow("qln to json") << QStringList{u"@startup.qln"_s, u"@a.json"_s} << u"@a.json"_s << u"startup.json"_s;
    QTest::newRow("json to qln") << QStringList{u"@startup.json"_s, u"@b.qln"_s} << u"@b.qln"_s << u"startup.qln"_s;
    QTest::newRow("json to stdout") << QStringList{u"@startup.json"_s, u"-"_s} << u"-"_s << u"startup.wrl"_s;
    QTest::newRow("upper-case suffix") << QStringList{u"@startup.qln"_s, u"@C.WRL"_s} << u"@C.WRL"_s << u"startup.wrl"_s;
}

void tst_Convert::converts()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(QString, expected);
    const Result r = run(arguments);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(r.err.isEmpty());
    QCOMPARE(output == u"-"_s ? r.out : readAllOf(resolve(output)), readFixture(expected));
}

void tst_Convert::refuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // the start of standard error, after resolving "@name"
    QTest::addColumn<QString>("output");  // a file that must not exist afterwards

    QTest::newRow("no arguments") << QStringList{} << 2 << u"plovera-convert: expected INPUT and OUTPUT"_s << QString();
    QTest::newRow("three files") << QStringList{u"@startup.qln"_s, u"@x.wrl"_s, u"@y.wrl"_s} << 2
                                 << u"plovera-convert: expected INPUT and OUTPUT"_s << u"@x.wrl"_s;
    QTest::newRow("unknown option") << QStringList{u"--fast"_s, u"@startup.qln"_s, u"@x.wrl"_s} << 2
                                    << u"plovera-convert: unknown option --fast"_s << u"@x.wrl"_s;
    QTest::newRow("size without an image") << QStringList{u"@startup.qln"_s, u"@x.wrl"_s, u"--size"_s, u"10x10"_s} << 2
                                           << u"plovera-convert: --size"_s << u"@x.wrl"_s;
    QTest::newRow("png output") << QStringList{u"@startup.qln"_s, u"@x.png"_s} << 2 << u"plovera-convert: @x.png"_s
                                << u"@x.png"_s;
    QTest::newRow("wrl input") << QStringList{u"@startup.wrl"_s, u"@x.qln"_s} << 2 << u"plovera-convert: @startup.wrl"_s
                               << u"@x.qln"_s;
    QTest::newRow("unknown output") << QStringList{u"@startup.qln"_s, u"@x.txt"_s} << 2 << u"plovera-convert: @x.txt"_s
                                    << u"@x.txt"_s;
    QTest::newRow("missing input") << QStringList{u"@missing.qln"_s, u"@x.wrl"_s} << 1
                                   << u"plovera-convert: @missing.qln: "_s << u"@x.wrl"_s;
    QTest::newRow("broken scene file") << QStringList{u"@broken.qln"_s, u"@x.wrl"_s} << 1
                                       << u"plovera-convert: @broken.qln: the file ends inside record 0"_s << u"@x.wrl"_s;
    QTest::newRow("bad JSON member") << QStringList{u"@badangle.json"_s, u"@x.wrl"_s} << 1
                                     << u"plovera-convert: @badangle.json: components[0].rotation.angle: "_s
                                     << u"@x.wrl"_s;
    QTest::newRow("unwritable output") << QStringList{u"@startup.qln"_s, u"@folder-is-a-file/x.wrl"_s} << 1
                                       << u"plovera-convert: @folder-is-a-file/x.wrl: "_s
                                       << u"@folder-is-a-file/x.wrl"_s;
    QTest::newRow("text code page 932 lacks") << QStringList{u"@accent.json"_s, u"@x.qln"_s} << 1
                                              << u"plovera-convert: @x.qln: component 0 (café), Name: \"é\""_s
                                              << u"@x.qln"_s;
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
    for (const QString &arg : arguments)
        expected.replace(arg, resolve(arg));
    if (output.startsWith(u'@'))
        expected.replace(output, resolve(output));
    const QString err = QString::fromUtf8(r.err);
    QVERIFY2(err.startsWith(expected), qPrintable(err));
    QCOMPARE(err.contains(u"Usage: plovera-convert"_s), exitCode == 2);
    if (exitCode == 1)
        QCOMPARE(err.count(u'\n'), 1);
    if (!output.isEmpty())
        QVERIFY(!QFile::exists(resolve(output)));
    QVERIFY(r.out.isEmpty());
}

void tst_Convert::helpAndVersion()
{
    const Result help = run({u"--help"_s});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.startsWith("Usage: plovera-convert INPUT OUTPUT"));
    const Result version = run({u"--version"_s});
    QCOMPARE(version.exitCode, 0);
    QVERIFY(QRegularExpression(u"^plovera-convert \\d+\\.\\d+\\.\\d+\n$"_s).match(QString::fromUtf8(version.out)).hasMatch());
}

QTEST_GUILESS_MAIN(tst_Convert)
#include "tst_convert.moc"
