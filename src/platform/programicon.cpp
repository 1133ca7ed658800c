#include "platform/programicon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>

QPixmap programIconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    // A rounded tile in deep blue.
    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(0x2d, 0x4f, 0x8e));
    tile.setColorAt(1, QColor(0x16, 0x27, 0x4a));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    // A cone, lit from the left.
    QPainterPath cone;
    cone.moveTo(24, 10);
    cone.lineTo(42, 50);
    cone.arcTo(QRectF(6, 44, 36, 12), 0, -180);
    cone.closeSubpath();
    QLinearGradient coneShade(6, 0, 42, 0);
    coneShade.setColorAt(0, QColor(0xff, 0xe0, 0x8a));
    coneShade.setColorAt(1, QColor(0xd9, 0x8a, 0x1c));
    p.setBrush(coneShade);
    p.drawPath(cone);

    // A ball beside it.
    QRadialGradient ball(QPointF(46, 36), 12, QPointF(43, 33));
    ball.setColorAt(0, QColor(0xff, 0xb0, 0xa8));
    ball.setColorAt(1, QColor(0xc0, 0x2a, 0x2a));
    p.setBrush(ball);
    p.drawEllipse(QPointF(47, 40), 11, 11);
    return pixmap;
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(programIconPixmap(size));
    return icon;
}
