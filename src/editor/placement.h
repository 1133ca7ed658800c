#pragma once

#include "scene/geometryrecord.h"

#include <array>
#include <vector>

// Where a component sits, turned and sized, as numbers: what the view's move, turn and size tools
// and the nudge keys read from a record and write back into it. A slot that holds nothing or no
// number reads as the identity's value (position 0, axis 0 1 0 angle 0, scale 1).
namespace placement {

using Vec3 = std::array<double, 3>;

// A unit quaternion (w, x, y, z).
struct Turn
{
    double w = 1, x = 0, y = 0, z = 0;
    // angle in radians about axis (need not be of unit length; a null axis turns nothing).
    static Turn about(const Vec3 &axis, double angle);
    Vec3 apply(const Vec3 &v) const;
    friend Turn operator*(const Turn &a, const Turn &b); // b first, then a
};

Vec3 positionOf(const GeometryRecord &record);
// The record's rotation (the identity while it is not enabled).
Turn rotationOf(const GeometryRecord &record);
Vec3 scaleOf(const GeometryRecord &record);

// The fields are written as the dialogs write numbers; the group is enabled.
void setPosition(GeometryRecord &record, const Vec3 &position);
void setRotation(GeometryRecord &record, const Turn &rotation); // as axis and angle, 0 ≤ angle ≤ π
void setScale(GeometryRecord &record, const Vec3 &scale);

// A rotation or scale that is not enabled is enabled first with the identity (0 1 0 0; 1 1 1).
void enableRotation(GeometryRecord &record);
void enableScale(GeometryRecord &record);

// Each record moved by delta.
void move(std::vector<GeometryRecord *> records, const Vec3 &delta);
// Each record turned by angle (radians) about the axis through centre (world axes): its rotation
// composes with the turn and its position goes round the centre.
void turn(std::vector<GeometryRecord *> records, const Vec3 &axis, double angle, const Vec3 &centre);
// The axis of a component's own frame (0 x, 1 y, 2 z) in world axes: turning about a local axis.
Vec3 localAxis(const GeometryRecord &record, int axis);
// Each record sized by factors along its own axes, and its position spread from centre by the same
// factors along the world's.
void size(std::vector<GeometryRecord *> records, const Vec3 &factors, const Vec3 &centre);

// The value a move snaps to: the next multiple of step from value in direction (+1 or -1), or the
// nearest one when direction is 0.
double snapped(double value, double step, int direction);

} // namespace placement
