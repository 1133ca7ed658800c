#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QString>

// One arrow of the axes illustration: its mark, colour, tip (the arrows start at one origin) and
// where its mark is written.
struct AxisArrow
{
    QString label;
    QColor color;
    QPointF tip;
    QPointF labelAt;
};

// The arrows as the VRML the program writes has its axes: x (red) to the right, y (green) up and
// z (blue) toward the viewer, drawn toward the lower left.
QPointF axesOrigin();
QList<AxisArrow> axisArrows();

// The 200 × 153 illustration of the coordinate dialogs: the three arrows on black; with rotation
// set, a magenta arrow marked S winds around the x axis.
QPixmap axesPicture(bool rotation);
