/*
 * Maps VRML 97 node type names to bitmasks of VrmlKind values, and (node type, field) pairs to the
 * kinds that field accepts. Both lookups scan two constant tables from the start. It also builds
 * an "a"/"an" noun phrase for messages. An unknown type gets kind 0, while an unlisted field gets
 * Any, so only the node-valued fields listed here restrict what they hold. Callers test masks with
 * bitwise AND, because MovieTexture carries two bits.
 */
#include "vrmlnodes.h"

#include <array>

namespace {

// One row of kTypes: a node type name and its kind bitmask.
struct TypeKind
{
    const char *type;
    unsigned kind;
};

using namespace VrmlKind;

// The names are distinct, so the order of the rows never changes what vrml97KindOf returns.
constexpr std::array kTypes{
    TypeKind{"Anchor", Child},
    TypeKind{"Appearance", Appearance},
    TypeKind{"AudioClip", SoundSource},
    TypeKind{"Background", Child},
    TypeKind{"Billboard", Child},
    TypeKind{"Box", Geometry},
    TypeKind{"Collision", Child},
    TypeKind{"Color", Color},
    TypeKind{"ColorInterpolator", Child},
    TypeKind{"Cone", Geometry},
    TypeKind{"Coordinate", Coordinate},
    TypeKind{"CoordinateInterpolator", Child},
    TypeKind{"Cylinder", Geometry},
    TypeKind{"CylinderSensor", Child},
    TypeKind{"DirectionalLight", Child},
    TypeKind{"ElevationGrid", Geometry},
    TypeKind{"Extrusion", Geometry},
    TypeKind{"Fog", Child},
    TypeKind{"FontStyle", FontStyle},
    TypeKind{"Group", Child},
    TypeKind{"ImageTexture", Texture},
    TypeKind{"IndexedFaceSet", Geometry},
    TypeKind{"IndexedLineSet", Geometry},
    TypeKind{"Inline", Child},
    TypeKind{"LOD", Child},
    TypeKind{"Material", Material},
    TypeKind{"MovieTexture", Texture | SoundSource},
    TypeKind{"NavigationInfo", Child},
    TypeKind{"Normal", Normal},
    TypeKind{"NormalInterpolator", Child},
    TypeKind{"OrientationInterpolator", Child},
    TypeKind{"PixelTexture", Texture},
    TypeKind{"PlaneSensor", Child},
    TypeKind{"PointLight", Child},
    TypeKind{"PointSet", Geometry},
    TypeKind{"PositionInterpolator", Child},
    TypeKind{"ProximitySensor", Child},
    TypeKind{"ScalarInterpolator", Child},
    TypeKind{"Script", Child},
    TypeKind{"Shape", Child},
    TypeKind{"Sound", Child},
    TypeKind{"Sphere", Geometry},
    TypeKind{"SphereSensor", Child},
    TypeKind{"SpotLight", Child},
    TypeKind{"Switch", Child},
    TypeKind{"Text", Geometry},
    TypeKind{"TextureCoordinate", TextureCoordinate},
    TypeKind{"TextureTransform", TextureTransform},
    TypeKind{"TimeSensor", Child},
    TypeKind{"TouchSensor", Child},
    TypeKind{"Transform", Child},
    TypeKind{"Viewpoint", Child},
    TypeKind{"VisibilitySensor", Child},
    TypeKind{"WorldInfo", Child},
};

// One row of kFields. A node placed in the field must share at least one bit with accepts.
struct FieldKind
{
    const char *type;
    const char *field;
    unsigned accepts;
};

// Only node-valued fields appear here. For example, Shape.geometry accepts Geometry, so a Box
// passes and a Material does not.
constexpr std::array kFields{
    FieldKind{"Anchor", "children", Child},
    FieldKind{"Billboard", "children", Child},
    FieldKind{"Collision", "children", Child},
    FieldKind{"Collision", "proxy", Child},
    FieldKind{"Group", "children", Child},
    FieldKind{"Transform", "children", Child},
    FieldKind{"Switch", "choice", Child},
    FieldKind{"LOD", "level", Child},
    FieldKind{"Shape", "appearance", Appearance},
    FieldKind{"Shape", "geometry", Geometry},
    FieldKind{"Appearance", "material", Material},
    FieldKind{"Appearance", "texture", Texture},
    FieldKind{"Appearance", "textureTransform", TextureTransform},
    FieldKind{"IndexedFaceSet", "coord", Coordinate},
    FieldKind{"IndexedFaceSet", "color", Color},
    FieldKind{"IndexedFaceSet", "normal", Normal},
    FieldKind{"IndexedFaceSet", "texCoord", TextureCoordinate},
    FieldKind{"IndexedLineSet", "coord", Coordinate},
    FieldKind{"IndexedLineSet", "color", Color},
    FieldKind{"PointSet", "coord", Coordinate},
    FieldKind{"PointSet", "color", Color},
    FieldKind{"ElevationGrid", "color", Color},
    FieldKind{"ElevationGrid", "normal", Normal},
    FieldKind{"ElevationGrid", "texCoord", TextureCoordinate},
    FieldKind{"Text", "fontStyle", FontStyle},
    FieldKind{"Sound", "source", SoundSource},
};

} // namespace

// For example, "Foo" gives 0 and "MovieTexture" gives Texture | SoundSource.
unsigned vrml97KindOf(QByteArrayView type)
{
    for (const TypeKind &entry : kTypes) {
        if (type == entry.type)
            return entry.kind;
    }
    return 0;
}

// Both names must match one row. For example, ("Switch", "children") is not listed, so it gets Any
// and no kind is refused.
unsigned vrml97FieldAccepts(QByteArrayView type, QByteArrayView field)
{
    for (const FieldKind &entry : kFields) {
        if (type == entry.type && field == entry.field)
            return entry.accepts;
    }
    return Any;
}

// Only the first letter is tested: "Appearance" gives "an Appearance", "Box" gives "a Box", and an
// empty type gives "a ".
QString withArticle(QByteArrayView type)
{
    const QString name = QString::fromUtf8(type);
    const bool vowel = !name.isEmpty() && QStringLiteral("AEIOUaeiou").contains(name.front());
    return (vowel ? QStringLiteral("an ") : QStringLiteral("a ")) + name;
}
