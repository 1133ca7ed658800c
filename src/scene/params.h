#pragma once

#include <QString>

#include <cstdint>

// ShapeParams texts are lines of "key value" separated by CR LF. A parameter is the first place where
// the key is followed by one space, wherever it stands (also inside a longer word); keys are
// case-sensitive.

// The value of the key's first parameter, up to the next CR LF; the empty text when it is missing.
QString GetParam(const QString &text, const QString &key);

// The text with the first parameter's value replaced, or with "key value" appended on a new line.
QString SetParam(const QString &text, const QString &key, const QString &value);

// How the property list names a parameter of a shape of that kind: "radius" and "bottomRadius" →
// "半径", "height" → "高さ", "size" → "サイズ"; an external file's ShapeParams, its address, is
// "アドレス" whatever the key. The empty text for other keys.
QString paramLabel(std::int16_t kind, const QString &key);
