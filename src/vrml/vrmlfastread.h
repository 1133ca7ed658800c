#pragma once

#include "vrml/coinref.h"

#include <QByteArrayView>

#include <Inventor/nodes/SoNode.h>

// The nodes of one top-level node written in the form this program writes its scenes in, built
// straight from the text without Coin's reader: a Transform (translation, rotation, scale) holding
// one Shape (an Appearance with a Material and an ImageTexture, and a Box, Sphere, Cone or Cylinder)
// or one Inline, each field at most once, values as plain decimal numbers, TRUE/FALSE and quoted
// strings. The nodes and their field values are those Coin's reader makes of the same text. Null
// when the text holds anything else (another node or field, a comment, a keyword, a number Coin or
// the checks before it would read otherwise, an odd string): such text goes to the full reader.
CoinRef<SoNode> readWrittenNode(QByteArrayView text);

// The deepest the nodes above come: a read that allows fewer levels takes the full reader.
inline constexpr int kWrittenNodeDepth = 4;

// On by default. Off, every read goes through the full reader (for comparison).
void setWrittenReaderEnabled(bool on);
bool writtenReaderEnabled();
