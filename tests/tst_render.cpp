#include "files/vrmlwriter.h"
#include "render/offscreen.h"
#include "render/vrmldocument.h"
#include "render/vrmlloader.h"
#include "render/vrmlsplit.h"
#include "testutil.h"
#include "vrmlfixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Reading VRML the program's way and drawing it, with no display: pictures are drawn offscreen.
class tst_Render : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void refusesInlineCycles();
    void rebuildsOnlyWhatChanged();
    void leavesOutABrokenComponent();
    void splitsOnlyPlainFiles_data();
    void splitsOnlyPlainFiles();

private:
    QString write(const QString &name, const QByteArray &text);
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// The colour at the middle of a picture of the scene, its camera fitted to it.
Pixel centre(const CoinRef<SoSeparator> &scene)
{
    const OffscreenImage picture = renderOffscreen(scene, 200, 200);
    if (!picture.ok())
        qFatal("cannot draw: %s", qPrintable(picture.detail));
    return {picture.image.pixelColor(100, 100)};
}

} // namespace

void tst_Render::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

QString tst_Render::write(const QString &name, const QByteArray &text)
{
    const QString file = path(name);
    QDir().mkpath(QFileInfo(file).absolutePath());
    writeAllTo(file, text);
    return file;
}

void tst_Render::refusesInlineCycles()
{
    write(u"a.wrl"_s, kHeader + "Inline{url \"b.wrl\"}\n" + shape("1 0 0", "Box{}"));
    write(u"b.wrl"_s, kHeader + "Inline{url \"a.wrl\"}\n");
    const QString self = write(u"self.wrl"_s, kHeader + "Inline{url \"self.wrl\"}\n" + shape("1 0 0", "Box{}"));
    for (const QString &name : {u"a.wrl"_s, u"self.wrl"_s}) {
        const VrmlLoadResult result = loadVrml(path(name));
        QVERIFY2(result.ok(), qPrintable(result.detail));
        QVERIFY2(result.warnings.join(u' ').contains(u"includes itself"_s), qPrintable(result.warnings.join(u' ')));
    }
    // A deep chain ends at the depth limit instead of exhausting the stack.
    for (int i = 0; i < 40; ++i)
        write(u"chain%1.wrl"_s.arg(i), kHeader + "Inline{url \"chain" + QByteArray::number(i + 1) + ".wrl\"}\n");
    const VrmlLoadResult chain = loadVrml(path(u"chain0.wrl"_s));
    QVERIFY(chain.ok());
    QVERIFY(chain.warnings.join(u' ').contains(u"deep"_s));
    VrmlDocument document;
    QVERIFY(document.read(self).ok());
    QVERIFY(centre(document.root()).red());
    // Addresses that are not local files are never fetched.
    QVERIFY(resolveAddress(u"http://example.com/a.wrl"_s, path(QString())).isEmpty());
    QCOMPARE(resolveAddress(u"sub\\a.wrl"_s, u"/x"_s), u"/x/sub/a.wrl"_s);
}

void tst_Render::rebuildsOnlyWhatChanged()
{
    Scene scene(3, startupScene().front());
    scene[1].Position.X = SettingValue(u"1"_s);
    scene[2].Position.X = SettingValue(u"-1"_s);
    const QString file = write(u"preview.wrl"_s, VrmlText(scene));
    VrmlDocument document;
    QVERIFY(document.read(file).ok());
    const int built = document.nodesBuilt();
    QCOMPARE(built, 3);
    QVERIFY(centre(document.root()).lightGrey());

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
    QVERIFY2(status.warnings.front().startsWith(file + u" (line 4): "_s), qPrintable(status.warnings.front()));
    // Broken after a good read: only that component is left out.
    write(u"scene.wrl"_s, kHeader + shape("1 0 0", "Cone{}") + "Transform{translation 0 0 0}\n");
    QCOMPARE(document.read(file).warnings, QStringList());
    write(u"scene.wrl"_s, kHeader + shape("1 0 0", "Cone{}") + "\nTransform{translation 0 0 x}\n");
    status = document.read(file);
    QCOMPARE(status.warnings.size(), 1);
    QVERIFY(status.warnings.front().startsWith(file + u" (line 4): "_s));
    QVERIFY(centre(document.root()).red());
}

void tst_Render::splitsOnlyPlainFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("nodes"); // -1: read whole
    QTest::newRow("our files") << VrmlText(Scene(2, startupScene().front())) << 2;
    QTest::newRow("braces in strings and comments") << kHeader + "# a { comment\nInline{url \"a}\\\"{.wrl\"}\nShape{}\n"
                                                    << 2;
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
        QCOMPARE(status.warnings, QStringList());
        QVERIFY(centre(document.root()).red());
    }
}

QTEST_GUILESS_MAIN(tst_Render)
#include "tst_render.moc"
