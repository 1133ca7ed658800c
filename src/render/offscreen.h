#pragma once

#include "render/vrmlloader.h"

#include <QImage>
#include <QString>

struct OffscreenImage
{
    QImage image;
    QString detail; // why no image could be drawn
    bool ok() const { return detail.isEmpty(); }
};

// How the scene's top-level nodes are drawn: hung in blocks (see sceneblocks.h), or as they are, for
// comparison.
enum class TopLevel { InBlocks, AsGiven };

// Draws a scene into an image of the given size without any window: through Mesa's EGL surfaceless
// platform when it is there, otherwise through EGL on the display. The camera fits the scene as the
// preview does when it first shows it.
OffscreenImage renderOffscreen(const CoinRef<SoSeparator> &scene, int width, int height,
                               TopLevel topLevel = TopLevel::InBlocks);
