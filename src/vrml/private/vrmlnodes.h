#pragma once

#include <QByteArrayView>
#include <QString>

// The node types of VRML 97 by what they are for, as the standard's node fields take them: a
// Shape's geometry must be a geometry node, an Appearance's material a Material, a group's
// children child nodes. (MovieTexture is both a texture and a sound source.)
namespace VrmlKind {
enum : unsigned {
    Child = 1u << 0,
    Geometry = 1u << 1,
    Appearance = 1u << 2,
    Material = 1u << 3,
    Texture = 1u << 4,
    TextureTransform = 1u << 5,
    Coordinate = 1u << 6,
    Color = 1u << 7,
    Normal = 1u << 8,
    TextureCoordinate = 1u << 9,
    FontStyle = 1u << 10,
    SoundSource = 1u << 11,
    Any = ~0u,
};
}

// The kind of a VRML 97 node type ("Transform" gives VrmlKind::Child); 0 for a name that is not
// one of the standard's 54 node types.
unsigned vrml97KindOf(QByteArrayView type);

// "a Color", "an Appearance": a node type's name with its article, for messages.
QString withArticle(QByteArrayView type);

// The kinds of node that a node field of a VRML 97 node type may hold ("Shape", "geometry" gives
// VrmlKind::Geometry); VrmlKind::Any for a field that is not a node field of the standard.
unsigned vrml97FieldAccepts(QByteArrayView type, QByteArrayView field);
