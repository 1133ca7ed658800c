/*
 * Presents the SceneDoc's records as a Qt list model and turns user edits into document steps. A
 * rename goes through changeRecords, and a drag goes through moveComponents, which removes and
 * reinserts the rows inside one undo macro. The model holds no rows of its own: it reads the
 * document on every call and relays the document's signals. Edits and moves become per-row
 * dataChanged; insertions, removals and a new scene become a full reset.
 */
#include "editor/componentlistmodel.h"

#include "editor/propertyrows.h"

#include <QMimeData>

namespace {

// The drag carries only a row count, so a drop of this type is taken as a move of the document's
// current selection.
const QString kRowsType = QStringLiteral("application/x-plovera-component-rows");

} // namespace

ComponentListModel::ComponentListModel(SceneDoc &document, QObject *parent)
    : QAbstractListModel(parent), m_document(document)
{
    connect(&document, &SceneDoc::recordsChanged, this,
            [this](int first, int last) { emit dataChanged(index(first), index(last), {Qt::DisplayRole}); });
    // step is how far each run moved, so widening the run by step also covers the rows it passed:
    // run 3–4 with step -1 refreshes rows 2–4.
    connect(&document, &SceneDoc::recordsMoved, this, [this](const QList<SceneDoc::Run> &runs, int step) {
        // Each run and the component it passed show other names now.
        for (const auto &[first, last] : runs)
            emit dataChanged(index(std::min(first, first + step)), index(std::max(last, last + step)),
                             {Qt::DisplayRole});
    });
    // Insertions and removals shift every later row number, so the view is rebuilt instead of
    // being told row by row.
    const auto rebuilt = [this] {
        beginResetModel();
        endResetModel();
    };
    connect(&document, &SceneDoc::recordsInserted, this, rebuilt);
    connect(&document, &SceneDoc::recordsRemoved, this, rebuilt);
    connect(&document, &SceneDoc::sceneReset, this, rebuilt);
}

int ComponentListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_document.count();
}

QVariant ComponentListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_document.count())
        return {};
    const GeometryRecord &record = m_document.record(index.row());
    if (role == Qt::DisplayRole)
        return componentListName(record);
    if (role == Qt::EditRole)
        return record.Name;
    return {};
}

bool ComponentListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= m_document.count())
        return false;
    const QString name = value.toString();
    const GeometryRecord &before = m_document.record(index.row());
    // An empty name is no name: the component keeps its own.
    if (name.isEmpty() || name == before.Name)
        return false;
    return m_document.changeRecords(
        propertyStepText(before, PropertyRow::Name), {index.row()},
        [&name](GeometryRecord &record) { record.Name = name; }, int(PropertyRow::Name));
}

Qt::ItemFlags ComponentListModel::flags(const QModelIndex &index) const
{
    // The invalid index stands for the space between and after rows, so drops land between rows,
    // never onto one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
}

QStringList ComponentListModel::mimeTypes() const
{
    return {kRowsType};
}

QMimeData *ComponentListModel::mimeData(const QModelIndexList &indexes) const
{
    // The rows themselves travel as the document's selection; the data only marks the drag as ours.
    auto *data = new QMimeData;
    data->setData(kRowsType, QByteArray::number(indexes.size()));
    return data;
}

bool ComponentListModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                      const QModelIndex &parent)
{
    if (action != Qt::MoveAction || !data->hasFormat(kRowsType))
        return false;
    // A drop between rows gives row. A drop on a row gives parent and lands at that row. A drop
    // below the last row gives neither and goes to the end.
    const int to = row >= 0 ? row : parent.isValid() ? parent.row() : m_document.count();
    moveComponents(m_document.selection(), to);
    // The rows were moved here: the view must not remove the dragged ones as well.
    return false;
}

bool ComponentListModel::moveComponents(const ComponentSelection &rows, int to)
{
    if (rows.isEmpty() || to < 0 || to > m_document.count())
        return false;
    // Counts the selected rows above to, since removing them shifts the target up: rows 1–2 and 5
    // moved to 4 give before = 2 + 0, so at = 2.
    int before = 0; // selected rows above the place
    for (const auto &[first, last] : rows.runs())
        before += std::max(0, std::min(last + 1, to) - first);
    const int at = to - before;
    const int count = rows.count();
    // A single run already at its place would come back unchanged; several runs still move,
    // because the move gathers them together.
    if (rows.runs().size() == 1 && at == rows.first())
        return false;
    Scene moved = m_document.recordsOf(rows);
    const QList<int> selected = rows.rows();
    // The current row keeps its position among the moved rows: if it was the second selected row,
    // it becomes at + 1.
    const int current = rows.current() >= 0 ? at + int(selected.indexOf(rows.current())) : at;
    const QString text =
        count == 1 ? tr("「%1」の並べ替え").arg(moved.front().Name) : tr("%1 個の部品の並べ替え").arg(count);
    QUndoStack &history = m_document.undoStack();
    history.beginMacro(text);
    m_document.removeRecords(text, rows);
    m_document.insertRecords(text, at, std::move(moved), ComponentSelection::fromRuns({{at, at + count - 1}}, current));
    history.endMacro();
    return true;
}
