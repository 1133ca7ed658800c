#pragma once

#include <QIcon>

// The program's icon: a cone and a ball on a tile, drawn in code so it is sharp at every size.
QIcon programIcon();
QPixmap programIconPixmap(int size);
