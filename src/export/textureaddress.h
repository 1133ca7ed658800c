#pragma once

#include <QString>

// How an output file in folder names the image at path: relative to folder when the two share a
// folder below the root ("wood.jpg", "../textures/wood.jpg"), otherwise the absolute path.
QString textureAddress(const QString &path, const QString &folder);

// The same address as a URI reference (glTF): relative ones percent-encoded segment by segment,
// absolute ones as file: URLs.
QString textureUri(const QString &path, const QString &folder);
