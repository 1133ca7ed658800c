#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

// Small VRML scenes and the colours they are drawn in.

inline const QByteArray kHeader = "#VRML V2.0 utf8\n";

// A shape with a diffuse colour ("1 0 0") and a geometry ("Cone{}").
inline QByteArray shape(const char *color, const char *geometry)
{
    return QByteArray("Shape{appearance Appearance{material Material{diffuseColor ") + color + "}} geometry " +
           geometry + "}\n";
}

// A pixel of a drawn picture, and whether it is mostly red, green, light grey or black.
struct Pixel
{
    QColor c;
    bool red() const { return c.red() > 100 && c.green() < c.red() / 3 && c.blue() < c.red() / 3; }
    bool green() const { return c.green() > 100 && c.red() < c.green() / 3 && c.blue() < c.green() / 3; }
    bool lightGrey() const { return c.red() > 90 && qAbs(c.red() - c.green()) < 20 && qAbs(c.red() - c.blue()) < 20; }
    bool black() const { return c.red() < 10 && c.green() < 10 && c.blue() < 10; }
    bool blue() const { return c.blue() > 150 && c.red() < c.blue() / 2 && c.green() < c.blue() * 3 / 5; }
    bool yellow() const { return c.red() > 180 && c.green() > 150 && c.blue() < 80; }
};

// The pixels of one kind in an image: how many, their mean position and the rectangle around them.
struct PixelsFound
{
    int count = 0;
    QPointF centre;
    QRect bounds;
};

inline PixelsFound findPixels(const QImage &image, bool (Pixel::*kind)() const)
{
    PixelsFound found;
    QPointF sum;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((Pixel{image.pixelColor(x, y)}.*kind)()) {
                ++found.count;
                sum += QPointF(x, y);
                found.bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    if (found.count > 0)
        found.centre = sum / found.count;
    return found;
}
