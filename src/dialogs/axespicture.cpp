#include "dialogs/axespicture.h"

#include <QPainter>
#include <QPainterPath>

namespace {

void arrow(QPainter &p, QPointF from, QPointF to, const QColor &color, const QString &label, QPointF labelAt)
{
    p.setPen(QPen(color, 2));
    p.drawLine(from, to);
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
    const QPointF origin(70, 100);
    arrow(p, origin, QPointF(185, 100), QColor(255, 40, 40), QStringLiteral("x"), QPointF(186, 96));
    arrow(p, origin, QPointF(70, 10), QColor(40, 220, 40), QStringLiteral("Z"), QPointF(76, 18));
    arrow(p, origin, QPointF(20, 145), QColor(60, 90, 255), QStringLiteral("y"), QPointF(28, 148));
    if (rotation) {
        p.setPen(QPen(QColor(230, 40, 230), 2));
        const QRectF ring(120, 82, 22, 36);
        p.drawArc(ring, 100 * 16, 300 * 16);
        p.drawLine(QPointF(127, 83), QPointF(135, 79));
        p.drawLine(QPointF(127, 83), QPointF(133, 89));
        p.drawText(QPointF(146, 80), QStringLiteral("S"));
    }
    return pixmap;
}
