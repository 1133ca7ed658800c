#pragma once

#include "scene/geometryrecord.h"

#include <QByteArray>
#include <QString>

// The JSON scene format: {"components": [ … ]}, one object per record with the members name,
// reserved, position, rotation, scale, color1, color2, color3, transparency, texture, shapeKind and
// shapeParams. A slot is null (nothing), an integer or a string, so 0 and "0" stay apart; flags,
// repeat indexes and shapeKind are integers in 16-bit range, kept as they are.

struct JsonReadResult
{
    QString detail; // what is wrong, naming the member ("components[3].rotation.angle: …"); empty on success
    bool ok() const { return detail.isEmpty(); }
};

// The largest JSON scene read (a file, a recovery copy, the clipboard): ten times a scene of the
// most components with ordinary texts, and small enough to read in seconds.
constexpr qsizetype kMaxJsonSceneBytes = qsizetype(256) << 20;

// Reads a JSON scene. On failure `scene` is left as it was.
JsonReadResult readJsonScene(const QByteArray &json, Scene &scene);

// The scene as JSON: members in the documented order, indented by two spaces, texts in UTF-8.
QByteArray jsonSceneText(const Scene &scene);
