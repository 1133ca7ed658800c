#pragma once

#include <QString>

// ShapeParams texts are lines of "key value" separated by CR LF. A parameter is the first place where
// the key is followed by one space, wherever it stands (also inside a longer word); keys are
// case-sensitive.

// The value of the key's first parameter, up to the next CR LF; the empty text when it is missing.
QString GetParam(const QString &text, const QString &key);

// The text with the first parameter's value replaced, or with "key value" appended on a new line.
QString SetParam(const QString &text, const QString &key, const QString &value);
