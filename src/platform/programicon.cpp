/*
 * Builds the icon from one resource picture per size in kProgramIconSizes; each pixmap is drawn
 * from a freshly built icon.
 */
#include "platform/programicon.h"

#include <QPixmap>

QString programIconResource(int size)
{
    return QStringLiteral(":/icons/plovera-%1.png").arg(size);
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : kProgramIconSizes)
        icon.addFile(programIconResource(size), QSize(size, size));
    return icon;
}

QPixmap programIconPixmap(int size)
{
    return programIcon().pixmap(size, size);
}
