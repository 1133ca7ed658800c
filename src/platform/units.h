#pragma once

#include <QWidget>

#include <cmath>

// Window layouts are given in 1/1440 inch: 15 to a pixel on a 96-dpi screen. The result is scaled
// for the widget's screen.
inline int twips(const QWidget *widget, int value)
{
    return int(std::lround(value / 15.0 * widget->logicalDpiX() / 96.0));
}
