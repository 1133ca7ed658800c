#pragma once

#include "render/sceneview.h"
#include "vrml/vrmlloader.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

struct OffscreenImage
{
    QImage image;
    QString detail; // why no image could be drawn
    bool ok() const { return detail.isEmpty(); }
};

// How the scene's top-level nodes are drawn: hung in blocks (see sceneblocks.h), or as they are
// (a scene already in blocks, or for comparison).
enum class TopLevel { InBlocks, AsGiven };

// How a picture shows its scene.
struct PictureOptions
{
    TopLevel topLevel = TopLevel::InBlocks;
    ViewDirection view = ViewDirection::Fit;
    const SoPerspectiveCamera *camera = nullptr; // when set, the picture takes this camera's view
    float background[3] = {0, 0, 0};             // red, green, blue from 0 to 1
    bool fileBackground = true;                  // the file's first Background draws over it (false: the colour alone)
    bool axes = false;                           // the ground grid and the axes (SceneView::setAxesShown)
    int samples = 4; // samples per pixel for smooth edges (1: none; at most what the GL offers)
};

// Draws scenes into images without any window: through Mesa's EGL surfaceless platform when it is
// there, otherwise through EGL on the display. One renderer keeps one OpenGL context for every
// picture it draws. A context of Qt's that is current on this thread is released first.
class OffscreenRenderer
{
public:
    OffscreenRenderer();
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer &) = delete;
    OffscreenRenderer &operator=(const OffscreenRenderer &) = delete;

    OffscreenImage render(const CoinRef<SoSeparator> &scene, int width, int height, const PictureOptions &options = {});

    // Draws count pictures going once round the scene about its vertical axis (the y axis through
    // the centre of its bounding box), the camera turning anticlockwise seen from above; the first
    // is the one render draws. Each picture is handed to take with its index from 0 as soon as it
    // is drawn; a take that returns false stops the turn. Returns why no picture could be drawn
    // (empty when they were).
    QString renderTurntable(const CoinRef<SoSeparator> &scene, int width, int height, const PictureOptions &options,
                            int count, const std::function<bool(int, const QImage &)> &take);

private:
    class Context;
    std::unique_ptr<Context> m_context;
    std::unique_ptr<SceneRenderer> m_renderer;
};

// One picture with a renderer of its own.
OffscreenImage renderOffscreen(const CoinRef<SoSeparator> &scene, int width, int height,
                               const PictureOptions &options = {});
