#pragma once

#include "editor/scenecommands.h"
#include "scene/geometryrecord.h"

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <functional>
#include <memory>
#include <utility>

class SceneRecovery;
struct FileWriteResult;

// The open scene: its records, its file and whether it has changed since, the history of its edits,
// which components are selected, and the recovery copy of its unsaved changes. Every window that
// shows the scene is a view of it: a view reads the records and the selection, changes them only
// through the methods below (each edit one step of the history), and follows the signals.
//
// After a step is done, undone or redone the signals come in this order: the records' signal
// (records…), selectionChanged when the selection differs, then stepApplied.
class SceneDoc : public QObject, private SceneCommandTarget
{
    Q_OBJECT
public:
    using Run = ComponentSelection::Run;

    explicit SceneDoc(Scene records = {}, QObject *parent = nullptr);
    ~SceneDoc() override;

    const Scene &records() const { return m_records; }
    int count() const { return int(m_records.size()); }
    const GeometryRecord &record(int index) const { return m_records.at(size_t(index)); }
    // The records of the selected rows, in the order of their rows.
    Scene recordsOf(const ComponentSelection &rows) const;

    // The scene's file, empty while it is untitled.
    const QString &path() const { return m_path; }
    bool isModified() const { return m_modified; }

    const ComponentSelection &selection() const { return m_selection; }
    // Selects these rows (nothing else changes): selectionChanged when it differs.
    void select(const ComponentSelection &selection);

    // The history: its clean state is the scene as last saved. Views may bind its undo and redo
    // commands, texts and states; steps are pushed only through the edits below.
    QUndoStack &undoStack() { return m_undoStack; }
    const QUndoStack &undoStack() const { return m_undoStack; }

    // The edits, each one step of the history named text, done at once.
    // Records replaced in place, each (row, record); the selection stays. propertyRow: the property
    // row the step changed (-1 for none), handed back with stepApplied.
    void replaceRecords(const QString &text, QList<std::pair<int, GeometryRecord>> records, int propertyRow = -1);
    // change applied to a copy of each record of rows; one step replaces those it changed. False
    // when it changed none (no step then).
    bool changeRecords(const QString &text, const QList<int> &rows, const std::function<void(GeometryRecord &)> &change,
                       int propertyRow = -1);
    // Records replaced in place by a nudge of the selection: nudges one after another of the same
    // selection make one step, until the selection changes or another step is done, undone or redone.
    void nudgeRecords(const QString &text, QList<std::pair<int, GeometryRecord>> records);
    // Records inserted as one block before row at (count(): at the end), then after is selected.
    void insertRecords(const QString &text, int at, Scene records, const ComponentSelection &after);
    // The records of rows removed; afterwards nothing is selected.
    void removeRecords(const QString &text, const ComponentSelection &rows);
    // The runs of rows moved one row up (step -1) or down (+1) with the selection; no run may touch
    // the end it moves to.
    void moveRecords(const QString &text, const ComponentSelection &rows, int step);

    // A new, opened or restored scene: these records, this file, nothing selected, a history
    // without steps. modified: the scene differs from its file (restored from a recovery copy): no
    // state of the new history is the saved one then.
    void reset(Scene records, const QString &path, bool modified);
    // The scene was written to path: it takes that name and is clean there.
    void markSaved(const QString &path);
    // An edit without a step of the history (a cancelled name edit still counts): modified, and a
    // new recovery copy is due.
    void markModified();

    // The recovery copy kept while the scene is modified; none until one is set.
    void setRecovery(std::unique_ptr<SceneRecovery> recovery);
    SceneRecovery *recovery() const { return m_recovery.get(); }
    // Ends the recovery copies of this run: the lock goes, a copy written stays for the next start.
    void releaseRecovery();
    // Writes the recovery copy when the scene is modified and has changed since the last copy; true
    // when there was nothing to write or it was written.
    bool writeRecoveryCopy(FileWriteResult *failure = nullptr);

signals:
    // Records rows first to last (inclusive) were replaced in place.
    void recordsChanged(int first, int last);
    // Records were inserted: runs are their rows now.
    void recordsInserted(const QList<SceneDoc::Run> &runs);
    // Records were removed: runs are the rows they held.
    void recordsRemoved(const QList<SceneDoc::Run> &runs);
    // The records of runs (their rows before) moved by step rows, the record next to each run
    // taking its other end.
    void recordsMoved(const QList<SceneDoc::Run> &runs, int step);
    // Every record was replaced (New, Open, a restored copy): nothing is selected.
    void sceneReset();
    void selectionChanged(const ComponentSelection &selection);
    // A step of the history was done, undone or redone (after its records and selection signals):
    // propertyRow is the property row it changed, or -1.
    void stepApplied(int propertyRow);
    void pathChanged(const QString &path);
    void modifiedChanged(bool modified);

private:
    Scene &commandScene() override { return m_records; }
    void commandApplied(const SceneChange &change) override;
    void setPath(const QString &path);
    void setModified(bool modified);

    Scene m_records;
    QString m_path;
    bool m_modified = false;
    ComponentSelection m_selection;
    std::unique_ptr<SceneRecovery> m_recovery;
    bool m_recoveryStale = false; // the scene has changed since the last recovery copy
    int m_nudgeChain = 0;         // nudges of one chain join into one step
    bool m_nudging = false;
    QUndoStack m_undoStack; // last: its steps refer to the records
};
