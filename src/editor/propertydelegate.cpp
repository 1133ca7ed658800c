/*
 * Chooses the property list's font and draws its rows. The style paints the background and
 * selection, and the text is drawn by a QTextLayout with tab stops measured in half-width cells,
 * so the columns line up. paint and sizeHint both lay the row out through layoutPropertyRow, so
 * the measured size matches what is drawn.
 */
#include "editor/propertydelegate.h"

#include "platform/language.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace {
constexpr int kCellsPerTab = 8;
constexpr int kMargin = 2;
} // namespace

QFont propertyListFont()
{
    // The font follows the current language, so the choice is made again on every call.
    QFont font(currentLanguage() == Language::English ? QStringLiteral("DejaVu Sans Mono")
                                                      : QStringLiteral("IPAGothic"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(9);
    return font;
}

qreal halfWidthCell(const QFont &font)
{
    // A half-width cell is the advance of '0' in that font.
    return QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
}

qreal propertyTextCells(const QString &text)
{
    const QFont font = propertyListFont();
    // Example: a text 30 px wide in a font whose '0' is 6 px fills 5 cells.
    return QFontMetricsF(font).horizontalAdvance(text) / halfWidthCell(font);
}

void layoutPropertyRow(QTextLayout &layout, const QFont &font)
{
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // Tab stops every 8 cells, for example 48 px with a 6 px cell.
    option.setTabStopDistance(kCellsPerTab * halfWidthCell(font));
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
}

void PropertyRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // The style draws the background and the focus and selection without text; the layout below
    // draws the text so the tabs are honoured.
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    QTextLayout layout(text);
    layoutPropertyRow(layout, opt.font);
    const QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    painter->save();
    painter->setPen(
        opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    const qreal height = layout.lineAt(0).height();
    // The line is centred vertically in the row, 2 px in from the left.
    const QPointF origin(opt.rect.left() + kMargin, opt.rect.top() + (opt.rect.height() - height) / 2);
    layout.draw(painter, origin);
    painter->restore();
}

QSize PropertyRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    QTextLayout layout(opt.text);
    layoutPropertyRow(layout, opt.font);
    const QTextLine line = layout.lineAt(0);
    // The width fits the whole line plus both margins, and the height leaves a pixel above and
    // below.
    return QSize(int(line.naturalTextWidth()) + 2 * kMargin, int(line.height()) + 2);
}
