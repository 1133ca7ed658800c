#pragma once

#include <QImage>
#include <QString>

// A texture image from the bytes of an image file, its rows bottom-up in RGBA as Coin wants them;
// null with why when it cannot be had (what the image libraries say while decoding goes into why).
QImage textureImageOf(const QByteArray &bytes, QString *why);

// Whether the bytes start like an image that textureImageOf can take (its kind known, its sides
// within Coin's), from its header alone: empty when so, else why not.
QString imageHeaderProblem(const QByteArray &bytes);
