#pragma once

#include "editor/propertyrows.h"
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

// What a command changed, for the document that holds the scene.
struct SceneChange
{
    enum class Kind {
        Replaced, // records of runs replaced in place
        Inserted, // records inserted: runs are their rows now
        Removed,  // records removed: runs are the rows they held
        Moved,    // the records of runs (their rows before) moved by step rows
    };
    Kind kind = Kind::Replaced;
    QList<ComponentSelection::Run> runs;
    int step = 0;
    ComponentSelection selection; // the selection afterwards
    int propertyRow = -1;         // the property row the step changed, or -1
};

// The document that owns the scene the commands change. After each change it tells its views of
// the records, the selection and the step.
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

// Records replaced by others in place (a property edit of one or several components), each given
// with its row. The selection is the same before and after; propertyRow is the property row the
// edit changed, to select again.
class ReplaceRecordsCommand : public SceneCommand
{
public:
    ReplaceRecordsCommand(SceneCommandTarget &target, const QString &text,
                          QList<std::pair<int, GeometryRecord>> records, int propertyRow,
                          const ComponentSelection &selection);
    void redo() override;
    void undo() override;

private:
    void swap(bool undone);
    int m_propertyRow;
    QList<std::pair<int, GeometryRecord>> m_records; // the records that are not in the scene, by row
};

// A replacement that a following one of the same chain joins: the nudges of a selection, one step
// until something else happens (the document starts a new chain then).
class NudgeRecordsCommand : public ReplaceRecordsCommand
{
public:
    NudgeRecordsCommand(SceneCommandTarget &target, const QString &text, QList<std::pair<int, GeometryRecord>> records,
                        const ComponentSelection &selection, int chain);
    int id() const override { return kId; }
    bool mergeWith(const QUndoCommand *other) override;

private:
    static constexpr int kId = 1;
    int m_chain;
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
enum class StepKind { Add, Delete, Cut, Paste, Duplicate, MoveUp, MoveDown, Import, Nudge, Move, Turn, Resize };
QString propertyStepText(const GeometryRecord &before, PropertyRow propertyRow);
// records: the components the step adds, removes or moves (the first one names a step of one).
QString componentsStepText(StepKind kind, const GeometryRecord &first, int count);
