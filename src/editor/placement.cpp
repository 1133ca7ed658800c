/*
 * Reads a record's position, rotation and scale as numbers and writes them back as text through
 * slotFor. The tools work by composing these: move shifts positions, turn composes a quaternion
 * with each rotation and swings each position round a centre, and size multiplies scales and
 * spreads positions. Rotations are kept in the record as axis and angle, and converted to and from
 * the Turn quaternion here. snapped works apart from the records, on plain numbers.
 */
#include "editor/placement.h"

#include "dialogs/numbers.h"

#include <cmath>

namespace placement {

namespace {

// Integers go through their text; text that is not a finite number, and an empty slot, give the
// fallback.
double numberIn(const SettingValue &slot, double fallback)
{
    switch (slot.kind()) {
    case SettingValue::Kind::Integer:
        return slot.toText().toDouble();
    case SettingValue::Kind::Text:
        if (const std::optional<double> value = readNumber(slot.text()); value && std::isfinite(*value))
            return *value;
        return fallback;
    case SettingValue::Kind::Empty:
        break;
    }
    return fallback;
}

// The text of a computed number: numberText's 15 digits leave out the rounding error of a sum
// ("0.30000000000000004"), and what is left of a cancelled one ("1e-17") is 0.
SettingValue slotFor(double value)
{
    // Anything smaller than 1e-12 in size is written as 0.
    if (std::abs(value) < 1e-12)
        value = 0;
    return SettingValue(numberText(value));
}

double length(const Vec3 &v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

} // namespace

// The axis is divided by its length here, so any non-zero, finite axis works. Example: axis
// (0,0,2) and angle π give n = 2 and s = 0.5, so the result is (about 0, 0, 0, 1).
Turn Turn::about(const Vec3 &axis, double angle)
{
    const double n = length(axis);
    if (n == 0 || !std::isfinite(n))
        return {};
    const double s = std::sin(angle / 2) / n;
    return {std::cos(angle / 2), axis[0] * s, axis[1] * s, axis[2] * s};
}

Turn operator*(const Turn &a, const Turn &b)
{
    // Hamilton product; the turn b is applied first, then a.
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

Vec3 Turn::apply(const Vec3 &v) const
{
    // Computes q v q*; the conjugate works as the inverse only because the Turn is of unit length.
    const Turn p = *this * Turn{0, v[0], v[1], v[2]} * Turn{w, -x, -y, -z};
    return {p.x, p.y, p.z};
}

Vec3 positionOf(const GeometryRecord &r)
{
    return {numberIn(r.Position.X, 0), numberIn(r.Position.Y, 0), numberIn(r.Position.Z, 0)};
}

Turn rotationOf(const GeometryRecord &r)
{
    // Only an explicit kFalse counts as disabled.
    if (r.Rotation.Enabled == kFalse)
        return {};
    // The fallbacks are the identity's values, so empty slots read as no turn.
    return Turn::about({numberIn(r.Rotation.X, 0), numberIn(r.Rotation.Y, 1), numberIn(r.Rotation.Z, 0)},
                       numberIn(r.Rotation.Angle, 0));
}

Vec3 scaleOf(const GeometryRecord &r)
{
    if (r.Scale.Enabled == kFalse)
        return {1, 1, 1};
    return {numberIn(r.Scale.X, 1), numberIn(r.Scale.Y, 1), numberIn(r.Scale.Z, 1)};
}

void setPosition(GeometryRecord &r, const Vec3 &p)
{
    r.Position.X = slotFor(p[0]);
    r.Position.Y = slotFor(p[1]);
    r.Position.Z = slotFor(p[2]);
    r.Position.Enabled = kTrue;
}

void setRotation(GeometryRecord &r, const Turn &q)
{
    Turn t = q;
    // A zero quaternion is left as it is and then falls into the identity case below.
    const double n = std::sqrt(t.w * t.w + t.x * t.x + t.y * t.y + t.z * t.z);
    if (n > 0)
        t = {t.w / n, t.x / n, t.y / n, t.z / n};
    // q and -q are the same turn; choosing w ≥ 0 keeps the angle within 0 to π.
    if (t.w < 0) // the shorter way round: the same turn
        t = {-t.w, -t.x, -t.y, -t.z};
    const double s = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
    Vec3 axis{0, 1, 0};
    double angle = 0;
    // For a turn of almost nothing the axis is undefined, so the identity 0 1 0, 0 is written.
    if (s > 1e-12) {
        axis = {t.x / s, t.y / s, t.z / s};
        // Example: t = (0.7071, 0, 0, 0.7071) gives s = 0.7071, axis z, and angle 2·atan2(0.7071,
        // 0.7071) = π/2.
        angle = 2 * std::atan2(s, t.w);
    }
    r.Rotation.X = slotFor(axis[0]);
    r.Rotation.Y = slotFor(axis[1]);
    r.Rotation.Z = slotFor(axis[2]);
    r.Rotation.Angle = slotFor(angle);
    r.Rotation.Enabled = kTrue;
}

void setScale(GeometryRecord &r, const Vec3 &s)
{
    r.Scale.X = slotFor(s[0]);
    r.Scale.Y = slotFor(s[1]);
    r.Scale.Z = slotFor(s[2]);
    r.Scale.Enabled = kTrue;
}

void enableRotation(GeometryRecord &r)
{
    // An enabled group keeps its values; only a disabled one is reset to the identity.
    if (r.Rotation.Enabled != kFalse)
        return;
    r.Rotation.X = SettingValue(QStringLiteral("0"));
    r.Rotation.Y = SettingValue(QStringLiteral("1"));
    r.Rotation.Z = SettingValue(QStringLiteral("0"));
    r.Rotation.Angle = SettingValue(QStringLiteral("0"));
    r.Rotation.Enabled = kTrue;
}

void enableScale(GeometryRecord &r)
{
    if (r.Scale.Enabled != kFalse)
        return;
    r.Scale.X = SettingValue(QStringLiteral("1"));
    r.Scale.Y = SettingValue(QStringLiteral("1"));
    r.Scale.Z = SettingValue(QStringLiteral("1"));
    r.Scale.Enabled = kTrue;
}

void move(std::vector<GeometryRecord *> records, const Vec3 &delta)
{
    for (GeometryRecord *r : records) {
        const Vec3 p = positionOf(*r);
        setPosition(*r, {p[0] + delta[0], p[1] + delta[1], p[2] + delta[2]});
    }
}

void turn(std::vector<GeometryRecord *> records, const Vec3 &axis, double angle, const Vec3 &centre)
{
    const Turn by = Turn::about(axis, angle);
    for (GeometryRecord *r : records) {
        // Enabling first makes the record store the composed rotation even if it had none.
        enableRotation(*r);
        setRotation(*r, by * rotationOf(*r));
        const Vec3 p = positionOf(*r);
        // The position is turned relative to the centre and then put back, so a record at the
        // centre stays in place.
        const Vec3 d = by.apply({p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]});
        setPosition(*r, {centre[0] + d[0], centre[1] + d[1], centre[2] + d[2]});
    }
}

Vec3 localAxis(const GeometryRecord &record, int axis)
{
    Vec3 unit{0, 0, 0};
    // axis must be 0, 1 or 2; the index is not checked.
    unit[size_t(axis)] = 1;
    return rotationOf(record).apply(unit);
}

void size(std::vector<GeometryRecord *> records, const Vec3 &factors, const Vec3 &centre)
{
    for (GeometryRecord *r : records) {
        enableScale(*r);
        const Vec3 s = scaleOf(*r);
        setScale(*r, {s[0] * factors[0], s[1] * factors[1], s[2] * factors[2]});
        const Vec3 p = positionOf(*r);
        Vec3 moved;
        for (size_t i = 0; i < 3; ++i)
            moved[i] = centre[i] + (p[i] - centre[i]) * factors[i];
        setPosition(*r, moved);
    }
}

double snapped(double value, double step, int direction)
{
    // A step that is zero, negative or NaN leaves the value as it is.
    if (!(step > 0))
        return value;
    const double cells = value / step;
    const double near = std::round(cells);
    // A value already on the grid (within rounding) counts as on it.
    const bool on = std::abs(cells - near) < 1e-9;
    double to = near;
    if (direction > 0)
        to = on ? near + 1 : std::ceil(cells);
    else if (direction < 0)
        to = on ? near - 1 : std::floor(cells);
    return to * step;
}

} // namespace placement
