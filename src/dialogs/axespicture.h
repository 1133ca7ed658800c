#pragma once

#include <QPixmap>

// The 200 × 153 illustration of the coordinate dialogs: x (red, right), Z (green, up) and y (blue,
// toward the lower left) from one origin on black; with rotation set, a magenta arrow marked S
// winds around the x axis.
QPixmap axesPicture(bool rotation);
