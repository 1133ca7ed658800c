#pragma once

#include <QByteArray>
#include <QColor>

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
};
