/*
 * Carries out the undo history's steps on the scene, along with the selection each step restores.
 * ComponentSelection turns rows into sorted, merged runs. Each command changes the scene it gets
 * from commandScene, then applied() puts the before or after selection into a SceneChange and
 * passes it to commandApplied. A command holds only the records that are out of the scene:
 * replacements swap them in place, inserts and removals move them in and out, and moves rotate
 * them by one row. The Edit menu texts are built at the end from component names and row labels.
 */
#include "editor/scenecommands.h"

#include "editor/propertyrows.h"

#include <QCoreApplication>
#include <algorithm>
#include <iterator>

ComponentSelection::ComponentSelection(QList<int> rows, int current) : m_current(current)
{
    std::sort(rows.begin(), rows.end());
    // Because the rows are sorted, a row equal to or just after the last run's end extends that
    // run, and any other row starts a new one: rows 5, 2, 3, 3, 7, 6 become (2, 3) and (5, 7). No
    // rows give no runs; current is kept as given.
    for (int row : rows) {
        if (!m_runs.isEmpty() && row <= m_runs.last().second + 1)
            m_runs.last().second = std::max(m_runs.last().second, row);
        else
            m_runs.append({row, row});
    }
}

ComponentSelection ComponentSelection::fromRuns(QList<Run> runs, int current)
{
    // Runs are sorted by first row, then merged where they overlap or touch: (4, 6), (1, 2), (3,
    // 3) become (1, 6).
    std::sort(runs.begin(), runs.end());
    ComponentSelection s;
    s.m_current = current;
    for (const Run &run : runs) {
        if (!s.m_runs.isEmpty() && run.first <= s.m_runs.last().second + 1)
            s.m_runs.last().second = std::max(s.m_runs.last().second, run.second);
        else
            s.m_runs.append(run);
    }
    return s;
}

int ComponentSelection::count() const
{
    int n = 0;
    // Sum of the run lengths: (2, 3) and (5, 7) count 2 + 3 = 5.
    for (const Run &run : m_runs)
        n += run.second - run.first + 1;
    return n;
}

QList<int> ComponentSelection::rows() const
{
    QList<int> rows;
    rows.reserve(count());
    for (const Run &run : m_runs)
        for (int row = run.first; row <= run.second; ++row)
            rows.append(row);
    return rows;
}

SceneCommand::SceneCommand(SceneCommandTarget &target, const QString &text, ComponentSelection before,
                           ComponentSelection after)
    : m_target(target), m_before(std::move(before)), m_after(std::move(after))
{
    setText(text);
}

void SceneCommand::applied(SceneChange change, bool undone)
{
    // An undo restores the selection from before the step and a redo sets the one after it; the
    // target learns of the change only through commandApplied.
    change.selection = undone ? m_before : m_after;
    m_target.commandApplied(change);
}

ReplaceRecordsCommand::ReplaceRecordsCommand(SceneCommandTarget &target, const QString &text,
                                             QList<std::pair<int, GeometryRecord>> records, int propertyRow,
                                             const ComponentSelection &selection)
    : SceneCommand(target, text, selection, selection), m_propertyRow(propertyRow), m_records(std::move(records))
{
    std::sort(m_records.begin(), m_records.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
}

void ReplaceRecordsCommand::swap(bool undone)
{
    Scene &scene = m_target.commandScene();
    QList<int> rows;
    rows.reserve(m_records.size());
    for (auto &[row, record] : m_records) {
        // Swapping leaves in m_records the records that were in the scene, so redo and undo are
        // the same operation, each bringing back the other's records.
        std::swap(scene[size_t(row)], record);
        rows.append(row);
    }
    SceneChange change;
    change.kind = SceneChange::Kind::Replaced;
    change.runs = ComponentSelection(std::move(rows), -1).runs();
    change.propertyRow = m_propertyRow;
    applied(std::move(change), undone);
}

void ReplaceRecordsCommand::redo()
{
    swap(false);
}

void ReplaceRecordsCommand::undo()
{
    swap(true);
}

NudgeRecordsCommand::NudgeRecordsCommand(SceneCommandTarget &target, const QString &text,
                                         QList<std::pair<int, GeometryRecord>> records,
                                         const ComponentSelection &selection, int chain)
    : ReplaceRecordsCommand(target, text, std::move(records), -1, selection), m_chain(chain)
{
}

bool NudgeRecordsCommand::mergeWith(const QUndoCommand *other)
{
    // This step keeps the records from before the first nudge; the later one's records are in the scene.
    const auto *next = static_cast<const NudgeRecordsCommand *>(other);
    // QUndoStack only offers commands with an equal id(), so other is a nudge too. Nudges join
    // only within one chain and from the same selection; any others stay separate steps.
    return next->m_chain == m_chain && next->m_before == m_before;
}

InsertComponentsCommand::InsertComponentsCommand(SceneCommandTarget &target, const QString &text, int at, Scene records,
                                                 const ComponentSelection &before, const ComponentSelection &after)
    : SceneCommand(target, text, before, after), m_at(at), m_count(int(records.size())), m_records(std::move(records))
{
}

void InsertComponentsCommand::redo()
{
    Scene &scene = m_target.commandScene();
    // The records are moved in and m_records is emptied afterwards, so the command holds nothing
    // while they are in the scene; m_count keeps their number for undo.
    scene.insert(scene.begin() + m_at, std::make_move_iterator(m_records.begin()),
                 std::make_move_iterator(m_records.end()));
    m_records = Scene();
    SceneChange change;
    change.kind = SceneChange::Kind::Inserted;
    // The inserted rows as one run: 3 records at 4 give (4, 6).
    change.runs = {{m_at, m_at + m_count - 1}};
    applied(std::move(change), false);
}

void InsertComponentsCommand::undo()
{
    Scene &scene = m_target.commandScene();
    const auto first = scene.begin() + m_at;
    // Moves the block out before erasing it, so the records survive the loss of their place in the
    // scene.
    m_records.assign(std::make_move_iterator(first), std::make_move_iterator(first + m_count));
    scene.erase(first, first + m_count);
    SceneChange change;
    change.kind = SceneChange::Kind::Removed;
    change.runs = {{m_at, m_at + m_count - 1}};
    applied(std::move(change), true);
}

RemoveComponentsCommand::RemoveComponentsCommand(SceneCommandTarget &target, const QString &text,
                                                 const ComponentSelection &selected)
    : SceneCommand(target, text, selected, ComponentSelection())
{
}

void RemoveComponentsCommand::redo()
{
    // One pass over the scene: the records that stay close up, the removed ones are kept in order.
    Scene &scene = m_target.commandScene();
    // Requires ascending, disjoint runs that lie within the scene, as ComponentSelection keeps
    // them.
    m_records.reserve(size_t(m_before.count()));
    size_t kept = 0;
    size_t row = 0;
    for (const ComponentSelection::Run &run : m_before.runs()) {
        // Example: scene a b c d e with run (1, 2) keeps a, moves b and c into m_records, then
        // moves d and e down to rows 1 and 2; the erase drops the two tail rows.
        for (; row < size_t(run.first); ++row, ++kept)
            if (kept != row)
                scene[kept] = std::move(scene[row]);
        for (; row <= size_t(run.second); ++row)
            m_records.push_back(std::move(scene[row]));
    }
    for (; row < scene.size(); ++row, ++kept)
        if (kept != row)
            scene[kept] = std::move(scene[row]);
    scene.erase(scene.begin() + qsizetype(kept), scene.end());
    SceneChange change;
    change.kind = SceneChange::Kind::Removed;
    change.runs = m_before.runs();
    applied(std::move(change), false);
}

void RemoveComponentsCommand::undo()
{
    // From the end backwards, each record goes to its row once: the removed ones back to theirs, the
    // others down past them.
    Scene &scene = m_target.commandScene();
    const size_t stayed = scene.size();
    // Grows the scene back to its size before the removal; the records that stayed are shifted
    // into the new room from the back.
    scene.resize(stayed + m_records.size());
    size_t from = stayed;
    size_t removed = m_records.size();
    const QList<ComponentSelection::Run> &runs = m_before.runs();
    auto run = runs.crbegin();
    // Going from the last row down, each row is filled from itself or a row below it, so no record
    // is overwritten before it moves. For a d e with run (1, 2): row 4 takes e, row 3 takes d, and
    // rows 2 and 1 take c and b from m_records.
    for (size_t row = scene.size(); row-- > 0;) {
        // Walks the runs from the last one down, skipping any that start above the current row.
        while (run != runs.crend() && size_t(run->first) > row)
            ++run;
        if (run != runs.crend() && size_t(run->first) <= row && row <= size_t(run->second))
            scene[row] = std::move(m_records[--removed]);
        else
            scene[row] = std::move(scene[--from]);
    }
    m_records = Scene();
    SceneChange change;
    change.kind = SceneChange::Kind::Inserted;
    change.runs = m_before.runs();
    applied(std::move(change), true);
}

namespace {

ComponentSelection shifted(const ComponentSelection &s, int step)
{
    QList<ComponentSelection::Run> runs;
    runs.reserve(s.runs().size());
    // Every run and current move by the same step, so gaps are kept: (2, 3) and (6, 6) at step -1
    // become (1, 2) and (5, 5); a current of -1 stays -1.
    for (const auto &[first, last] : s.runs())
        runs.append({first + step, last + step});
    return ComponentSelection::fromRuns(runs, s.current() < 0 ? -1 : s.current() + step);
}

} // namespace

MoveComponentsCommand::MoveComponentsCommand(SceneCommandTarget &target, const QString &text,
                                             const ComponentSelection &selected, int step)
    : SceneCommand(target, text, selected, shifted(selected, step)), m_step(step)
{
}

void MoveComponentsCommand::move(const ComponentSelection &runs, int step, bool undone)
{
    Scene &scene = m_target.commandScene();
    // Runs never touch each other, so each one trades places with the record next to it alone.
    if (step < 0) {
        for (const auto &[first, last] : runs.runs())
            std::rotate(scene.begin() + first - 1, scene.begin() + first, scene.begin() + last + 1);
    } else {
        for (auto run = runs.runs().crbegin(); run != runs.runs().crend(); ++run)
            std::rotate(scene.begin() + run->first, scene.begin() + run->second + 1, scene.begin() + run->second + 2);
    }
    SceneChange change;
    change.kind = SceneChange::Kind::Moved;
    change.runs = runs.runs();
    change.step = step;
    applied(std::move(change), undone);
}

void MoveComponentsCommand::redo()
{
    move(m_before, m_step, false);
}

void MoveComponentsCommand::undo()
{
    // Undo moves the shifted runs back by the opposite step, so each neighbour returns to its row.
    move(m_after, -m_step, true);
}

namespace {

// The context of these texts in the translations.
struct SceneCommands
{
    Q_DECLARE_TR_FUNCTIONS(SceneCommands)
};

// A component's name as a step shows it: on one line, and not too long for a menu.
QString stepName(const GeometryRecord &record)
{
    constexpr int kLongest = 32;
    QString name = componentListName(record);
    // Control characters such as line breaks become spaces, keeping the name on one line.
    for (QChar &c : name)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    // A name longer than 32 UTF-16 code units keeps its first 31 plus an ellipsis, 32 in all.
    if (name.size() > kLongest)
        name = name.left(kLongest - 1) + QStringLiteral("…");
    return SceneCommands::tr("「%1」").arg(name);
}

} // namespace

QString propertyStepText(const GeometryRecord &before, PropertyRow propertyRow)
{
    return SceneCommands::tr("%1の%2").arg(stepName(before), propertyRowLabel(before, propertyRow));
}

QString componentsStepText(StepKind kind, const GeometryRecord &first, int count)
{
    // A single component is named; several are given as a count.
    const QString what = count == 1 ? stepName(first) : SceneCommands::tr("%1 個の部品").arg(count);
    switch (kind) {
    case StepKind::Add:
        return SceneCommands::tr("%1の追加").arg(what);
    case StepKind::Delete:
        return SceneCommands::tr("%1の削除").arg(what);
    case StepKind::Cut:
        return SceneCommands::tr("%1の切り取り").arg(what);
    case StepKind::Paste:
        return SceneCommands::tr("%1の貼り付け").arg(what);
    case StepKind::Duplicate:
        return SceneCommands::tr("%1の複製").arg(what);
    case StepKind::MoveUp:
        return SceneCommands::tr("%1を上へ移動").arg(what);
    case StepKind::MoveDown:
        return SceneCommands::tr("%1を下へ移動").arg(what);
    case StepKind::Import:
        return SceneCommands::tr("%1の読み込み").arg(what);
    case StepKind::Nudge:
    case StepKind::Move:
        return SceneCommands::tr("%1の移動").arg(what);
    case StepKind::Turn:
        return SceneCommands::tr("%1の回転").arg(what);
    case StepKind::Resize:
        return SceneCommands::tr("%1の拡大縮小").arg(what);
    }
    // Reached only for a value outside the enumerators, and gives just the name or count.
    return what;
}
