/*
 * Runs the converter on a model in a child process and turns however it ended into a
 * ModelWriteResult. Before exec the child gets processor-time, address-space and core-file limits;
 * the parent then blocks briefly, and past that waits in a nested event loop under a wall-clock
 * timer and a cancel hook. The child's standard output lists, as "writing" lines, each file it is
 * about to make; on any failure those files and their atomic-write temporaries are removed.
 * Standard error supplies the warnings and the converter's own failure text.
 */
#include "import/childimport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <utility>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
// GCC marks AddressSanitizer builds with __SANITIZE_ADDRESS__; Clang reports them through
// __has_feature instead.
#define PLOVERA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLOVERA_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

#ifdef PLOVERA_ADDRESS_SANITIZER
// AddressSanitizer reserves terabytes of address space for its shadow: a limit would stop every child.
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif

// A standard-output line starting with this is followed by a percent-encoded path:
// "writing\tout%20a.wrl" names "out a.wrl".
const QByteArray kWriting = QByteArrayLiteral("writing\t");
const QByteArray kProgramPrefix = QByteArrayLiteral("plovera-convert: ");
const QByteArray kWarningPrefix = QByteArrayLiteral("plovera-convert: warning: ");

// The files the child said it was about to make.
QStringList announcedFiles(const QByteArray &out)
{
    QStringList files;
    for (const QByteArray &line : out.split('\n'))
        if (line.startsWith(kWriting))
            files << QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(kWriting.size())));
    return files;
}

// Takes back what a child that did not finish may have made of file: the file itself, unless it
// was there before the child started, and any temporary file of an atomic write of it
// (".NAME.XXXXXX", see io/atomicfile).
void takeBack(const QString &file, bool keepFile)
{
    const QFileInfo info(file);
    if (!keepFile)
        QFile::remove(file);
    QDir folder = info.absoluteDir();
    // Matches a dot, at most the first 96 bytes of the file name, a dot and exactly six more
    // bytes: for "a.wrl" that is ".a.wrl." plus six, 13 bytes in all.
    const QByteArray prefix = '.' + QFile::encodeName(info.fileName()).left(96) + '.';
    const QStringList hidden = folder.entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : hidden) {
        const QByteArray bytes = QFile::encodeName(name);
        if (bytes.size() == prefix.size() + 6 && bytes.startsWith(prefix))
            folder.remove(name);
    }
}

QString signalText(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return QStringLiteral("signal %1, a segmentation fault").arg(signal);
    case SIGABRT:
        return QStringLiteral("signal %1, aborted").arg(signal);
    case SIGBUS:
        return QStringLiteral("signal %1, a bus error").arg(signal);
    case SIGFPE:
        return QStringLiteral("signal %1, an arithmetic error").arg(signal);
    case SIGILL:
        return QStringLiteral("signal %1, an illegal instruction").arg(signal);
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

} // namespace

ChildImport::ChildImport(QString program, ChildImportLimits limits) : m_program(std::move(program)), m_limits(limits) {}

QString ChildImport::importerProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("plovera-convert"));
}

// m_stop is set only while run waits in its event loop, so a call at any other time does nothing.
void ChildImport::cancel()
{
    if (m_stop)
        m_stop();
}

ModelWriteResult ChildImport::run(const QString &input, const QString &output, const std::function<void()> &busy)
{
    ModelWriteResult result;
    m_cancelled = false;
    // QFileInfo::exists follows links, so a dangling symbolic link counts as present only through
    // isSymLink; a file present before the run is kept on failure.
    const bool outputWasThere = QFileInfo::exists(output) || QFileInfo(output).isSymLink();

    QProcess process;
    process.setProgram(m_program);
    process.setArguments({input, output});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Asks the converter for the "writing" lines that announcedFiles reads; the rest of the
    // environment passes through unchanged.
    environment.insert(QStringLiteral("PLOVERA_ANNOUNCE_WRITES"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // With standard input on the null device, a read in the child gets end-of-file at once instead
    // of waiting for input.
    process.setStandardInputFile(QProcess::nullDevice());
    // Copied so the modifier, which runs in the forked child, holds its own values rather than
    // reaching into this object.
    const ChildImportLimits limits = m_limits;
    // Between fork and exec: only calls that are safe there.
    process.setChildProcessModifier([limits] {
        // The soft limit sends SIGXCPU at cpuSeconds; the hard limit, five seconds later, ends the
        // child with SIGKILL, the two signals the crash branch below names.
        const rlimit cpu{rlim_t(limits.cpuSeconds), rlim_t(limits.cpuSeconds) + 5};
        ::setrlimit(RLIMIT_CPU, &cpu);
        if (kLimitAddressSpace && limits.addressBytes > 0) {
            const rlimit space{rlim_t(limits.addressBytes), rlim_t(limits.addressBytes)};
            ::setrlimit(RLIMIT_AS, &space);
        }
        const rlimit core{0, 0}; // a crash of the importer leaves no core file in the user's folder
        ::setrlimit(RLIMIT_CORE, &core);
    });

    // Every failure goes through here: it reads what remains on standard output, removes each
    // announced file and its temporaries (keeping the output only when it was there before), and
    // returns with nothing written but with any warnings already gathered.
    const auto refuse = [&](const QString &why) {
        const QStringList announced = announcedFiles(process.readAllStandardOutput());
        for (const QString &file : announced)
            takeBack(file, outputWasThere && QFileInfo(file) == QFileInfo(output));
        result.written.clear();
        result.detail = why;
        return result;
    };

    process.start();
    // -1 waits with no time limit for the start to succeed or fail.
    if (!process.waitForStarted(-1))
        return refuse(QStringLiteral("%1: the importer %2 cannot be started: %3")
                          .arg(input, QDir::toNativeSeparators(m_program), process.errorString()));

    bool timedOut = false;
    // A child that ends within quietMilliseconds is waited for without the event loop, and busy is
    // never called.
    if (!process.waitForFinished(m_limits.quietMilliseconds)) {
        // Longer than a moment: the events go on while the child works.
        QEventLoop loop;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            timedOut = true;
            process.kill();
        });
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // Captures locals by reference, so it is cleared right after the loop, before they go out
        // of scope.
        m_stop = [&] {
            m_cancelled = true;
            process.kill();
        };
        const int waited = m_limits.quietMilliseconds;
        // The clock limit counts the blocking wait already spent: 120 s with 300 ms waited leaves
        // 119 700 ms; std::max keeps it at zero when wallSeconds is shorter.
        guard.start(std::max(0, m_limits.wallSeconds * 1000 - waited));
        if (busy)
            busy();
        // busy may have run events in which the child already finished; its finished signal would
        // not come again to quit the loop.
        if (process.state() != QProcess::NotRunning)
            loop.exec();
        m_stop = nullptr;
        // Makes sure the child has ended before its exit status and output are read.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
        }
    }

    const QByteArray err = process.readAllStandardError();
    QString reported; // the converter's own reason, naming the file
    // The warning prefix starts with the program prefix, so it is tested first; of the other
    // prefixed lines, the last one is kept.
    for (const QByteArray &line : err.split('\n')) {
        if (line.startsWith(kWarningPrefix))
            result.warnings << QString::fromUtf8(line.mid(kWarningPrefix.size()));
        else if (line.startsWith(kProgramPrefix))
            reported = QString::fromUtf8(line.mid(kProgramPrefix.size()));
    }
    // Cancelling and timing out both kill the child, which then reads as a crash by SIGKILL; they
    // are checked first so that kill is not reported as the system's.
    if (m_cancelled)
        return refuse(QStringLiteral("%1: cancelled").arg(input));
    if (timedOut)
        return refuse(QStringLiteral("%1: the importer took longer than %2 s and was stopped")
                          .arg(input)
                          .arg(m_limits.wallSeconds));
    if (process.exitStatus() == QProcess::CrashExit) {
        // QProcess gives the signal that ended the child as its exit code.
        const int signal = process.exitCode();
        if (signal == SIGXCPU)
            return refuse(QStringLiteral("%1: the importer took more than %2 s of processor time and was stopped")
                              .arg(input)
                              .arg(m_limits.cpuSeconds));
        if (signal == SIGKILL)
            return refuse(QStringLiteral("%1: the importer was stopped by the system (signal 9: out of memory or "
                                         "processor time)")
                              .arg(input));
        return refuse(QStringLiteral("%1: the importer stopped (%2)").arg(input, signalText(signal)));
    }
    // A non-zero exit prefers the converter's own reason, which names the file, over the bare
    // status.
    if (process.exitCode() != 0) {
        if (!reported.isEmpty())
            return refuse(reported);
        return refuse(QStringLiteral("%1: the importer stopped (exit status %2)").arg(input).arg(process.exitCode()));
    }
    const QFileInfo written(output);
    // A zero exit alone is not success: output must exist as a regular file.
    if (!written.isFile())
        return refuse(QStringLiteral("%1: the importer ended without writing %2").arg(input, output));
    for (const QString &file : announcedFiles(process.readAllStandardOutput()))
        if (QFileInfo::exists(file))
            result.written << file;
    // Puts the output at the end of written, as an absolute path, after the announced files that
    // still exist.
    result.written.removeAll(written.absoluteFilePath());
    result.written << written.absoluteFilePath();
    result.warnings.removeDuplicates();
    return result;
}
