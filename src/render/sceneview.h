#pragma once

#include "render/coinref.h"

class SbViewportRegion;
class SoDirectionalLight;
class SoGroup;
class SoPerspectiveCamera;
class SoRenderManager;
class SoSeparator;

// What the viewer draws: a headlight, a camera and the scene read from a file. The camera belongs
// to the view, not to the scene, so a new scene keeps the view unless asked to fit it.
class SceneView
{
public:
    SceneView();
    ~SceneView();
    SceneView(const SceneView &) = delete;
    SceneView &operator=(const SceneView &) = delete;

    // Shows the scene. The first scene shown, and any scene when fit is set, is fitted into view
    // (through the file's first Viewpoint, placed by the transforms above it, when it has one).
    // The file's first NavigationInfo switches the headlight; without one, the headlight is on
    // unless the file brings lights of its own.
    void setScene(const CoinRef<SoSeparator> &scene, const SbViewportRegion &viewport, bool fit = false);
    bool hasScene() const;
    void fitAll(const SbViewportRegion &viewport);

    // Sets the camera's near and far planes around the whole scene as the camera sees it.
    void clipToScene(const SbViewportRegion &viewport);

    // Examine navigation, in pixels of a viewport of the given size.
    void orbit(float dx, float dy, const SbViewportRegion &viewport);
    void pan(float dx, float dy, const SbViewportRegion &viewport);
    void zoom(float steps);

    SoPerspectiveCamera *camera() const;
    SoSeparator *top() const { return m_top.get(); }

private:
    CoinRef<SoSeparator> m_top;
    SoDirectionalLight *m_headlight = nullptr;
    SoPerspectiveCamera *m_camera = nullptr;
    SoGroup *m_content = nullptr;
    bool m_fitted = false;
};

// Draws a view with Coin into the current OpenGL context (a widget's or a framebuffer object).
class SceneRenderer
{
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer &) = delete;
    SceneRenderer &operator=(const SceneRenderer &) = delete;

    void render(SceneView &view, int width, int height);

private:
    SoRenderManager *m_manager;
};
