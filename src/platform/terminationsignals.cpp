#include "platform/terminationsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP};
int g_pipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int signalNumber)
{
    // Only what is safe in a signal handler: a write to a pipe, errno kept for the code interrupted.
    const int saved = errno;
    const char number = char(signalNumber);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &number, 1);
    errno = saved;
}

// The object told of exit(), and the thread that made it.
TerminationSignals *g_exitWatcher = nullptr;
pthread_t g_exitThread;

extern "C" void onExit(int status, void *)
{
    TerminationSignals *watcher = g_exitWatcher;
    if (!watcher || !pthread_equal(pthread_self(), g_exitThread))
        return;
    g_exitWatcher = nullptr;
    emit watcher->exiting(status);
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    Q_ASSERT(g_pipe[0] < 0);
    // exit() runs what was registered last first: this handler comes before the destructors of the
    // static objects made until now (not of those made later). Registered once; it does nothing
    // while no object lives.
    static const bool exitWatched = ::on_exit(onExit, nullptr) == 0;
    if (exitWatched) {
        g_exitWatcher = this;
        g_exitThread = pthread_self();
    }
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (g_exitWatcher == this)
        g_exitWatcher = nullptr;
    if (g_pipe[0] < 0)
        return;
    for (int number : kSignals)
        std::signal(number, SIG_DFL);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void TerminationSignals::readPipe()
{
    char number = 0;
    while (::read(g_pipe[0], &number, 1) == 1)
        emit received(number);
}

void TerminationSignals::endByDefault(int signalNumber)
{
    std::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    ::_exit(128 + signalNumber);
}
