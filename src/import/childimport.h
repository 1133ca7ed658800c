#pragma once

#include "import/modelimport.h"

#include <QString>

#include <functional>

// A model read and written as VRML by the converter ("plovera-convert MODEL OUT.wrl") in a process
// of its own, so that whatever assimp does with a damaged or hostile file (a crash, a hang, all
// the memory there is) ends that process and never the editor. The child is bounded in processor
// time and address space and watched on the clock; however it ends, the caller gets what
// writeModelVrml gives: the files written and the warnings, or why nothing was, naming the model.
// A child that did not finish leaves nothing behind: it names each file before making it, and
// those it named are taken back.

struct ChildImportLimits
{
    int cpuSeconds = 60;                   // processor time, then the system stops the child
    qint64 addressBytes = qint64(4) << 30; // address space (not under AddressSanitizer, which needs more)
    int wallSeconds = 120;                 // time on the clock, however the child spends it
    int quietMilliseconds = 300;           // how long the caller's window may wait without events
};

class ChildImport
{
public:
    // program: the converter; the editor's is the one installed beside it (importerProgram()).
    explicit ChildImport(QString program, ChildImportLimits limits = {});

    // Writes the VRML of the model at input to output as writeModelVrml does, in a child process.
    // Waits for it without blocking the caller's events for longer than limits.quietMilliseconds:
    // busy (if set) is called once then, and the events go on until the child ends or cancel() is
    // called (from one of those events).
    ModelWriteResult run(const QString &input, const QString &output, const std::function<void()> &busy = {});

    // Stops the child of a run that is waiting; that run returns with cancelled() set and nothing written.
    void cancel();
    bool cancelled() const { return m_cancelled; }

    // The converter beside the running program's executable.
    static QString importerProgram();

private:
    QString m_program;
    ChildImportLimits m_limits;
    std::function<void()> m_stop; // while a run waits
    bool m_cancelled = false;
};
