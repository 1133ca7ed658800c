/*
 * Tests the editor's desktop behaviour through Qt Test: command-line parsing and the editor
 * binary's own output, drag and drop onto the main window, recent files kept in QSettings,
 * settings and recovery files that must be passed over, recovery copies across real processes, and
 * the icon images. Before each test slot, init gives it a fresh temporary folder, scripted prompts
 * and a recording preview. Afterwards, cleanup kills every process the test started, requires that
 * no prompt went unanswered, and checks that no top-level widget is left. main either becomes
 * recoveryChild, when its first argument is --recovery-child, or runs the test object; startChild
 * depends on this by starting this same binary. The test and its child speak only through the
 * child's standard output lines "edited" and "dialog", which startChild waits for before it
 * returns.
 */
#include "editor/commandline.h"
#include "editor/editorsettings.h"
#include "editor/errortext.h"
#include "editor/frmmain.h"
#include "editor/modelimportcommand.h"
#include "editor/scenerecovery.h"
#include "files/jsonscene.h"
#include "files/scenefile.h"
#include "fulldisk.h"
#include "platform/programicon.h"
#include "platform/prompts.h"
#include "platform/version.h"
#include "preview/frmpreview.h"
#include "preview/previewcontroller.h"
#include "preview/vrmlbrowser.h"
#include "scene/paths.h"
#include "scriptedprompts.h"
#include "testutil.h"
#include "vrml/vrmlsetup.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <semaphore>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The editor on the Linux desktop: its command line, files dropped on it, recent files kept
// between runs, the recovery copy of an unsaved scene, and its icon.
//
// Recovery is tried against real processes: this program runs itself as an editor (see
// recoveryChild below), which the test ends by a signal or lets end by itself.

namespace {

// The exact text asked at start-up when a copy left by another run is found;
// recoveryAfterAnUncleanEnd compares the first prompt shown with it.
const QString kRecoveryQuestion = u"保存されていない変更が見つかりました。復元しますか？"_s;
// The question asked before a dropped scene replaces one with unsaved changes; drops compares the
// first prompt with it whenever the row scripts an answer.
const QString kDiscardQuestion = u"現在作成中のファイルの内容は消えますが、よろしいですか？"_s;

// The component the recovery child adds to its scene.
GeometryRecord addedComponent(const QString &name)
{
    // Starts from the default record so that only the fields set here differ; the child and the
    // test both build the component through this function, so a restored scene can compare equal
    // to editedScene.
    GeometryRecord r;
    InitDefaultRecord(r);
    r.Name = name;
    r.ShapeKind = ShapeKind::Box;
    r.ShapeParams = DefaultShapeParams(ShapeKind::Box);
    // Fixed colour values, the same in the child and in the test, so the record the child keeps
    // equals the one the test expects.
    r.Color1 = {SettingValue(u"0.25"_s), SettingValue(std::int16_t(0)), SettingValue(u"0"_s), kTrue};
    return r;
}

// The scene of the file (the start-up scene for none) with the component added.
Scene editedScene(const QString &file, const QString &name)
{
    // An untitled child edits a fresh window's scene, so the start-up scene is the base; a file
    // that cannot be read stops the whole run with qFatal rather than comparing against a wrong
    // scene.
    Scene scene = startupScene();
    if (!file.isEmpty() && !LoadSceneFile(file, scene).ok())
        qFatal("cannot read %s", qPrintable(file));
    // Appended last, matching the child's insert after the current component in a freshly opened
    // scene.
    scene.push_back(addedComponent(name));
    return scene;
}

// An editor whose scene has unsaved changes: arguments FOLDER INTERVAL_MS FILE|- NAME MODE. It
// writes "edited" once its scene is changed; MODE "wait" waits for the end the test gives it, "end"
// closes the window (answering No to saving) once its copy is written. MODE "about", "question"
// (New asks whether the changes may go), "open" (the file dialog) or "add" (the kinds of
// component) waits with that modal dialog open, the real one, writing "dialog" once it is; MODE
// "read" has the preview read the scene, the read held up for good (another thread holds Coin),
// and writes "dialog" once the read has begun.
int recoveryChild(int argc, char *argv[])
{
    // The child needs a QApplication of its own; main calls this before any test object exists, so
    // it is the whole process.
    QApplication app(argc, argv);
    // mid(2) drops the program name and "--recovery-child"; any count but five returns 3, so the
    // child ends without printing "edited" and startChild only warns.
    const QStringList args = QCoreApplication::arguments().mid(2);
    if (args.size() != 5)
        return 3;
    const QString folder = args.at(0);
    // startChild passes "-" for an empty file, since an empty argument would be hard to tell
    // apart.
    const QString file = args.at(2) == u"-" ? QString() : args.at(2);
    const QString mode = args.at(4);
    // Maps a MODE to the menu slot that opens its real modal dialog; a mode not found here
    // ("wait", "end", "read") leaves the window on the scripted prompts.
    const std::map<QString, void (frmMain::*)()> dialogs{{u"about"_s, &frmMain::mnuHelpVerinfo_Click},
                                                         {u"question"_s, &frmMain::mnuFileNew_Click},
                                                         {u"open"_s, &frmMain::mnuFileOpen_Click},
                                                         {u"add"_s, &frmMain::mnuGeometryAdd_Click}};
    const auto dialog = dialogs.find(mode);
    ScriptedPrompts prompts;
    QtPrompts shown;
    RecordingPreview preview;
    // With a dialog mode the window gets QtPrompts, so the dialog is a real modal widget running
    // its own event loop; otherwise ScriptedPrompts answers without blocking.
    frmMain window(dialog == dialogs.end() ? static_cast<Prompts &>(prompts) : shown, preview);
    // The test picks the interval: 50 ms for an autosave soon after the change, an hour for none
    // before the end it causes.
    window.enableRecovery(folder, std::chrono::milliseconds(args.at(1).toInt()));
    window.show();
    // Exit code 4 when the given scene file cannot be opened.
    if (!file.isEmpty() && !window.openFile(file))
        return 4;
    // One Paste step makes the scene modified, which is what lets a recovery copy be written at
    // all.
    window.insertAfterCurrent(Scene{addedComponent(args.at(3))}, StepKind::Paste);
    std::puts("edited");
    // Flushed at once, because standard output to a pipe is fully buffered and startChild blocks
    // until it reads this line.
    std::fflush(stdout);
    // One timer serves both the dialog check and the "end" check; at most one of them is
    // connected, since "end" is not a dialog mode.
    QTimer poll;
    if (dialog != dialogs.end()) {
        // Checked from inside the dialog's own event loop.
        QObject::connect(&poll, &QTimer::timeout, &window, [&poll] {
            // The dialog's exec() runs a nested event loop, so this timer keeps firing while the
            // dialog is open; it reports once a modal widget exists, then stops.
            if (!QApplication::activeModalWidget())
                return;
            poll.stop();
            std::puts("dialog");
            std::fflush(stdout);
        });
        poll.start(20);
        // Queued with no delay so that app.exec() is running first; the slot then stays inside its
        // dialog until the process ends.
        QTimer::singleShot(0, &window, dialog->second);
    }
    std::unique_ptr<PreviewController> reader;
    if (mode == u"read") {
        // The semaphore keeps the main thread waiting until the helper thread really holds the
        // Coin lock, so the preview's read is sure to block.
        std::binary_semaphore held{0};
        // Detached and never releasing the lock, the thread sleeps until the process ends.
        std::thread([&held] {
            coinLock().lock();
            held.release();
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(1));
        }).detach();
        held.acquire();
        // Built only after the lock is taken; the second argument is a function returning the
        // recovery folder.
        reader = std::make_unique<PreviewController>(prompts, [folder] { return folder; });
        // readingChanged(true) means the read has begun; printing "dialog" lets startChild treat
        // this mode like the dialog modes.
        QObject::connect(reader->window()->WebBrowser1, &VrmlBrowser::readingChanged, &window, [](bool reading) {
            if (!reading)
                return;
            std::puts("dialog");
            std::fflush(stdout);
        });
        // Queued so the read starts inside app.exec(), where previewCommand then waits on the held
        // lock.
        QTimer::singleShot(0, &window, [&] { reader->previewCommand(window.sceneDocument(), QString()); });
    }
    if (mode == u"end") {
        // In "end" the window closes only after its own copy, named by its pid, exists, so a
        // normal end is tried with a copy present to be removed.
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            if (!QFileInfo::exists(QDir(folder).filePath(u"%1.recovery"_s.arg(QCoreApplication::applicationPid()))))
                return;
            // The scripted "no" answers the save question, so close goes ahead without saving.
            prompts.answers << u"no"_s;
            window.close();
        });
        poll.start(20);
    }
    // A normal close ends the loop with 0, which recoveryAfterAnUncleanEnd requires for its
    // "normal" row.
    return app.exec();
}

// The recent files are listed as the File menu opens.
void openFileMenu(const frmMain &window)
{
    // mnuFileRecent is filled when its parent File menu emits aboutToShow; emitting it directly
    // builds the submenu without showing any menu.
    emit qobject_cast<QMenu *>(window.mnuFileRecent->parentWidget())->aboutToShow();
}

// Action texts in menu order, with Qt's & mnemonic markers left as they are.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

// The name a running editor gives its copy: its process id followed by ".recovery"; the tests
// apply it both to child pids and to this process's own.
QString recoveryCopy(const QString &folder, qint64 pid)
{
    return QDir(folder).filePath(u"%1.recovery"_s.arg(pid));
}

} // namespace

// A Qt Test object: QTest::qExec runs each private slot as a test in declaration order, with init
// before and cleanup after each one, and a _data slot supplying the rows of its test.
class tst_Desktop : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void commandLineProcess_data();
    void commandLineProcess();
    void bothProgramsPrintTheAboutBoxVersion();
    void parsesArguments_data();
    void parsesArguments();
    void opensTheFileGivenAtStart_data();
    void opensTheFileGivenAtStart();
    void aFileNamedInBytesThatAreNotUtf8_data();
    void aFileNamedInBytesThatAreNotUtf8();

    void drops_data();
    void drops();
    void modelDroppedOnTheList();

    void recentFilesAcrossRuns();
    void aMissingRecentFileIsNamedAndLeavesTheList();
    void settingsFilesThatAreNotRead_data();
    void settingsFilesThatAreNotRead();

    void recoveryAfterAnUncleanEnd_data();
    void recoveryAfterAnUncleanEnd();
    void aRunningEditorKeepsItsCopy();
    void copyGoesWhenSavedDiscardedOrRefused();
    void copiesThatCannotBeReadOrKept_data();
    void copiesThatCannotBeReadOrKept();

    void iconPicturesAreTheScalableDrawing();

private:
    frmMain &newWindow(QSettings *settings = nullptr);
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // A copy of the start-up scene file, or a scene of the components named.
    QString sceneFile(const QString &name, const QStringList &components = {});
    // The child, on the display named or the test's own.
    QProcess *startChild(const QString &folder, int intervalMs, const QString &file, const QString &name,
                         const QString &mode, const QString &display = {});
    // An X server of its own (empty when there is none), to be taken away from a child.
    QString startDisplay(QProcess *&server);

    // A fresh folder for each test, removed when the next init replaces it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Shared by every window a test makes; cleanup requires its unexpected list to be empty, so
    // each test must script every prompt it causes.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<RecordingPreview> m_preview;
    std::unique_ptr<frmMain> m_window;
    // Every process a test starts, children and X servers alike, so cleanup can end and delete
    // each one even when a check fails early.
    QList<QProcess *> m_children;
};

void tst_Desktop::init()
{
    // Dropped models are imported with the converter program built alongside the tests.
    ModelImportCommand::setImporter(QStringLiteral(PLOVERA_CONVERT));
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_prompts = std::make_unique<ScriptedPrompts>();
    m_preview = std::make_unique<RecordingPreview>();
}

void tst_Desktop::cleanup()
{
    // Killed even when already finished; waitForFinished then returns at once, and no child
    // outlives its test.
    for (QProcess *child : m_children) {
        child->kill();
        child->waitForFinished();
        delete child;
    }
    m_children.clear();
    // A prompt that had no scripted answer fails the test here.
    QCOMPARE(m_prompts->unexpected, QStringList());
    m_window.reset();
    // A window or dialog left over by the test fails it here, after the main window has been
    // destroyed.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

frmMain &tst_Desktop::newWindow(QSettings *settings)
{
    // The old window is destroyed before the new one is built, so a test must not keep using a
    // reference from an earlier call.
    m_window.reset();
    m_window = std::make_unique<frmMain>(*m_prompts, *m_preview, settings);
    m_window->show();
    // Only a warning: the checks that follow still run on a window that was not exposed.
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("the window was not shown");
    return *m_window;
}

QString tst_Desktop::sceneFile(const QString &name, const QStringList &components)
{
    const QString file = path(name);
    // Parent folders are made so that names such as "one/a.qln" work.
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (components.isEmpty()) {
        // With no components, the start-up fixture is copied byte for byte.
        writeAllTo(file, readFixture(u"startup.qln"_s));
        return file;
    }
    // Otherwise the scene holds only the named components, without the start-up scene's own.
    Scene scene;
    for (const QString &component : components)
        scene.push_back(addedComponent(component));
    if (!SaveSceneFile(file, scene).ok())
        qFatal("cannot write %s", qPrintable(file));
    return file;
}

QProcess *tst_Desktop::startChild(const QString &folder, int intervalMs, const QString &file, const QString &name,
                                  const QString &mode, const QString &display)
{
    // Owned through m_children, so cleanup ends it even if a check fails before the test does.
    auto *child = new QProcess;
    m_children << child;
    // The child's standard error goes to the test's own; standard output stays readable for its
    // lines.
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // With a display of its own, the child talks to that X server through xcb, so killing the
    // server takes its display away; otherwise it inherits the test's environment.
    if (!display.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DISPLAY"_s, display);
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        child->setProcessEnvironment(env);
    }
    // Runs this very binary; main sends it to recoveryChild.
    child->start(QCoreApplication::applicationFilePath(), {u"--recovery-child"_s, folder, QString::number(intervalMs),
                                                           file.isEmpty() ? u"-"_s : file, name, mode});
    if (!child->waitForStarted())
        qFatal("the editor did not start");
    // Each wait is at most 60 s; on a timeout the loop breaks and the line check below only warns,
    // leaving the test's own checks to fail.
    while (!child->canReadLine())
        if (!child->waitForReadyRead(60000))
            break;
    if (child->readLine() != "edited\n")
        qWarning("the editor did not make its change");
    // Every mode but "wait" and "end" prints a second line once its dialog is open or its read has
    // begun.
    if (mode != u"wait" && mode != u"end") {
        while (!child->canReadLine())
            if (!child->waitForReadyRead(60000))
                break;
        if (child->readLine() != "dialog\n")
            qWarning("the editor did not show its dialog");
    }
    return child;
}

QString tst_Desktop::startDisplay(QProcess *&server)
{
    server = new QProcess;
    // Added to m_children so cleanup kills the server; a failure to start or report returns an
    // empty name, which the caller treats as no server.
    m_children << server;
    // The server writes the number of the display it took when it is ready.
    server->start(u"Xvfb"_s,
                  {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s, u"800x600x24"_s});
    if (!server->waitForStarted())
        return {};
    while (!server->canReadLine())
        if (!server->waitForReadyRead(30000))
            return {};
    // The display number becomes a DISPLAY value: a line "5\n" gives ":5".
    return u":"_s + QString::fromLatin1(server->readLine().trimmed());
}

// The command line: --help, --version and wrong usage answer without a window, so with no display
// at all (a window would end the program with Qt's display error instead). In the C locale, so in
// Japanese: Qt's own texts too.
void tst_Desktop::commandLineProcess_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // An empty prefix in either column means that stream must be empty, as the test checks.
    QTest::addColumn<QString>("out"); // what standard output starts with
    QTest::addColumn<QString>("err"); // what standard error starts with
    const QString usage = u"使い方: "_s;
    // The version line the editor prints, followed by a newline.
    const QString version = versionLine() + u'\n';
    QTest::newRow("--help") << QStringList{u"--help"_s} << 0 << usage << QString();
    QTest::newRow("-h") << QStringList{u"-h"_s} << 0 << usage << QString();
    QTest::newRow("--version") << QStringList{u"--version"_s} << 0 << version << QString();
    QTest::newRow("-v") << QStringList{u"-v"_s} << 0 << version << QString();
    QTest::newRow("help before a file") << QStringList{u"a.qln"_s, u"--help"_s} << 0 << usage << QString();
    QTest::newRow("unknown option") << QStringList{u"--bogus"_s} << 2 << QString()
                                    << u"plovera: 'bogus' は未知のオプションです。\n"_s;
    QTest::newRow("unknown option with a file")
        << QStringList{u"a.qln"_s, u"-x"_s} << 2 << QString() << u"plovera: 'x' は未知のオプションです。\n"_s;
    QTest::newRow("two files") << QStringList{u"a.qln"_s, u"b.qln"_s} << 2 << QString()
                               << u"plovera: 開けるファイルは 1 つだけです。\n"_s;
    // Only the program's prefix is fixed for a missing option value.
    QTest::newRow("an option's value missing") << QStringList{u"-platform"_s} << 2 << QString() << u"plovera: "_s;
}

void tst_Desktop::commandLineProcess()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display variables, a window could not open; removing LC_ALL and LC_MESSAGES leaves
    // LANG alone to pick the language.
    for (const QString &name :
         {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s, u"LC_ALL"_s, u"LC_MESSAGES"_s})
        env.remove(name);
    env.insert(u"LANG"_s, u"C.UTF-8"_s);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PLOVERA_EDITOR), arguments);
    // A program still running after 60 s fails the test.
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    const QString stdOut = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString stdErr = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitCode(), exitCode);
    // Every string starts with an empty prefix, so the second half is what requires an empty
    // stream when the row expects none.
    QVERIFY2(stdOut.startsWith(out) && (!out.isEmpty() || stdOut.isEmpty()), qPrintable(stdOut));
    QVERIFY2(stdErr.startsWith(err) && (!err.isEmpty() || stdErr.isEmpty()), qPrintable(stdErr));
    if (exitCode == 2) // the usage follows the message
        QVERIFY(stdErr.contains(u"使い方: "_s));
    // The help rows also check that the usage names the file argument and the --lang option.
    if (out == u"使い方: ")
        QVERIFY(stdOut.contains(u"[FILE]"_s) && stdOut.contains(u"--lang <ja|en>"_s));
}

void tst_Desktop::bothProgramsPrintTheAboutBoxVersion()
{
    QByteArray printed[2];
    int i = 0;
    // The editor and the converter must print the same bytes for --version.
    for (const char *program : {PLOVERA_EDITOR, PLOVERA_CONVERT}) {
        QProcess p;
        p.start(QString::fromLocal8Bit(program), {u"--version"_s});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        printed[i++] = p.readAllStandardOutput();
    }
    QCOMPARE(printed[0], printed[1]);
    // That text is "Plovera " followed by versionText of the program version and a newline.
    QCOMPARE(QString::fromUtf8(printed[0]), u"Plovera "_s + versionText(programVersion()) + u'\n');
}

void tst_Desktop::parsesArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The action is kept as an int so that a plain column type holds it.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file"); // relative to the current folder
    using A = CommandLine::Action;
    QTest::newRow("nothing") << QStringList{} << int(A::Run) << QString();
    QTest::newRow("a file") << QStringList{u"scenes/a.qln"_s} << int(A::Run) << u"scenes/a.qln"_s;
    QTest::newRow("Qt's own options pass")
        << QStringList{u"-platform"_s, u"xcb"_s, u"-reverse"_s, u"-style=fusion"_s, u"a.qln"_s} << int(A::Run)
        << u"a.qln"_s;
    // "--" ends the options, so the next argument is a file even when it starts with dashes.
    QTest::newRow("a file that looks like an option")
        << QStringList{u"--"_s, u"--a.qln"_s} << int(A::Run) << u"--a.qln"_s;
    // An empty argument counts as no file, not as a second file.
    QTest::newRow("an empty name") << QStringList{u""_s} << int(A::Run) << QString();
    QTest::newRow("help") << QStringList{u"a.qln"_s, u"--help"_s} << int(A::ShowHelp) << QString();
    QTest::newRow("version") << QStringList{u"-v"_s} << int(A::ShowVersion) << QString();
    QTest::newRow("unknown") << QStringList{u"--bogus"_s} << int(A::Refuse) << QString();
    QTest::newRow("two files") << QStringList{u"a.qln"_s, u"b.qln"_s} << int(A::Refuse) << QString();
}

void tst_Desktop::parsesArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, file);
    // The program name is prepended, standing as argv[0].
    const CommandLine line = parseCommandLine(QStringList{u"plovera"_s} + arguments);
    QCOMPARE(int(line.action), action);
    // A file named relatively is returned absolute, against the current folder.
    QCOMPARE(line.file, file.isEmpty() ? QString() : QDir::current().absoluteFilePath(file));
    // Exactly the refused results carry an error text.
    QCOMPARE(line.error.isEmpty(), action != int(CommandLine::Action::Refuse));
}

void tst_Desktop::opensTheFileGivenAtStart_data()
{
    QTest::addColumn<QString>("name"); // "" for none
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("opened");
    QTest::newRow("a scene file") << u"a.qln"_s << readFixture(u"startup.qln"_s) << true;
    // Rows without bytes write nothing, so "a missing file" is really absent.
    QTest::newRow("no file") << QString() << QByteArray() << false;
    QTest::newRow("a missing file") << u"missing.qln"_s << QByteArray() << false;
    QTest::newRow("not a scene file") << u"notes.qln"_s << QByteArray("hello\n") << false;
    // The first 40 bytes of a good file, cut short.
    QTest::newRow("a cut scene file") << u"cut.qln"_s << readFixture(u"startup.qln"_s).left(40) << false;
}

void tst_Desktop::opensTheFileGivenAtStart()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, opened);
    const QString file = name.isEmpty() ? QString() : path(name);
    if (!bytes.isEmpty())
        writeAllTo(file, bytes);
    frmMain &window = newWindow();
    // startUp with an empty path opens nothing.
    window.startUp(file);
    QCOMPARE(window.windowTitle(), opened ? u"Plovera - "_s + name : u"Plovera - (無題)"_s);
    QCOMPARE(window.currentPath(), opened ? file : QString());
    // Every row expects the start-up scene: an opened file holds the start-up fixture, and a
    // failed open leaves the window's first scene in place.
    QVERIFY(window.sceneDocument() == startupScene());
    QVERIFY(!window.isModified());
    // Only a file that opened enters the recent list.
    QCOMPARE(window.recentFiles(), opened ? QStringList{file} : QStringList{});
    if (opened || name.isEmpty()) {
        QCOMPARE(m_prompts->kinds(), QStringList());
    } else {
        // Open's message, naming the file.
        QCOMPARE(m_prompts->kinds(), QStringList{u"message"_s});
        Scene ignored;
        // The expected text is built by loading the file again and passing that result to
        // openFailedText, so the test follows that function's wording.
        QCOMPARE(m_prompts->shown.at(0).text, openFailedText(file, LoadSceneFile(file, ignored)));
        QCOMPARE(m_prompts->shown.at(0).icon, Prompts::Icon::Critical);
    }
}

// A scene file named in Shift_JIS, as disks and archives from Windows hold them. Qt reads the
// name as "\ufffd\ufffd\ufffdi.qln", the name of another file, which is planted here too.
void tst_Desktop::aFileNamedInBytesThatAreNotUtf8_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("opened");
    // The bytes are left as they stand; the test only needs them not to be UTF-8.
    QTest::newRow("Shift_JIS: named, nothing opened") << QByteArray("\x95\x94\x95i.qln") << false;
    QTest::newRow("UTF-8: opened") << QByteArray("部品.qln") << true;
}

void tst_Desktop::aFileNamedInBytesThatAreNotUtf8()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, opened);
    // The folder is kept as bytes, so the name's bytes are appended unchanged.
    const QByteArray folder = QFile::encodeName(m_dir->path()) + '/';
    QByteArray file = folder + name;
    // The named file holds two components and the decoy holds the start-up fixture, so the size of
    // the scene tells which file was opened.
    const QByteArray scene = readAllOf(sceneFile(u"two.qln"_s, {u"a"_s, u"b"_s}));
    // POSIX open and write take the name's bytes as they are, where a QFile name would go through
    // decoding first.
    const auto plant = [](const QByteArray &path, const QByteArray &bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    };
    plant(file, scene);
    // The decoy bears the name Qt's decoding would give, so a wrong decode would open it instead
    // of failing.
    plant(folder + "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbdi.qln", readFixture(u"startup.qln"_s));
    // QDir lists no name that is not UTF-8, and so cannot remove one either.
    const auto removePlanted = qScopeGuard([&file] { ::unlink(file.constData()); });

    char program[] = "plovera";
    char *argv[] = {program, file.data()};
    // Given raw argv, as main would be; a name that is not UTF-8 lands in unusableFile, and file
    // stays empty.
    const CommandLine line = parseCommandLine(2, argv);
    QCOMPARE(line.action, CommandLine::Action::Run);
    QCOMPARE(line.file, opened ? QFile::decodeName(file) : QString());
    QCOMPARE(line.unusableFile, opened ? QByteArray() : file);

    frmMain &window = newWindow();
    // With an unusable name, the window shows a message and opens nothing.
    window.startUp(line.file, line.unusableFile);
    QCOMPARE(window.currentPath(), line.file);
    QCOMPARE(window.sceneDocument().size(), opened ? size_t(2) : size_t(1));
    if (opened) {
        QCOMPARE(m_prompts->kinds(), QStringList());
        return;
    }
    QCOMPARE(m_prompts->kinds(), QStringList{u"message"_s});
    QCOMPARE(m_prompts->shown.at(0).text, unusableFileNameText(file));
    // The message shows the bytes as hexadecimal escapes, so the file can be told apart from
    // others.
    QVERIFY2(m_prompts->shown.at(0).text.contains(u"\\x95\\x94\\x95i.qln"_s), qPrintable(m_prompts->shown.at(0).text));
    QVERIFY(window.sceneDocument() == startupScene());
}

void tst_Desktop::drops_data()
{
    QTest::addColumn<QStringList>("files");  // names in the test's folder
    QTest::addColumn<bool>("onList");        // dropped on the component list, else on the property list
    QTest::addColumn<QString>("sceneFirst"); // a scene file opened before the drop
    QTest::addColumn<bool>("modified");      // the scene has unsaved changes
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("opened");        // the scene file open afterwards ("" untitled)
    // An address starting with "@" is the absolute path of that file in the test's folder; any
    // other is relative to the open scene's folder.
    QTest::addColumn<QStringList>("addresses"); // the external files added, in order

    const QStringList none;
    QTest::newRow("scene on the window") << QStringList{u"a.qln"_s} << false << QString() << false << none << true
                                         << u"a.qln"_s << none;
    QTest::newRow("scene on the component list")
        << QStringList{u"a.qln"_s} << true << QString() << false << none << true << u"a.qln"_s << none;
    QTest::newRow("scene, changes discarded")
        << QStringList{u"a.qln"_s} << false << QString() << true << QStringList{u"yes"_s} << true << u"a.qln"_s << none;
    QTest::newRow("scene, changes kept") << QStringList{u"a.qln"_s} << false << QString() << true
                                         << QStringList{u"no"_s} << true << QString() << none;
    QTest::newRow("scene in upper case") << QStringList{u"B.QLN"_s} << false << QString() << false << none << true
                                         << u"B.QLN"_s << none;
    QTest::newRow("VRML on the list, untitled") << QStringList{u"parts/chair.wrl"_s} << true << QString() << false
                                                << none << true << QString() << QStringList{u"@parts/chair.wrl"_s};
    QTest::newRow("VRML beside the scene's file") << QStringList{u"parts/chair.wrl"_s} << true << u"a.qln"_s << false
                                                  << none << true << u"a.qln"_s << QStringList{u"parts/chair.wrl"_s};
    QTest::newRow("VRML outside the scene's folder")
        << QStringList{u"lamp.wrl"_s} << true << u"scenes/a.qln"_s << false << none << true << u"scenes/a.qln"_s
        << QStringList{u"@lamp.wrl"_s};
    QTest::newRow("two VRML files, one step") << QStringList{u"a.wrl"_s, u"b.WRL"_s} << true << QString() << true
                                              << none << true << QString() << QStringList{u"@a.wrl"_s, u"@b.WRL"_s};
    // A VRML file dropped off the component list is refused.
    QTest::newRow("VRML off the list") << QStringList{u"chair.wrl"_s} << false << QString() << false << none << false
                                       << QString() << none;
    // On the list, only the VRML file is taken and the scene file is passed over; off the list,
    // only the scene file opens.
    QTest::newRow("VRML and a scene on the list") << QStringList{u"a.qln"_s, u"chair.wrl"_s} << true << QString()
                                                  << false << none << true << QString() << QStringList{u"@chair.wrl"_s};
    QTest::newRow("VRML and a scene off the list")
        << QStringList{u"chair.wrl"_s, u"a.qln"_s} << false << QString() << false << none << true << u"a.qln"_s << none;
    QTest::newRow("another kind of file")
        << QStringList{u"notes.txt"_s} << true << QString() << false << none << false << QString() << none;
}

// A model dropped on the component list is imported: its VRML written beside the scene, one step.
void tst_Desktop::modelDroppedOnTheList()
{
    QDir().mkpath(path(u"models"_s));
    QDir().mkpath(path(u"scenes"_s));
    // An ASCII STL model with a single triangle.
    writeAllTo(path(u"models/chair.stl"_s),
               "solid chair\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
               "vertex 0 1 0\nendloop\nendfacet\nendsolid chair\n");
    frmMain &window = newWindow();
    QVERIFY(window.openFile(sceneFile(u"scenes/a.qln"_s, {u"開いた"_s})));
    const int steps = window.undoHistory().count();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path(u"models/chair.stl"_s))});
    // Dropped first on the property list, where it is refused, then on the component list.
    for (QWidget *target : {static_cast<QWidget *>(window.lstProperty), static_cast<QWidget *>(window.lstGeometry)}) {
        // The point is mapped into window coordinates and the events go to the window, which
        // decides from the point which list is under it.
        const QPoint at = target->mapTo(&window, target->rect().center());
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
        // Only the component list takes a model.
        QCOMPARE(drop.isAccepted(), target == window.lstGeometry);
        // Lets work queued by the drop run before the next drop and before the checks.
        QCoreApplication::processEvents();
    }
    // Exactly one message is shown over both drops.
    QCOMPARE(m_prompts->kinds(), QStringList{u"message"_s});
    QCOMPARE(window.undoHistory().count(), steps + 1);
    QCOMPARE(window.sceneDocument().size(), size_t(2));
    QCOMPARE(window.sceneDocument().at(1).ShapeKind, ShapeKind::External);
    // The address is relative to the scene's folder, since the imported VRML is written in
    // "scenes" beside a.qln.
    QCOMPARE(window.sceneDocument().at(1).ShapeParams, u"chair.wrl"_s);
    QVERIFY(readAllOf(path(u"scenes/chair.wrl"_s)).contains("IndexedFaceSet"));
}

void tst_Desktop::drops()
{
    QFETCH(QStringList, files);
    QFETCH(bool, onList);
    QFETCH(QString, sceneFirst);
    QFETCH(bool, modified);
    QFETCH(QStringList, answers);
    QFETCH(bool, accepted);
    QFETCH(QString, opened);
    QFETCH(QStringList, addresses);

    QList<QUrl> urls;
    for (const QString &name : files) {
        QDir().mkpath(QFileInfo(path(name)).absolutePath());
        // Dropped scenes hold one component, so an opened scene differs from the untitled start-up
        // scene; other files get only a VRML header.
        if (name.endsWith(u".qln"_s, Qt::CaseInsensitive))
            sceneFile(name, {u"開いた"_s});
        else
            writeAllTo(path(name), "#VRML V2.0 utf8\n");
        urls << QUrl::fromLocalFile(path(name));
    }
    frmMain &window = newWindow();
    if (!sceneFirst.isEmpty())
        QVERIFY(window.openFile(sceneFile(sceneFirst)));
    if (modified)
        window.insertAfterCurrent(Scene{addedComponent(u"変更"_s)}, StepKind::Paste);
    const Scene before = window.sceneDocument();
    const int steps = window.undoHistory().count();
    // Answers are scripted only after the setup, so only prompts from the drop take them.
    m_prompts->answers = answers;

    QMimeData data;
    data.setUrls(urls);
    const QWidget *target = onList ? static_cast<QWidget *>(window.lstGeometry) : window.lstProperty;
    const QPoint at = target->mapTo(&window, target->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    // Whether the move is accepted decides whether the drag may drop; the drop's acceptance must
    // match it.
    QCOMPARE(move.isAccepted(), accepted);
    QCOMPARE(drop.isAccepted(), accepted);
    QCoreApplication::processEvents();

    QCOMPARE(m_prompts->kinds(), modified && !answers.isEmpty() ? QStringList{u"question"_s} : QStringList{});
    if (!answers.isEmpty())
        QCOMPARE(m_prompts->shown.at(0).text, kDiscardQuestion);
    const QString openedPath = opened.isEmpty() ? QString() : path(opened);
    QCOMPARE(window.currentPath(), openedPath);
    // A newly opened scene equals its file and is unmodified; "changes kept" expects no path, so
    // it falls through to the unchanged checks.
    if (!opened.isEmpty() && opened != sceneFirst) {
        Scene fromFile;
        QVERIFY(LoadSceneFile(openedPath, fromFile).ok());
        QVERIFY(window.sceneDocument() == fromFile);
        QVERIFY(!window.isModified());
        return;
    }
    // With no address, the drop changed nothing and added no undo step.
    if (addresses.isEmpty()) {
        QVERIFY(window.sceneDocument() == before);
        QCOMPARE(window.undoHistory().count(), steps);
        return;
    }
    // The files follow the current component as one step, named after the files, selected.
    const Scene &scene = window.sceneDocument();
    QCOMPARE(scene.size(), before.size() + size_t(addresses.size()));
    QVERIFY(std::equal(before.begin(), before.end(), scene.begin()));
    QCOMPARE(window.undoHistory().count(), steps + 1);
    QVERIFY(window.isModified());
    for (int i = 0; i < addresses.size(); ++i) {
        const GeometryRecord &added = scene[before.size() + size_t(i)];
        QString address = addresses.at(i);
        if (address.startsWith(u'@'))
            address = path(address.mid(1));
        GeometryRecord expected;
        InitDefaultRecord(expected);
        // The added components come from the last files: in "VRML and a scene on the list", files
        // {a.qln, chair.wrl} and one address give index 2 - 1 + 0 = 1, chair.wrl, named "chair";
        // "b.WRL" would give "b".
        expected.Name = QFileInfo(files.at(files.size() - addresses.size() + i)).completeBaseName();
        expected.ShapeKind = ShapeKind::External;
        expected.ShapeParams = address;
        QVERIFY2(added == expected, qPrintable(added.Name + u' ' + added.ShapeParams));
    }
    QCOMPARE(window.componentSelection().count(), addresses.size());
    // undoHistory is const, so the cast is needed to undo; the single step must restore the scene
    // exactly.
    const_cast<QUndoStack &>(window.undoHistory()).undo();
    QVERIFY(window.sceneDocument() == before);
}

void tst_Desktop::recentFilesAcrossRuns()
{
    // The settings file lives in the test's folder, so runs share it and nothing else does.
    const QString ini = path(u"config/Plovera.conf"_s);
    const QString a = sceneFile(u"one/a.qln"_s);
    const QString b = path(u"two/b.qln"_s);
    QDir().mkpath(path(u"two"_s));
    {
        QSettings settings(ini, QSettings::IniFormat);
        frmMain &window = newWindow(&settings);
        QVERIFY(!window.mnuFileRecent->isEnabled());
        // The first answer is the file chosen in Open, the second the name given in Save As.
        m_prompts->answers << a << b;
        window.mnuFileOpen_Click();
        QVERIFY(window.mnuFileSaveas_Click());
        // The dialogs start in the folder of the file chosen last.
        QCOMPARE(m_prompts->shown.at(0).folder, QString());
        QCOMPARE(m_prompts->shown.at(1).folder, path(u"one"_s));
        // The window is destroyed inside the block, before the QSettings it was given goes out of
        // scope.
        m_window.reset();
    }
    QSettings settings(ini, QSettings::IniFormat);
    frmMain &window = newWindow(&settings);
    // The second run reads the same file: newest first, so b (saved last) comes before a.
    QCOMPARE(window.recentFiles(), (QStringList{b, a}));
    openFileMenu(window);
    QVERIFY(window.mnuFileRecent->isEnabled());
    // Each entry gets a numbered mnemonic, "&1 " for the first.
    QCOMPARE(actionTexts(window.mnuFileRecent), (QStringList{u"&1 "_s + b, u"&2 "_s + a}));
    // An empty answer cancels the dialog; only the folder it started in is checked.
    m_prompts->answers << u""_s;
    window.mnuFileOpen_Click();
    QCOMPARE(m_prompts->shown.last().folder, path(u"two"_s));

    // Choosing one opens it as Open does; it comes first.
    window.mnuFileRecent->actions().at(1)->trigger();
    QCOMPARE(window.currentPath(), a);
    QCOMPARE(window.recentFiles(), (QStringList{a, b}));

    // The last eight; a file opened again moves up, not in twice.
    QStringList opened;
    // Nine files are opened; prepend keeps the expected list newest first.
    for (int i = 0; i < 9; ++i) {
        opened.prepend(sceneFile(u"many/%1 & co.qln"_s.arg(i)));
        QVERIFY(window.openFile(opened.constFirst()));
    }
    // Opening the fourth newest again moves it to the front; of the ten names, only the first
    // eight are kept.
    QVERIFY(window.openFile(opened.at(3)));
    opened.move(3, 0);
    QCOMPARE(window.recentFiles(), opened.mid(0, 8));
    openFileMenu(window);
    QCOMPARE(window.mnuFileRecent->actions().size(), 8);
    // The names hold " & ", doubled in the menu text so it is not read as a mnemonic.
    QCOMPARE(window.mnuFileRecent->actions().at(7)->text(), u"&8 "_s + QString(opened.at(7)).replace(u"&"_s, u"&&"_s));
}

void tst_Desktop::aMissingRecentFileIsNamedAndLeavesTheList()
{
    QSettings settings(path(u"Plovera.conf"_s), QSettings::IniFormat);
    frmMain &window = newWindow(&settings);
    const QString kept = sceneFile(u"kept.qln"_s);
    const QString gone = sceneFile(u"gone.qln"_s);
    QVERIFY(window.openFile(kept));
    QVERIFY(window.openFile(gone));
    // A change is made before the missing file is chosen, so the scene is modified.
    window.insertAfterCurrent(Scene{addedComponent(u"変更"_s)}, StepKind::Paste);
    QVERIFY(QFile::remove(gone));
    const Scene before = window.sceneDocument();
    openFileMenu(window);
    window.mnuFileRecent->actions().at(0)->trigger();
    // Only a message is shown: the missing file is noticed before any question about the changes,
    // which are kept.
    QCOMPARE(m_prompts->kinds(), QStringList{u"message"_s});
    QVERIFY(m_prompts->shown.at(0).text.contains(gone));
    QCOMPARE(window.recentFiles(), QStringList{kept});
    QCOMPARE(actionTexts(window.mnuFileRecent), QStringList{u"&1 "_s + kept});
    QVERIFY(window.sceneDocument() == before);
    QVERIFY(window.isModified());
}

void tst_Desktop::settingsFilesThatAreNotRead_data()
{
    QTest::addColumn<QString>("kind");
    // The problem text follows the file's path and ": " in the result.
    QTest::addColumn<QString>("problem"); // empty: read, with its overlong entries passed over
    QTest::newRow("a named pipe") << u"pipe"_s << u"a named pipe, not read"_s;
    QTest::newRow("a link to /dev/zero") << u"zero"_s << u"a device, not read"_s;
    // One byte over the limit is enough to refuse the file.
    QTest::newRow("larger than settings can be") << u"large"_s << u"larger than 1 MiB, not read"_s;
    QTest::newRow("an entry longer than any path") << u"long entry"_s << QString();
    QTest::newRow("none yet") << u"none"_s << QString();
}

// The settings file is checked before anything reads it: nothing in it can hold up the start.
void tst_Desktop::settingsFilesThatAreNotRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    const QString file = path(u"config/Plovera/Plovera.conf"_s);
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString kept = sceneFile(u"kept.qln"_s);
    if (kind == u"pipe"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    } else if (kind == u"zero"_s) {
        QVERIFY(QFile::link(u"/dev/zero"_s, file));
    } else if (kind == u"large"_s) {
        QFile large(file);
        QVERIFY(large.open(QIODevice::WriteOnly));
        QVERIFY(large.resize(SettingsFile::kMaxSettingsBytes + 1));
    } else if (kind == u"long entry"_s) {
        QSettings written(file, QSettings::IniFormat);
        // The first recent entry is kMaxPathLength + 1 characters long, one over the limit, so it
        // is dropped and only kept remains.
        written.setValue(u"recentFiles"_s, QStringList{u"/"_s + QString(EditorSettings::kMaxPathLength, u'x'), kept});
        // A folder name one over the limit is read back as no folder.
        written.setValue(u"lastFolder"_s, QString(EditorSettings::kMaxPathLength + 1, u'y'));
    }
    // A file refused by openSettingsFile yields no settings object, only a problem text.
    const SettingsFile settings = openSettingsFile(file);
    if (!problem.isEmpty()) {
        QVERIFY(!settings.settings);
        QCOMPARE(settings.problem, file + u": "_s + problem);
        return;
    }
    QVERIFY(settings.settings);
    QCOMPARE(settings.problem, QString());
    EditorSettings remembered(settings.settings.get());
    QCOMPARE(remembered.recentFiles(), kind == u"none"_s ? QStringList() : QStringList{kept});
    QCOMPARE(remembered.lastFolder(), QString());
}

void tst_Desktop::recoveryAfterAnUncleanEnd_data()
{
    // "kill" after the copy is written, "term", "hup", "display" (the X server goes: a logout), both
    // "term display" at once, or "normal".
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("file");   // the scene file the editor worked on, or "" untitled
    QTest::addColumn<QString>("name");   // the component it added
    QTest::addColumn<QString>("dialog"); // the modal dialog open then, its own event loop running
    QTest::addColumn<bool>("restore");   // the answer to the question
    QTest::newRow("killed after the autosave") << u"kill"_s << u"a.qln"_s << u"復元 テスト"_s << QString() << true;
    QTest::newRow("killed, untitled, any character") << u"kill"_s << QString() << u"é ✓ 🙂"_s << QString() << true;
    QTest::newRow("SIGTERM before any autosave") << u"term"_s << u"a.qln"_s << u"終了"_s << QString() << true;
    QTest::newRow("SIGHUP, untitled") << u"hup"_s << QString() << u"回線"_s << QString() << true;
    QTest::newRow("SIGTERM in the About box") << u"term"_s << u"a.qln"_s << u"版"_s << u"about"_s << true;
    QTest::newRow("SIGHUP in a question, untitled") << u"hup"_s << QString() << u"問い"_s << u"question"_s << true;
    QTest::newRow("SIGTERM in the file dialog") << u"term"_s << u"a.qln"_s << u"開く"_s << u"open"_s << true;
    QTest::newRow("SIGHUP in the kinds of component") << u"hup"_s << u"a.qln"_s << u"種類"_s << u"add"_s << true;
    QTest::newRow("SIGTERM while the preview reads") << u"term"_s << u"a.qln"_s << u"読込"_s << u"read"_s << true;
    QTest::newRow("the display goes") << u"display"_s << u"a.qln"_s << u"画面"_s << QString() << true;
    QTest::newRow("the display goes in the About box, untitled")
        << u"display"_s << QString() << u"画面"_s << u"about"_s << true;
    QTest::newRow("the display goes in a question") << u"display"_s << u"a.qln"_s << u"画面"_s << u"question"_s << true;
    QTest::newRow("SIGTERM as the display goes, in the About box")
        << u"term display"_s << u"a.qln"_s << u"両方"_s << u"about"_s << true;
    QTest::newRow("killed, not restored") << u"kill"_s << u"a.qln"_s << u"捨てる"_s << QString() << false;
    QTest::newRow("a normal end leaves nothing") << u"normal"_s << u"a.qln"_s << u"普通"_s << QString() << false;
}

void tst_Desktop::recoveryAfterAnUncleanEnd()
{
    QFETCH(QString, end);
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(QString, dialog);
    QFETCH(bool, restore);
    const QString folder = path(u"recovery"_s);
    const QString scenePath = file.isEmpty() ? QString() : sceneFile(file);
    // "term display" counts both as signalled and as a display that goes.
    const bool signalled = end.startsWith(u"term") || end == u"hup";
    const bool displayGoes = end.endsWith(u"display");
    QProcess *server = nullptr;
    // An X server is started only for rows where the display must go; without Xvfb those rows are
    // skipped.
    const QString display = displayGoes ? startDisplay(server) : QString();
    if (displayGoes && display.isEmpty())
        QSKIP("no X server of its own (Xvfb) for the editor");
    // An autosave soon after the change, or (for the signals and the display) none before the end.
    const QString mode = end == u"normal" ? u"end"_s : !dialog.isEmpty() ? dialog : u"wait"_s;
    // With an hour's interval, no autosave can come before the end, so a copy found afterwards
    // must come from the end's own handling.
    QProcess *child = startChild(folder, signalled || displayGoes ? 3600000 : 50, scenePath, name, mode, display);
    const QString copy = recoveryCopy(folder, child->processId());
    if (end == u"kill") {
        // SIGKILL cannot be caught, so the copy on disk must be the 50 ms autosave, waited for
        // first.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copy), 30000);
        ::kill(pid_t(child->processId()), SIGKILL);
    } else if (signalled || displayGoes) {
        // No copy yet, so the one checked after the end was written as the process ended.
        QVERIFY(!QFileInfo::exists(copy));
        if (signalled)
            ::kill(pid_t(child->processId()), end == u"hup" ? SIGHUP : SIGTERM);
        if (displayGoes)
            ::kill(pid_t(server->processId()), SIGKILL);
    }
    QVERIFY(child->waitForFinished(60000));
    if (end == u"normal") {
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
        QVERIFY(!QFileInfo::exists(copy));
    } else {
        // Ended as the signal asks, or (the display gone first) with Qt's own status; its copy left
        // behind.
        const int signalNumber = end == u"kill"            ? SIGKILL
                                 : end == u"hup"           ? SIGHUP
                                 : end.startsWith(u"term") ? SIGTERM
                                                           : 0;
        // A CrashExit reports the signal number as exitCode; a normal exit is allowed only when
        // the display went, with exit code 1.
        if (child->exitStatus() == QProcess::CrashExit) {
            QCOMPARE(child->exitCode(), signalNumber);
        } else {
            QVERIFY(displayGoes);
            QCOMPARE(child->exitCode(), 1);
        }
        QVERIFY(QFileInfo::exists(copy));
    }

    // The answer is scripted before the window exists, because startUp asks at once when recovery
    // is enabled.
    m_prompts->answers << (restore ? u"yes"_s : u"no"_s);
    frmMain &window = newWindow();
    window.enableRecovery(folder);
    window.startUp(QString());
    if (end == u"normal") {
        // After a normal end nothing is asked, so the unused answer is cleared before cleanup
        // checks the prompts.
        m_prompts->answers.clear();
        QCOMPARE(m_prompts->kinds(), QStringList());
        return;
    }
    QCOMPARE(m_prompts->kinds(), QStringList{u"question"_s});
    QCOMPARE(m_prompts->shown.at(0).text, kRecoveryQuestion);
    QCOMPARE(m_prompts->shown.at(0).buttons, Prompts::Buttons::YesNo);
    // The copy it came from is gone either way; a restored scene is this run's copy now.
    QVERIFY(!QFileInfo::exists(copy));
    // A copy under this process's own pid exists only when the scene was restored.
    const QString ownCopy = recoveryCopy(folder, QCoreApplication::applicationPid());
    QCOMPARE(QFileInfo::exists(ownCopy), restore);
    if (!restore) {
        QVERIFY(window.sceneDocument() == startupScene());
        QVERIFY(!window.isModified());
        return;
    }
    const Scene expected = editedScene(scenePath, name);
    // Compared as JSON text, so a failure prints both scenes.
    QCOMPARE(jsonSceneText(window.sceneDocument()), jsonSceneText(expected));
    QVERIFY(window.isModified());
    QCOMPARE(window.currentPath(), scenePath);
    QCOMPARE(window.windowTitle(), u"Plovera - "_s + (file.isEmpty() ? u"(無題)"_s : FileNameOf(scenePath)));
    SceneRecovery::Contents own;
    QVERIFY(SceneRecovery::read(ownCopy, own));
    QVERIFY(own.scene == expected);
    if (file.isEmpty())
        return;
    // Save writes where the scene came from; the copy goes.
    QVERIFY(window.mnuFileSave_Click());
    // The saved bytes must equal the expected scene encoded as Save writes it.
    QCOMPARE(readAllOf(scenePath), encodeScene(expected, Unencodable::Refuse, nullptr));
    QVERIFY(!QFileInfo::exists(ownCopy));
}

void tst_Desktop::copiesThatCannotBeReadOrKept_data()
{
    // Beside a good copy left by an earlier run, a newer "copy" that is something else: it is passed
    // over without holding up the start, and the good one is offered.
    QTest::addColumn<QString>("beside");
    QTest::newRow("a link to /dev/zero") << u"zero"_s;
    QTest::newRow("a named pipe") << u"pipe"_s;
    QTest::newRow("larger than a scene can be") << u"large"_s;
    // A folder that cannot be written: no copy can be kept (said once), the one there is offered.
    QTest::newRow("a read-only folder") << u"read-only"_s;
}

void tst_Desktop::copiesThatCannotBeReadOrKept()
{
    QFETCH(QString, beside);
    // Only the read-only row uses this folder; the others use the test's own folder.
    FullDisk disk; // a folder of its own that can be made read-only
    const bool readOnly = beside == u"read-only"_s;
    if (readOnly)
        REQUIRE_FULL_DISK(disk);
    const QString folder = readOnly ? disk.filePath(u"recovery"_s) : path(u"recovery"_s);
    QVERIFY(QDir().mkpath(folder));
    // The good copy is dated a minute back, so the bad one beside it is the newer and is met
    // first.
    const QString good = QDir(folder).filePath(u"1.recovery"_s);
    Scene left = startupScene();
    left.push_back(addedComponent(u"残り"_s));
    writeAllTo(good, SceneRecovery::encode(left, QString()));
    QFile(good).setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
    const QString bad = QDir(folder).filePath(u"2.recovery"_s);
    if (beside == u"zero"_s) {
        QVERIFY(QFile::link(u"/dev/zero"_s, bad));
    } else if (beside == u"pipe"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
    } else if (beside == u"large"_s) {
        QFile large(bad); // sparse: its size alone must refuse it
        QVERIFY(large.open(QIODevice::WriteOnly));
        large.write(SceneRecovery::encode(startupScene(), QString()));
        // One MiB beyond the largest scene; only the first bytes are real data.
        QVERIFY(large.resize(kMaxJsonSceneBytes + (qsizetype(1) << 20)));
    } else {
        QVERIFY(disk.makeReadOnly());
    }

    m_prompts->answers << u"yes"_s;
    frmMain &window = newWindow();
    window.enableRecovery(folder);
    window.startUp(QString());
    // Lets any prompt queued by startUp show before the checks.
    QCoreApplication::processEvents();
    QCOMPARE(jsonSceneText(window.sceneDocument()), jsonSceneText(left));
    QVERIFY(window.isModified());
    const QString cannotKeep = u"復元用のコピーを残せません。予期せず終了すると、保存していない変更は失われます。"_s;
    if (!readOnly) {
        QCOMPARE(m_prompts->kinds(), QStringList{u"question"_s});
        // The offered copy is removed; the bad one is left alone, and a link to /dev/zero may
        // count only as a link.
        QVERIFY(!QFileInfo::exists(good));
        QVERIFY(QFileInfo::exists(bad) || QFileInfo(bad).isSymLink());
        return;
    }
    QCOMPARE(m_prompts->kinds(), (QStringList{u"question"_s, u"message"_s}));
    QCOMPARE(m_prompts->shown.at(1).text, cannotKeep);
    // The details start with the folder's path and ": ".
    QVERIFY2(m_prompts->shown.at(1).details.startsWith(folder + u": "_s), qPrintable(m_prompts->shown.at(1).details));
    // Said once, however many copies fail.
    window.insertAfterCurrent(Scene{addedComponent(u"x"_s)}, StepKind::Paste);
    window.writeRecoveryCopy();
    QCoreApplication::processEvents();
    QCOMPARE(m_prompts->kinds().size(), 2);
}

void tst_Desktop::aRunningEditorKeepsItsCopy()
{
    const QString folder = path(u"recovery"_s);
    // A child with a 50 ms interval, left waiting so its process is alive.
    QProcess *child = startChild(folder, 50, QString(), u"走行中"_s, u"wait"_s);
    const QString copy = recoveryCopy(folder, child->processId());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copy), 30000);
    {
        frmMain &window = newWindow();
        window.enableRecovery(folder);
        // A copy whose process is still running is not offered, and nothing is asked.
        QVERIFY(!window.offerRecovery());
        QCOMPARE(m_prompts->kinds(), QStringList());
        m_window.reset();
    }
    ::kill(pid_t(child->processId()), SIGKILL);
    QVERIFY(child->waitForFinished(60000));
    m_prompts->answers << u"yes"_s;
    frmMain &window = newWindow();
    window.enableRecovery(folder);
    QVERIFY(window.offerRecovery());
    // The restored scene ends with the component the child added.
    QCOMPARE(window.sceneDocument().back().Name, u"走行中"_s);
}

void tst_Desktop::copyGoesWhenSavedDiscardedOrRefused()
{
    const QString folder = path(u"recovery"_s);
    const QString copy = recoveryCopy(folder, QCoreApplication::applicationPid());
    frmMain &window = newWindow();
    // An hour's interval, so copies are written only by the explicit calls below.
    window.enableRecovery(folder, std::chrono::hours(1));
    const auto edit = [&window] { window.insertAfterCurrent(Scene{addedComponent(u"x"_s)}, StepKind::Paste); };

    // Written only while the scene is modified, and again only after a change.
    window.writeRecoveryCopy();
    QVERIFY(!QFileInfo::exists(copy));
    edit();
    window.writeRecoveryCopy();
    QVERIFY(QFileInfo::exists(copy));
    QVERIFY(QFile::remove(copy));
    // After the test removes the copy, a write with no new change does not bring it back.
    window.writeRecoveryCopy();
    QVERIFY(!QFileInfo::exists(copy));

    // Saved.
    edit();
    window.writeRecoveryCopy();
    // Save on an untitled scene asks for a name; the answer is a path in the test's folder.
    m_prompts->answers << path(u"saved.qln"_s);
    QVERIFY(window.mnuFileSave_Click());
    QVERIFY(!QFileInfo::exists(copy));
    // Undone back to what was saved.
    edit();
    window.writeRecoveryCopy();
    QVERIFY(QFileInfo::exists(copy));
    // Undoing back to the saved state makes the scene unmodified, and the copy goes with it.
    const_cast<QUndoStack &>(window.undoHistory()).undo();
    QVERIFY(!window.isModified());
    QVERIFY(!QFileInfo::exists(copy));
    // Discarded by New.
    edit();
    window.writeRecoveryCopy();
    // "yes" lets New discard the changes.
    m_prompts->answers << u"yes"_s;
    window.mnuFileNew_Click();
    QVERIFY(!QFileInfo::exists(copy));
    // Closed without saving: the program ends normally.
    edit();
    window.writeRecoveryCopy();
    // "no" declines to save, and close returns true.
    m_prompts->answers << u"no"_s;
    QVERIFY(window.close());
    QVERIFY(!QFileInfo::exists(copy));
    // No other copy, of any pid, is left in the folder.
    QCOMPARE(QDir(folder).entryList({u"*.recovery"_s}, QDir::Files), QStringList());
}

void tst_Desktop::iconPicturesAreTheScalableDrawing()
{
    QSvgRenderer svg(u":/icons/plovera.svg"_s);
    QVERIFY(svg.isValid());
    // Each listed size has a bundled PNG, which must be that size and square.
    for (int size : kProgramIconSizes) {
        QImage png(programIconResource(size));
        QCOMPARE(png.size(), QSize(size, size));
        // The SVG is drawn into a transparent image of the same size to compare with.
        QImage drawn(size, size, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        svg.render(&painter);
        painter.end();
        // Converted so that both images compare pixels in the same premultiplied format.
        png = png.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        int worst = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const QRgb a = png.pixel(x, y);
                const QRgb b = drawn.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        }
        // Every channel of every pixel must be within 8 of 255 of the drawing.
        QVERIFY2(worst <= 8, qPrintable(u"%1 px: a difference of %2"_s.arg(size).arg(worst)));
        // The program icon must also give a pixmap of each listed size.
        QCOMPARE(programIcon().pixmap(size).size(), QSize(size, size));
    }
}

int main(int argc, char *argv[])
{
    // Checked before any QApplication or test object exists, so a child runs only recoveryChild
    // and never the tests.
    if (argc > 1 && std::strcmp(argv[1], "--recovery-child") == 0)
        return recoveryChild(argc, argv);
    QApplication app(argc, argv);
    tst_Desktop test;
    // Records the source folder for Qt Test's lookups of test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
