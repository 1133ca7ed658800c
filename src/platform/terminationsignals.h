#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGHUP (a shutdown, a closed terminal, `kill`) as a Qt signal on the main thread. The
// handler itself only writes the signal's number to a pipe; the event loop reads it, so that what
// the program does then may use Qt. One object at a time; its end restores the default handlers.
//
// The other way a running program is told to end: exit() called on the main thread while this
// object lives, which is how Qt ends when its display connection breaks (a logout, a display server
// that died), from inside whatever event loop runs then, a modal dialog's too. exiting() lets the
// program keep what it must; then the process ends at once with exit()'s status, without the
// destructors of static objects that exit() would run next under windows, dialogs and threads still
// alive.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Ends the process as the signal asks (its default action), once the program has done what it
    // must first.
    [[noreturn]] static void endByDefault(int signalNumber);

signals:
    void received(int signalNumber);
    void exiting(int status);

private:
    void readPipe();
    QSocketNotifier *m_notifier = nullptr;
};
