#pragma once

#include <QStyledItemDelegate>

class QTextLayout;

// The property list's rows are laid out in a fixed-pitch font with tab stops every 8 half-width
// cells, so that the "| " of every row starts in the same column: in Japanese IPA Gothic (a
// full-width character fills two cells), in English DejaVu Sans Mono, where "2.5" cannot be taken
// for "2,5" (IPA Gothic draws the Japanese characters and marks it lacks).
QFont propertyListFont();
qreal halfWidthCell(const QFont &font);
// How many half-width cells the text fills in the property list's font (a fraction where a
// character drawn by the other font is not a whole number of cells wide).
qreal propertyTextCells(const QString &text);
// Lays the row out on one line as the list draws it.
void layoutPropertyRow(QTextLayout &layout, const QFont &font);

class PropertyRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
