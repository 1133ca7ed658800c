#pragma once

#include <QtGlobal>

#include <algorithm>

// What a scene draws, counted before Coin makes it: its shapes (each use of a shared node, each copy
// a prototype instance makes and each use of an inlined file counted) and the triangles they make.
// Counts stop growing at kMany, far past any limit, so that no sum or product overflows.
struct VrmlTally
{
    static constexpr qint64 kMany = qint64(1) << 60;

    qint64 shapes = 0;
    qint64 triangles = 0;

    static qint64 sum(qint64 a, qint64 b) { return std::min(a + b, kMany); }
    static qint64 product(qint64 a, qint64 b)
    {
        if (a <= 0 || b <= 0)
            return 0;
        return b > kMany / a ? kMany : std::min(a * b, kMany);
    }
    VrmlTally &operator+=(const VrmlTally &other)
    {
        shapes = sum(shapes, other.shapes);
        triangles = sum(triangles, other.triangles);
        return *this;
    }
    bool fitsIn(const VrmlTally &room) const { return shapes <= room.shapes && triangles <= room.triangles; }
};

// The triangles a geometry node makes when Coin draws it at its default detail, known from its
// fields alone.
namespace VrmlTriangles {

constexpr qint64 kBox = 12;
constexpr qint64 kRound = 400;     // a sphere, a cylinder or a cone (Coin makes a sphere of 390)
constexpr qint64 kPerLetter = 100; // a letter of Text, its outline filled in a plain font

// The sides along the spine and the two caps.
inline qint64 extrusion(qint64 crossSection, qint64 spine)
{
    return VrmlTally::product(2 * std::max<qint64>(crossSection, 0), std::max<qint64>(spine, 0) + 1);
}

inline qint64 elevationGrid(qint64 x, qint64 z)
{
    return VrmlTally::product(2 * std::max<qint64>(x - 1, 0), std::max<qint64>(z - 1, 0));
}

inline qint64 text(qint64 letters)
{
    return VrmlTally::product(letters, kPerLetter);
}

} // namespace VrmlTriangles
