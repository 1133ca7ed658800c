#pragma once

#include "editor/scenedoc.h"

#include <QAbstractListModel>

// The components of the open scene as a list model for the workspace's list: one row a component,
// its name to show and to edit (a rename is one step of the history), and its rows dragged to
// another place (one step). Rows that change are told row by row; the list is never built anew for
// an edit in place.
class ComponentListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit ComponentListModel(SceneDoc &document, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // A new name, not empty, for the component of index: one step.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // Moves the components of rows, keeping their order, so that they stand where row `to` stood
    // (count(): at the end), and selects them: one step. False when they are there already.
    bool moveComponents(const ComponentSelection &rows, int to);

private:
    SceneDoc &m_document;
};
