#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

#include <algorithm>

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

// Components in a grid, some half transparent and in front of others, with a light at the top of
// the file among them: it lights only the components after it (the file's own light turns the
// headlight off).
inline QByteArray crowd(int count, int lightAt, const QByteArray &firstColour = "1 0.5 0")
{
    QByteArray text = kHeader;
    for (int i = 0; i < count; ++i) {
        if (i == lightAt)
            text += "DirectionalLight{direction -0.3 -0.5 -1}\n";
        const QByteArray colour = i == 0 ? firstColour
                                         : QByteArray::number((i % 7) / 6.0) + " " + QByteArray::number((i % 5) / 4.0) +
                                               " " + QByteArray::number((i % 3) / 2.0);
        text += "Transform{translation " + QByteArray::number((i % 20) * 1.2 - 12) + " " +
                QByteArray::number((i / 20) * 1.2 - 9) + " " + QByteArray::number(i % 3 * 0.6) +
                " children Shape{appearance Appearance{material Material{diffuseColor " + colour +
                (i % 3 == 0 ? " transparency 0.5" : "") + "}} geometry " +
                (i % 2 ? "Sphere{radius 0.8}" : "Box{size 1.1 1.1 1.1}") + "}}\n";
    }
    return text;
}

// How many pixels of two pictures of the same size differ by more than a few levels in a channel.
inline int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::max({qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q))}) > 4)
                ++count;
        }
    }
    return count;
}
