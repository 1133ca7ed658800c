#pragma once

#include <QIcon>

// The program's icon: a cone and a ball on a tile. The same pictures the desktop shows (the hicolor
// theme's files, installed beside the program), built into the program as resources.
QIcon programIcon();
QPixmap programIconPixmap(int size);
// The sizes of the icon's pictures, in pixels; a picture of each is a resource named by
// programIconResource(size), and the scalable picture is ":/icons/plovera.svg".
inline constexpr int kProgramIconSizes[] = {16, 24, 32, 48, 64, 128, 256};
QString programIconResource(int size);
