/*
 * Supplies what new components and scenes start from: default ShapeParams texts per shape kind,
 * the template record, the initial one-cone scene, and compaction that drops records of kind -1
 * while keeping order.
 */
#include "scene/geometryrecord.h"

#include <QCoreApplication>

QString DefaultShapeParams(std::int16_t kind)
{
    switch (kind) {
    case ShapeKind::Sphere:
        return QStringLiteral("radius 1");
    case ShapeKind::Cylinder:
        // Parameters are separated by "\r\n", one "name value" pair per line.
        return QStringLiteral("radius 1\r\nheight 1");
    case ShapeKind::Cone:
        return QStringLiteral("bottomRadius 1\r\nheight 1");
    case ShapeKind::Box:
        return QStringLiteral("size 1 1 1");
    default:
        return QString();
    }
}

void InitDefaultRecord(GeometryRecord &rec)
{
    const SettingValue zero(std::int16_t(0));
    const SettingValue one(std::int16_t(1));
    rec.Name.clear();
    // Only Position and Color1 start enabled (flag -1); the other groups hold values but stay off.
    rec.Position = {zero, zero, zero, kTrue};
    rec.Rotation = {zero, zero, zero, zero, kFalse};
    rec.Scale = {zero, zero, zero, kFalse};
    rec.Color1 = {one, one, one, kTrue};
    rec.Color2 = {one, one, one, kFalse};
    rec.Color3 = {one, one, one, kFalse};
    rec.Transparency = {zero, kFalse};
    // A record copied from this template counts as removable by CompactScene until a shape kind is
    // chosen.
    rec.ShapeKind = ShapeKind::Undefined;
    rec.ShapeParams.clear();
}

Scene MakeInitialScene(const GeometryRecord &defaultRecord)
{
    GeometryRecord first = defaultRecord;
    first.Name = QCoreApplication::translate("Scene", "部品 1");
    first.ShapeKind = ShapeKind::Cone;
    first.ShapeParams = QStringLiteral("bottomRadius 0.5\r\nheight 0.5");
    return Scene{first};
}

void CompactScene(Scene &scratchScene)
{
    Scene kept;
    kept.reserve(scratchScene.size());
    // Records are moved out; the emptied originals go when scratchScene is replaced below.
    for (GeometryRecord &rec : scratchScene) {
        if (rec.ShapeKind != ShapeKind::Undefined)
            kept.push_back(std::move(rec));
    }
    if (kept.empty()) {
        GeometryRecord placeholder;
        // Needed because a default-constructed record has ShapeKind 0 (a sphere), not -1.
        placeholder.ShapeKind = ShapeKind::Undefined;
        kept.push_back(placeholder);
    }
    scratchScene = std::move(kept);
}
