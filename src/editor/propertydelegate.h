#pragma once

#include <QStyledItemDelegate>

class QTextLayout;

// The property list's rows are laid out in a fixed-pitch Japanese font (a full-width character fills
// two half-width cells) with tab stops every 8 half-width cells, so that the "| " of every row
// starts in the same column.
QFont propertyListFont();
qreal halfWidthCell(const QFont &font);
// Lays the row out on one line as the list draws it.
void layoutPropertyRow(QTextLayout &layout, const QFont &font);

class PropertyRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
