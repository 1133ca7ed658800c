#pragma once

#include <QString>

#include <optional>

// Numbers typed by the user are read with "." or the user's decimal separator; numbers the dialogs
// write themselves always use "." (they end up in VRML, where "0,5" would be two numbers).
std::optional<double> readNumber(const QString &text);

// At most 15 significant digits, no trailing zeros, no exponent, "." as decimal separator.
QString numberText(double value);

// The nearest integer, an exact half going to the even one.
double roundHalfEven(double value);

// Sliders of 0.005 steps (colour components, transparency): the position a typed number from 0 to 1
// moves the slider to (nothing for other texts), and the text a position writes.
std::optional<int> stepPosition(const QString &text);
QString stepText(int position);

// The nearest 16-bit integer to a typed number, or nothing when the text is no number or the result
// does not fit.
std::optional<int> toInt16(const QString &text);
