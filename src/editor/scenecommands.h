#pragma once

#include "scene/geometryrecord.h"

#include <QList>
#include <QUndoCommand>

#include <utility>

// Which components of the list are selected: disjoint runs of rows in ascending order (a selection of
// every component is one run, however many there are), and the current component, the one the
// property list shows (-1 when nothing is selected).
class ComponentSelection
{
public:
    using Run = std::pair<int, int>; // first and last row, inclusive

    ComponentSelection() = default;
    // rows in any order, duplicates allowed.
    ComponentSelection(QList<int> rows, int current);
    static ComponentSelection fromRuns(QList<Run> runs, int current);

    const QList<Run> &runs() const { return m_runs; }
    int current() const { return m_current; }
    bool isEmpty() const { return m_runs.isEmpty(); }
    int count() const;
    int first() const { return m_runs.isEmpty() ? -1 : m_runs.constFirst().first; }
    int last() const { return m_runs.isEmpty() ? -1 : m_runs.constLast().second; }
    // Every selected row, ascending.
    QList<int> rows() const;

    friend bool operator==(const ComponentSelection &, const ComponentSelection &) = default;

private:
    QList<Run> m_runs;
    int m_current = -1;
};

// What a command changed, for the window that shows the scene.
struct SceneChange
{
    QList<int> changedRows;   // records changed in place: their rows show their names afresh
    bool rowsChanged = false; // records were inserted or removed: the whole list is built anew
    ComponentSelection selection;
    int propertyRow = -1; // the property row to select, or -1
};

// The window that owns the scene the commands change. After each change it shows the records, the
// selection and the property list, and runs the bookkeeping of an edit (title, preview, Modified).
class SceneCommandTarget
{
public:
    virtual ~SceneCommandTarget() = default;
    virtual Scene &commandScene() = 0;
    virtual void commandApplied(const SceneChange &change) = 0;
};

// The steps of the undo history. Each keeps only the records it changes, and only while they are not
// in the scene: a redo moves them in, an undo moves them out again.
class SceneCommand : public QUndoCommand
{
protected:
    SceneCommand(SceneCommandTarget &target, const QString &text, ComponentSelection before, ComponentSelection after);
    void applied(SceneChange change, bool undone);

    SceneCommandTarget &m_target;
    ComponentSelection m_before;
    ComponentSelection m_after;
};

// One component's record replaced by another (a property edit). The selection is the same before
// and after; propertyRow is the property row to select again.
class ReplaceRecordCommand : public SceneCommand
{
public:
    ReplaceRecordCommand(SceneCommandTarget &target, const QString &text, int index, GeometryRecord record,
                         int propertyRow, const ComponentSelection &selection);
    void redo() override;
    void undo() override;

private:
    void swap(bool undone);
    int m_index;
    int m_propertyRow;
    GeometryRecord m_record; // the record that is not in the scene
};

// Records inserted as one block before index `at` (at == size: at the end). `after` is the selection
// once they are in; `before` comes back on undo.
class InsertComponentsCommand : public SceneCommand
{
public:
    InsertComponentsCommand(SceneCommandTarget &target, const QString &text, int at, Scene records,
                            const ComponentSelection &before, const ComponentSelection &after);
    void redo() override;
    void undo() override;

private:
    int m_at;
    int m_count;
    Scene m_records; // empty while they are in the scene
};

// The selected components removed (delete, cut). Afterwards nothing is selected; undo puts them back
// at their rows and selects them again.
class RemoveComponentsCommand : public SceneCommand
{
public:
    RemoveComponentsCommand(SceneCommandTarget &target, const QString &text, const ComponentSelection &selected);
    void redo() override;
    void undo() override;

private:
    Scene m_records; // the removed records, in the order of their rows; empty while in the scene
};

// The selected components moved one row up (step -1) or down (step +1) as they are, keeping their
// order; the component next to each run takes its other end. No run may touch the end it moves to.
class MoveComponentsCommand : public SceneCommand
{
public:
    MoveComponentsCommand(SceneCommandTarget &target, const QString &text, const ComponentSelection &selected,
                          int step);
    void redo() override;
    void undo() override;

private:
    void move(const ComponentSelection &runs, int step, bool undone);
    int m_step;
};

// The texts that name each step in the Edit menu ("「部品 2」の通常色", "3 個の部品の削除").
enum class StepKind { Add, Delete, Cut, Paste, Duplicate, MoveUp, MoveDown };
QString propertyStepText(const GeometryRecord &before, int propertyRow);
// records: the components the step adds, removes or moves (the first one names a step of one).
QString componentsStepText(StepKind kind, const GeometryRecord &first, int count);
