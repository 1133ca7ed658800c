#pragma once

#include <QImage>
#include <QString>

// A texture image from the bytes of an image file, its rows bottom-up in RGBA as Coin wants them;
// null with why when it cannot be had (what the image libraries say while decoding goes into why).
QImage textureImageOf(const QByteArray &bytes, QString *why);
