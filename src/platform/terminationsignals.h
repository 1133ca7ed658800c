#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGHUP (a shutdown, a closed terminal, `kill`) as a Qt signal on the main thread. The
// handler itself only writes the signal's number to a pipe; the event loop reads it, so that what
// the program does then may use Qt. One object at a time; its end restores the default handlers.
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

private:
    void readPipe();
    QSocketNotifier *m_notifier = nullptr;
};
