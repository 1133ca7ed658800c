/*
 * Paints the axes illustration. axisArrows gives each arrow's tip, colour and label spot, and
 * axesPicture draws every one from the shared axesOrigin on a black pixmap, then adds the magenta
 * rotation ring when asked.
 */
#include "dialogs/axespicture.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void arrow(QPainter &p, QPointF from, QPointF to, const QColor &color, const QString &label, QPointF labelAt)
{
    p.setPen(QPen(color, 2));
    p.drawLine(from, to);
    // The line runs from the tip back toward the start, so two 8-pixel copies turned 25 degrees
    // either side of it open backwards from the tip as the arrowhead.
    const QLineF line(to, from);
    QLineF wing1 = line;
    wing1.setLength(8);
    wing1.setAngle(line.angle() + 25);
    QLineF wing2 = line;
    wing2.setLength(8);
    wing2.setAngle(line.angle() - 25);
    p.drawLine(wing1);
    p.drawLine(wing2);
    p.drawText(labelAt, label);
}

} // namespace

QPointF axesOrigin()
{
    return {70, 100};
}

QList<AxisArrow> axisArrows()
{
    return {{QStringLiteral("x"), QColor(255, 40, 40), QPointF(185, 100), QPointF(186, 96)},
            {QStringLiteral("y"), QColor(40, 220, 40), QPointF(70, 10), QPointF(76, 18)},
            {QStringLiteral("z"), QColor(60, 90, 255), QPointF(20, 145), QPointF(28, 148)}};
}

QPixmap axesPicture(bool rotation)
{
    QPixmap pixmap(200, 153);
    pixmap.fill(Qt::black);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(14);
    font.setBold(true);
    p.setFont(font);
    for (const AxisArrow &a : axisArrows())
        arrow(p, axesOrigin(), a.tip, a.color, a.label, a.labelAt);
    if (rotation) {
        p.setPen(QPen(QColor(230, 40, 230), 2));
        const QRectF ring(120, 82, 22, 36);
        // Qt measures arcs in sixteenths of a degree: the ring starts at 100 degrees and sweeps
        // 300 counter-clockwise, leaving a 60-degree gap; the two short lines from (127, 83) put
        // the arrowhead near the arc's start.
        p.drawArc(ring, 100 * 16, 300 * 16);
        p.drawLine(QPointF(127, 83), QPointF(135, 79));
        p.drawLine(QPointF(127, 83), QPointF(133, 89));
        p.drawText(QPointF(146, 80), QStringLiteral("S"));
    }
    return pixmap;
}
