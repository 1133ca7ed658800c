/*
 * Holds the open scene's records, selection, file path and Modified flag, and sends every edit
 * through the undo stack as a command. Each command reports back through commandApplied, which
 * emits the records' signal, then selectionChanged, then stepApplied. Index changes of the stack
 * clear Modified at the clean state and advance the nudge chain counter that lets consecutive
 * nudges merge. setModified also marks the recovery copy due, or discards it once the scene is
 * clean. reset and markSaved move the stack's clean state to match the file.
 */
#include "editor/scenedoc.h"

#include "editor/scenerecovery.h"

SceneDoc::SceneDoc(Scene records, QObject *parent) : QObject(parent), m_records(std::move(records))
{
    // Saving, New and Open make the scene clean; undoing or redoing back to that state clears
    // Modified, any other step sets it.
    connect(&m_undoStack, &QUndoStack::indexChanged, this, [this] {
        // Only clearing happens here; Modified is set by commandApplied, which runs for each step
        // done, undone or redone.
        if (m_undoStack.isClean())
            setModified(false);
        // The counter moves on every index change that is not a nudge's own push, so any undo,
        // redo or other step ends the running chain of nudges.
        if (!m_nudging)
            ++m_nudgeChain;
    });
}

SceneDoc::~SceneDoc()
{
    // The history is cleared as it goes; no view may hear of it.
    m_undoStack.blockSignals(true);
    // The document's own signals are blocked as well, so nothing it emits while its members are
    // destroyed reaches a view.
    blockSignals(true);
}

Scene SceneDoc::recordsOf(const ComponentSelection &rows) const
{
    // Runs are inclusive pairs, hence last + 1 as the copy's end; for example, runs (1,2) and
    // (5,5) give the records of rows 1, 2 and 5 in that order.
    Scene records;
    records.reserve(size_t(rows.count()));
    for (const auto &[first, last] : rows.runs())
        records.insert(records.end(), m_records.begin() + first, m_records.begin() + last + 1);
    return records;
}

void SceneDoc::select(const ComponentSelection &selection)
{
    // An unchanged selection emits nothing and leaves the nudge chain running.
    if (selection == m_selection)
        return;
    m_selection = selection;
    // A new selection starts a new chain, so the next nudge cannot join a step made for other
    // rows.
    ++m_nudgeChain;
    emit selectionChanged(m_selection);
}

void SceneDoc::nudgeRecords(const QString &text, QList<std::pair<int, GeometryRecord>> records)
{
    // The flag stays set only while the push runs, so the indexChanged it causes does not advance
    // the chain number the command was just given.
    m_nudging = true;
    m_undoStack.push(new NudgeRecordsCommand(*this, text, std::move(records), m_selection, m_nudgeChain));
    m_nudging = false;
}

void SceneDoc::replaceRecords(const QString &text, QList<std::pair<int, GeometryRecord>> records, int propertyRow)
{
    m_undoStack.push(new ReplaceRecordsCommand(*this, text, std::move(records), propertyRow, m_selection));
}

bool SceneDoc::changeRecords(const QString &text, const QList<int> &rows,
                             const std::function<void(GeometryRecord &)> &change, int propertyRow)
{
    QList<std::pair<int, GeometryRecord>> changed;
    for (int row : rows) {
        // at() rejects a row outside the scene; the change works on a copy so an unchanged record
        // can be told apart and left out.
        GeometryRecord record = m_records.at(size_t(row));
        change(record);
        if (!(record == m_records[size_t(row)]))
            changed.append({row, std::move(record)});
    }
    // Nothing changed, including an empty rows list: no step is pushed and the caller learns it
    // from false.
    if (changed.isEmpty())
        return false;
    replaceRecords(text, std::move(changed), propertyRow);
    return true;
}

void SceneDoc::insertRecords(const QString &text, int at, Scene records, const ComponentSelection &after)
{
    m_undoStack.push(new InsertComponentsCommand(*this, text, at, std::move(records), m_selection, after));
}

void SceneDoc::removeRecords(const QString &text, const ComponentSelection &rows)
{
    m_undoStack.push(new RemoveComponentsCommand(*this, text, rows));
}

void SceneDoc::moveRecords(const QString &text, const ComponentSelection &rows, int step)
{
    m_undoStack.push(new MoveComponentsCommand(*this, text, rows, step));
}

void SceneDoc::commandApplied(const SceneChange &change)
{
    // Taken before m_selection is overwritten, so selectionChanged is emitted only for a real
    // difference.
    const bool selectionDiffers = change.selection != m_selection;
    m_selection = change.selection;
    switch (change.kind) {
    case SceneChange::Kind::Replaced:
        // A replace reports one recordsChanged per inclusive run, not a single signal for the
        // whole span.
        for (const auto &[first, last] : change.runs)
            emit recordsChanged(first, last);
        break;
    case SceneChange::Kind::Inserted:
        emit recordsInserted(change.runs);
        break;
    case SceneChange::Kind::Removed:
        emit recordsRemoved(change.runs);
        break;
    case SceneChange::Kind::Moved:
        emit recordsMoved(change.runs, change.step);
        break;
    }
    if (selectionDiffers)
        emit selectionChanged(m_selection);
    // Marked after the records' and selection signals and before stepApplied, keeping the order
    // the views rely on.
    markModified();
    emit stepApplied(change.propertyRow);
}

void SceneDoc::reset(Scene records, const QString &path, bool modified)
{
    m_records = std::move(records);
    // Captured before the selection is cleared, so selectionChanged follows sceneReset only when
    // something had been selected.
    const bool wasSelected = !m_selection.isEmpty();
    m_selection = ComponentSelection();
    emit sceneReset();
    if (wasSelected)
        emit selectionChanged(m_selection);
    // With no steps left, clear() alone would leave the empty history clean; resetClean then takes
    // the clean state out of reach, so undoing can never clear Modified for a restored scene.
    m_undoStack.clear();
    if (modified)
        m_undoStack.resetClean();
    setPath(path);
    // markModified leaves the recovery copy due; setModified(false) drops any copy of the scene
    // being replaced.
    if (modified)
        markModified();
    else
        setModified(false);
}

void SceneDoc::markSaved(const QString &path)
{
    setPath(path);
    // Clearing Modified also discards the recovery copy, since the file now holds the scene.
    setModified(false);
    m_undoStack.setClean();
}

void SceneDoc::markModified()
{
    setModified(true);
}

void SceneDoc::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    emit pathChanged(m_path);
}

void SceneDoc::setModified(bool modified)
{
    // A modified scene needs a new recovery copy; a saved or discarded one needs none.
    m_recoveryStale = modified;
    if (!modified && m_recovery)
        m_recovery->discard();
    // The stale flag and the discard above run on every call, even when the flag itself is
    // unchanged, so each further edit of an already modified scene makes a new copy due again.
    if (modified == m_modified)
        return;
    m_modified = modified;
    emit modifiedChanged(m_modified);
}

void SceneDoc::setRecovery(std::unique_ptr<SceneRecovery> recovery)
{
    m_recovery = std::move(recovery);
}

void SceneDoc::releaseRecovery()
{
    m_recovery.reset();
}

bool SceneDoc::writeRecoveryCopy(FileWriteResult *failure)
{
    // True without writing when there is no recovery object, the scene is unmodified, or the last
    // copy is still current.
    if (!m_recovery || !m_modified || !m_recoveryStale)
        return true;
    FileWriteResult written = m_recovery->write(m_records, m_path);
    if (written.ok()) {
        m_recoveryStale = false;
        return true;
    }
    // On failure the stale flag stays set, so the next call tries again; the failure is handed out
    // only when the caller asked for it.
    if (failure)
        *failure = std::move(written);
    return false;
}
