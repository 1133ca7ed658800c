/*
 * Tests the program's two languages. It checks how a locale string and the LC_ALL, LC_MESSAGES and
 * LANG variables choose Japanese or English, and whether Qt's own dialogs stand in for the
 * desktop's. It runs the built editor without a display to check its --help and error text, and it
 * checks the texts that the main window, dialogs, prompts and property list show in each language.
 * It also checks where the property list's "| " bars fall with English or longer labels, and that
 * lupdate finds every Japanese string literal of the sources with a finished English translation.
 * cleanup returns to Japanese after each test and requires every top-level window to be gone.
 */
#include "dialogs/frmgeometryselect.h"
#include "dialogs/frmtransparency.h"
#include "dialogs/frmxyz.h"
#include "dialogs/frmxyzs.h"
#include "editor/commandline.h"
#include "editor/errortext.h"
#include "editor/frmmain.h"
#include "editor/propertydelegate.h"
#include "editor/propertyeditor.h"
#include "editor/propertyrows.h"
#include "export/meshexport.h"
#include "platform/language.h"
#include "scene/recordfields.h"
#include "scriptedprompts.h"
#include "testutil.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QTranslator>
#include <QXmlStreamReader>

#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

// The program speaks Japanese, or English where the locale asks for it; every text it shows has
// its English.

Q_DECLARE_METATYPE(Language)
Q_DECLARE_METATYPE(GeometryRecord)

namespace {

GeometryRecord recordOfKind(std::int16_t kind)
{
    // The start-up component with another shape kind and that kind's default parameters, and with
    // rotation switched on.
    GeometryRecord r = startupScene().front();
    r.ShapeKind = kind;
    r.ShapeParams = DefaultShapeParams(kind);
    r.Rotation.Enabled = kTrue;
    return r;
}

// The x of every row's "| " as the property list lays it out, in half-width cells.
QList<qreal> barCells(const QStringList &rows)
{
    const QFont font = propertyListFont();
    QList<qreal> cells;
    for (const QString &row : rows) {
        QTextLayout layout(row);
        layoutPropertyRow(layout, font);
        // The x of "| " divided by the width of a half-width cell; a bar at the 16th cell gives
        // 16.0, which the tests compare as qRound(cell * 100) == 1600.
        cells << layout.lineAt(0).cursorToX(int(row.indexOf(u"| "_s))) / halfWidthCell(font);
    }
    return cells;
}

// Labels longer than the English ones, to push the "| " further right.
class LongLabels : public QTranslator
{
public:
    // The translator loads no file, so it reports itself as non-empty to take part in translation.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "PropertyRows") == 0 && QString::fromUtf8(source) == u"倍率")
            return u"Scale of the shape"_s;
        if (qstrcmp(context, "ShapeParams") == 0 && QString::fromUtf8(source) == u"アドレス")
            return u"Address of the VRML file"_s;
        // A null string for any other text, so it keeps the translation it would have had without
        // this translator.
        return QString();
    }
};

// A C or C++ string literal's text, its escapes read.
QString unescaped(const QString &literal)
{
    QString text;
    for (qsizetype i = 0; i < literal.size(); ++i) {
        // A backslash at the very end is kept as it is.
        if (literal.at(i) != u'\\' || i + 1 == literal.size()) {
            text += literal.at(i);
            continue;
        }
        const QChar next = literal.at(++i);
        text += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next == u't' ? QChar(u'\t') : next;
    }
    return text;
}

// The string literals of a source file outside its comments.
QStringList stringLiterals(const QString &source)
{
    QStringList literals;
    bool blockComment = false;
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        if (blockComment) {
            if (source.mid(i, 2) == u"*/") {
                blockComment = false;
                ++i;
            }
        } else if (source.mid(i, 2) == u"/*") {
            blockComment = true;
        } else if (source.mid(i, 2) == u"//") {
            // A line comment runs to the newline; if none is left, the rest of the file is
            // comment.
            i = source.indexOf(u'\n', i);
            if (i < 0)
                break;
        } else if (c == u'"' || c == u'\'') {
            qsizetype end = i + 1;
            while (end < source.size() && source.at(end) != c)
                end += source.at(end) == u'\\' ? 2 : 1;
            if (c == u'"')
                literals << unescaped(source.mid(i + 1, end - i - 1));
            // i lands on the closing quote and the loop's ++i steps past it.
            i = end;
        }
    }
    return literals;
}

// The text of a .ts element, its <byte value="xd"/> elements read as the characters they stand for.
QString tsText(QXmlStreamReader &xml)
{
    QString text;
    // Called just after the element's start has been read, so depth starts at 1 and the loop stops
    // on that element's own end.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::Characters:
            text += xml.text();
            break;
        case QXmlStreamReader::StartElement:
            ++depth;
            if (xml.name() == u"byte")
                text += QChar(xml.attributes().value(u"value"_s).mid(1).toUShort(nullptr, 16));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace

class tst_Language : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void languageOfTheLocale_data();
    void languageOfTheLocale();
    void languageOfTheEnvironment_data();
    void languageOfTheEnvironment();
    void commandLineLanguage_data();
    void commandLineLanguage();
    void textsInEachLanguage_data();
    void textsInEachLanguage();
    void englishPropertyRowsAlign_data();
    void englishPropertyRowsAlign();
    void longerLabelsMoveTheBarForEveryRow();
    void everyTextHasItsEnglish();
};

void tst_Language::cleanup()
{
    // Japanese is the state each test starts from; englishPropertyRowsAlign checks for the
    // Japanese font before switching.
    useLanguage(Language::Japanese);
    // Every widget in the tests lives on the stack, so all of them must be gone once a test
    // returns.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

// The language of each locale, and the one the desktop's own dialogs speak there ("" another).
void tst_Language::languageOfTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("desktop");
    QTest::newRow("none") << QString() << Language::Japanese << u"en"_s;
    QTest::newRow("C") << u"C"_s << Language::Japanese << u"en"_s;
    QTest::newRow("C.UTF-8") << u"C.UTF-8"_s << Language::Japanese << u"en"_s;
    QTest::newRow("C.utf8") << u"C.utf8"_s << Language::Japanese << u"en"_s;
    QTest::newRow("POSIX") << u"POSIX"_s << Language::Japanese << u"en"_s;
    QTest::newRow("ja_JP.UTF-8") << u"ja_JP.UTF-8"_s << Language::Japanese << u"ja"_s;
    QTest::newRow("ja_JP.eucJP") << u"ja_JP.eucJP"_s << Language::Japanese << u"ja"_s;
    QTest::newRow("ja") << u"ja"_s << Language::Japanese << u"ja"_s;
    QTest::newRow("en_US.UTF-8") << u"en_US.UTF-8"_s << Language::English << u"en"_s;
    QTest::newRow("en_GB") << u"en_GB"_s << Language::English << u"en"_s;
    QTest::newRow("de_DE.UTF-8@euro") << u"de_DE.UTF-8@euro"_s << Language::English << QString();
    QTest::newRow("zh_CN.UTF-8") << u"zh_CN.UTF-8"_s << Language::English << QString();
    QTest::newRow("jv_ID (not Japanese)") << u"jv_ID"_s << Language::English << QString();
    QTest::newRow("eo (not English)") << u"eo"_s << Language::English << QString();
}

void tst_Language::languageOfTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(Language, language);
    QFETCH(QString, desktop);
    QCOMPARE(languageOfLocale(locale), language);
    // Both languages, as --lang may choose either.
    QCOMPARE(desktopDialogsSpeak(locale, Language::Japanese), desktop == u"ja");
    QCOMPARE(desktopDialogsSpeak(locale, Language::English), desktop == u"en");
}

// The locale comes from the environment; where the desktop's dialogs would speak another language
// than the one chosen, Qt's own are used.
void tst_Language::languageOfTheEnvironment_data()
{
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<Language>("language");
    QTest::addColumn<bool>("qtDialogs");
    QTest::newRow("nothing set") << QString() << QString() << QString() << Language::Japanese << true;
    QTest::newRow("LANG English") << QString() << QString() << u"en_US.UTF-8"_s << Language::English << false;
    QTest::newRow("LANG German") << QString() << QString() << u"de_DE.UTF-8"_s << Language::English << true;
    QTest::newRow("LANG C") << QString() << QString() << u"C.UTF-8"_s << Language::Japanese << true;
    QTest::newRow("LC_MESSAGES before LANG")
        << QString() << u"ja_JP.UTF-8"_s << u"en_US.UTF-8"_s << Language::Japanese << false;
    QTest::newRow("LC_ALL before both") << u"fr_FR.UTF-8"_s << u"ja_JP.UTF-8"_s << u"ja_JP.UTF-8"_s << Language::English
                                        << true;
}

void tst_Language::languageOfTheEnvironment()
{
    QFETCH(QString, lcAll);
    QFETCH(QString, lcMessages);
    QFETCH(QString, lang);
    QFETCH(Language, language);
    QFETCH(bool, qtDialogs);
    // The three variables are saved first and restored before any comparison, so a failing
    // QCOMPARE, which returns at once, cannot leave them changed for later rows.
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
    const char *names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    const QString values[] = {lcAll, lcMessages, lang};
    for (int i = 0; i < 3; ++i)
        values[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], values[i].toUtf8());
    const Language found = systemLanguage();
    useLanguage(found);
    // useLanguage is what sets this attribute, so it is read right after the call, while the
    // test's variables are still in place.
    const bool usesQtDialogs = QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs);
    for (int i = 0; i < 3; ++i)
        saved[i].isEmpty() ? qunsetenv(names[i]) : qputenv(names[i], saved[i]);
    QCOMPARE(found, language);
    QCOMPARE(usesQtDialogs, qtDialogs);
}

// The program itself, with no display: its --help speaks the language chosen.
void tst_Language::commandLineLanguage_data()
{
    QTest::addColumn<QString>("lang"); // LANG, "" unset
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says"); // on standard output, or for exit 2 on standard error
    const QStringList help{u"--help"_s};
    const QString ja = u"このヘルプを表示します。"_s;
    const QString en = u"Shows this help."_s;
    QTest::newRow("LANG unset") << QString() << help << 0 << ja;
    QTest::newRow("LANG=C") << u"C"_s << help << 0 << ja;
    QTest::newRow("LANG=ja_JP.UTF-8") << u"ja_JP.UTF-8"_s << help << 0 << ja;
    QTest::newRow("LANG=en_US.UTF-8") << u"en_US.UTF-8"_s << help << 0 << en;
    QTest::newRow("LANG=de_DE.UTF-8") << u"de_DE.UTF-8"_s << help << 0 << en;
    QTest::newRow("--lang ja over English")
        << u"en_US.UTF-8"_s << QStringList{u"--lang"_s, u"ja"_s, u"--help"_s} << 0 << ja;
    QTest::newRow("--lang=en over C") << u"C"_s << QStringList{u"--lang=en"_s, u"--help"_s} << 0 << en;
    QTest::newRow("--lang fr") << u"C"_s << QStringList{u"--lang"_s, u"fr"_s} << 2
                               << u"plovera: --lang には ja か en を指定してください。"_s;
    QTest::newRow("--lang fr, English") << u"en_GB.UTF-8"_s << QStringList{u"--lang"_s, u"fr"_s} << 2
                                        << u"plovera: --lang takes ja or en."_s;
    QTest::newRow("Qt's message in English")
        << u"en_US.UTF-8"_s << QStringList{u"--bogus"_s} << 2 << u"plovera: Unknown option 'bogus'."_s;
    QTest::newRow("Qt's message in Japanese") << u"C"_s << QStringList{u"--bogus"_s} << 2 << u"bogus"_s;
}

void tst_Language::commandLineLanguage()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without DISPLAY or WAYLAND_DISPLAY the child runs without a display, and with the locale
    // variables removed only the row's LANG applies.
    for (const QString &name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"LC_ALL"_s, u"LC_MESSAGES"_s, u"LANG"_s})
        env.remove(name);
    if (!lang.isEmpty())
        env.insert(u"LANG"_s, lang);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PLOVERA_EDITOR), arguments);
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), exitCode);
    // Exit 0 is checked on standard output, any other code on standard error.
    const QString out = QString::fromUtf8(exitCode == 0 ? p.readAllStandardOutput() : p.readAllStandardError());
    QVERIFY2(out.contains(says), qPrintable(out));
    // For Qt's own message in Japanese only the option's name can be matched, so the English
    // wording must be absent.
    if (exitCode == 2 && says == u"bogus")
        QVERIFY2(!out.contains(u"Unknown option"_s), qPrintable(out)); // Qt's own text, in Japanese
}

void tst_Language::textsInEachLanguage_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QStringList>("texts");
    // The texts pair up in order with the list that textsInEachLanguage builds: 13 shown texts,
    // then the 10 collected from dialogs, prompts and the font. In Japanese, the transparency
    // dialog has no label, so "(no caption)" stands in the list.
    QTest::newRow("Japanese") << Language::Japanese
                              << QStringList{
                                     u"新規作成(&N)"_s,
                                     u"Plovera - (無題)"_s,
                                     u"部品"_s,
                                     u"図形の選択"_s,
                                     u"○通常色\t| 1 1 1"_s,
                                     u"　－半径\t| 0.5"_s,
                                     u"「部品 1」の倍率"_s,
                                     u"部品 1"_s,
                                     u"通常色 (赤)"_s,
                                     u"glTFバイナリ(*.glb)"_s,
                                     u"部品は 32768 個までです。これ以上追加できません。"_s,
                                     u"ディスクの空き容量が足りません。"_s,
                                     u"はい"_s,
                                     u"回転方向・倍率の入力 - 部品 1"_s,
                                     u"回転率(&S)："_s,
                                     u"X(&X)"_s,
                                     u"(no caption)"_s,
                                     u"新しい名前を入力してください"_s,
                                     u"URLを入力してください。\r\n"_s,
                                     u"ファイル「gone.qln」が見つかりません。最近使ったファイルの一覧から外します。"_s,
                                     u"Quillon(*.qln);;すべてのファイル(*)"_s,
                                     u"クリップボードの内容は部品として貼り付けられません。 | malformed JSON at byte"_s,
                                     u"IPAGothic"_s};
    QTest::newRow("English")
        << Language::English
        << QStringList{u"&New"_s,
                       u"Plovera - (Untitled)"_s,
                       u"Components"_s,
                       u"Choose a Shape"_s,
                       u"○Diffuse\t| 1 1 1"_s,
                       u"　－Radius\t| 0.5"_s,
                       u"Scale of \"Component 1\""_s,
                       u"Component 1"_s,
                       u"Diffuse (red)"_s,
                       u"glTF binary (*.glb)"_s,
                       u"A scene holds at most 32768 components. No more can be added."_s,
                       u"There is not enough space on the disk."_s,
                       u"&Yes"_s,
                       u"Rotation - Component 1"_s,
                       u"Angle in radians (&S):"_s,
                       u"&X:"_s,
                       u"&Transparency:"_s,
                       u"Enter the new name."_s,
                       u"Enter the path of the VRML file.\r\n"_s,
                       u"The file \"gone.qln\" cannot be found. It has been removed from the list of recent files."_s,
                       u"Plovera scenes (*.qln);;All files (*)"_s,
                       u"The clipboard holds nothing that can be pasted as components. | malformed JSON at byte"_s,
                       u"DejaVu Sans Mono"_s};
}

void tst_Language::textsInEachLanguage()
{
    QFETCH(Language, language);
    QFETCH(QStringList, texts);
    useLanguage(language);
    ScriptedPrompts prompts;
    RecordingPreview preview;
    frmMain window(prompts, preview);
    frmGeometrySelect select(&window);
    // The window's own first component, named 部品 1 or Component 1 by language, supplies the
    // property rows and the step text.
    const GeometryRecord cone = window.sceneDocument().front();
    const QStringList rows = propertyRows(cone);
    QDialogButtonBox buttons(QDialogButtonBox::Yes);

    // The property dialogs and boxes as the property editor opens them; every dialog is cancelled.
    QStringList dialogTexts;
    // The callback runs for each dialog the editor opens and collects the rotation dialog's title,
    // the labels bound to txtS and the X caption.
    PropertyEditor editor(
        &window, prompts,
        [&dialogTexts](QDialog &dialog) {
            if (const auto *rotation = qobject_cast<frmXYZS *>(&dialog)) {
                dialogTexts << rotation->windowTitle();
                for (const QLabel *label : rotation->findChildren<QLabel *>()) {
                    if (label->buddy() == rotation->txtS)
                        dialogTexts << label->text();
                }
            } else if (const auto *xyz = qobject_cast<frmXYZ *>(&dialog)) {
                dialogTexts << xyz->lblCapX->text();
            }
        },
        PropertyPreview{{}, [] {}, [] {}});
    GeometryRecord box = recordOfKind(ShapeKind::Box);
    // Rows 2 and 10 of a box open the dialogs whose texts the callback reads.
    editor.edit(box, 2, 0);
    editor.edit(box, 10, 0);
    frmTransparency transparency;
    const auto *caption = transparency.findChild<QLabel *>();
    dialogTexts << (caption ? caption->text() : u"(no caption)"_s);
    if (caption)
        QCOMPARE(caption->buddy(), static_cast<QWidget *>(transparency.txtTransparency));
    // Three empty answers for the prompts that the steps below raise.
    prompts.answers << QString() << QString() << QString();
    editor.edit(box, 0, 0);
    GeometryRecord external = recordOfKind(ShapeKind::External);
    editor.edit(external, 10, 0);
    window.openRecentFile(u"gone.qln"_s);
    window.mnuFileOpen->trigger();
    QGuiApplication::clipboard()->setText(u"not a scene"_s);
    window.mnuEditPaste_Click();
    // An open prompt gives its filter, any other its text, with any details after " | ", as in the
    // clipboard row.
    for (const ScriptedPrompts::Shown &asked : prompts.shown)
        dialogTexts << (asked.kind == u"open"_s ? asked.filter : asked.text) +
                           (asked.details.isEmpty() ? QString() : u" | "_s + asked.details);
    dialogTexts << QFontInfo(propertyListFont()).family();
    // Ten dialog texts keep the position-by-position match with the expected list.
    QCOMPARE(dialogTexts.size(), 10);
    QVERIFY(prompts.unexpected.isEmpty());

    const QStringList shown = QStringList{window.mnuFileNew->text(),
                                          window.windowTitle(),
                                          window.Frame1->title(),
                                          select.windowTitle(),
                                          rows.at(4),
                                          rows.at(10),
                                          propertyStepText(cone, 3),
                                          cone.Name,
                                          recordFieldLabel(u"Color1.X"_s),
                                          meshFormatFilters().section(u";;"_s, 0, 0),
                                          tooManyComponentsText(),
                                          exportFailedText({ENOSPC, u"no space left on the device"_s}),
                                          buttons.button(QDialogButtonBox::Yes)->text()}
                              << dialogTexts;
    QCOMPARE(shown.size(), texts.size());
    // Each shown text need only contain its expected text, so accelerators and surrounding words
    // may differ.
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY2(shown.at(i).contains(texts.at(i)), qPrintable(shown.at(i) + u" ≠ "_s + texts.at(i)));
}

void tst_Language::englishPropertyRowsAlign_data()
{
    QTest::addColumn<GeometryRecord>("record");
    // Kinds -1 to 4, six rows.
    for (std::int16_t kind = -1; kind <= 4; ++kind)
        QTest::addRow("kind %d", int(kind)) << recordOfKind(kind);
}

void tst_Language::englishPropertyRowsAlign()
{
    QFETCH(GeometryRecord, record);
    QCOMPARE(QFontInfo(propertyListFont()).family(), u"IPAGothic"_s);
    useLanguage(Language::English);
    // A Latin font, where "2.5" cannot be taken for "2,5"; the Japanese characters and the marks
    // come from the Japanese one, and the rows still align.
    QCOMPARE(QFontInfo(propertyListFont()).family(), u"DejaVu Sans Mono"_s);
    const QStringList rows = propertyRows(record);
    QVERIFY(rows.at(0).startsWith(u"－Name\t"_s));
    // The English labels fit before the second tab stop, as the Japanese do.
    for (const qreal cell : barCells(rows))
        QCOMPARE(qRound(cell * 100), 1600);
    useLanguage(Language::Japanese);
    for (const qreal cell : barCells(propertyRows(record)))
        QCOMPARE(qRound(cell * 100), 1600);
}

void tst_Language::longerLabelsMoveTheBarForEveryRow()
{
    LongLabels longer;
    // The translator is installed only while the rows are built; the rows already hold the labels
    // once it is removed.
    QCoreApplication::installTranslator(&longer);
    QStringList rows;
    for (std::int16_t kind : {ShapeKind::Cylinder, ShapeKind::External})
        rows << propertyRows(recordOfKind(kind));
    QCoreApplication::removeTranslator(&longer);
    QVERIFY(rows.contains(u"×Scale of the shape\t\t| 0 0 0"_s));
    // "　－Address of the VRML file" fills 28 cells: every bar moves to the next stop, 32.
    for (const qreal cell : barCells(rows))
        QCOMPARE(qRound(cell * 100), 3200);
}

// Every Japanese text of the sources goes through tr() (or a translate() of its own), and the
// English translation holds every one of them.
void tst_Language::everyTextHasItsEnglish()
{
    QStringList files;
    // Every .h, .cpp and .c file under src and app, in sorted order.
    for (const QString &folder : {u"src"_s, u"app"_s}) {
        QDirIterator it(QStringLiteral(PLOVERA_SOURCE_DIR "/") + folder, {u"*.h"_s, u"*.cpp"_s, u"*.c"_s}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    files.sort();
    // Headers first, so that the classes are known where their texts are.
    std::stable_partition(files.begin(), files.end(), [](const QString &f) { return f.endsWith(u".h"_s); });

    QTemporaryDir dir;
    const QString ts = dir.filePath(u"plovera_en.ts"_s);
    QVERIFY(QFile::copy(QStringLiteral(PLOVERA_TRANSLATIONS), ts));
    // The copy is made writable for its owner so that lupdate can rewrite it even if the original
    // is read-only.
    QFile(ts).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QProcess lupdate;
    // -no-obsolete drops entries whose texts are no longer in the sources, so only texts in use
    // are checked.
    lupdate.start(QStringLiteral(PLOVERA_LUPDATE),
                  QStringList{u"-locations"_s, u"none"_s, u"-no-obsolete"_s, u"-source-language"_s, u"ja_JP"_s,
                              u"-target-language"_s, u"en"_s}
                      << files << QStringList{u"-ts"_s, ts});
    QVERIFY(lupdate.waitForFinished(120000));
    QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());

    QXmlStreamReader xml(readAllOf(ts));
    QSet<QString> sources;
    QStringList untranslated;
    QString source;
    // Each source element comes before its translation, so the last source read names the text
    // that an unfinished or empty translation lacks.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"source") {
            source = tsText(xml);
            sources.insert(source);
        } else if (xml.name() == u"translation") {
            const bool unfinished = xml.attributes().value(u"type"_s) == u"unfinished";
            if (unfinished || tsText(xml).isEmpty())
                untranslated << source;
        }
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY2(untranslated.isEmpty(), qPrintable(u"no English for: "_s + untranslated.join(u" | "_s)));

    // Hiragana, katakana and CJK unified ideographs; a literal with any of them that is not a .ts
    // source counts as bare.
    static const QRegularExpression japanese(u"[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"_s);
    QStringList bare;
    for (const QString &path : files) {
        // Literals are compared after stringLiterals has read their escapes, so each must equal
        // the source text exactly as lupdate recorded it.
        for (const QString &literal : stringLiterals(QString::fromUtf8(readAllOf(path)))) {
            if (literal.contains(japanese) && !sources.contains(literal))
                bare << QFileInfo(path).fileName() + u": "_s + literal;
        }
    }
    QVERIFY2(bare.isEmpty(), qPrintable(u"texts outside tr(): "_s + bare.join(u" | "_s)));
}

QTEST_MAIN(tst_Language)
#include "tst_language.moc"
