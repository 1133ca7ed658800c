#pragma once

#include "formats/outputformats.h"
#include "vrml/coinref.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbMatrix.h>
#include <Inventor/SbRotation.h>
#include <Inventor/SbVec2s.h>
#include <Inventor/SbXfBox3f.h>

#include <cstdint>
#include <memory>
#include <vector>

class SbViewportRegion;
class SbViewVolume;
class SoTransform;
class SoCoordinate3;
class SoDirectionalLight;
class SoGroup;
class SoIndexedLineSet;
class SoPath;
class SoPerspectiveCamera;
class SoRenderManager;
class SoSeparator;
class SoVRMLLight;
class ViewFactsCache;

// A light of the scene and the matrix from its space to the scene's.
struct PlacedLight
{
    SoVRMLLight *light = nullptr;
    SbMatrix matrix = SbMatrix::identity();
};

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
    // Looks at the whole scene from a side (Fit: as fitAll).
    void lookFrom(ViewDirection direction, const SbViewportRegion &viewport);
    // Takes another camera's place, turn and field of view.
    void copyCamera(const SoPerspectiveCamera &camera);

    // A ground grid in the XZ plane around the scene and the origin, and the three axes from the
    // origin in red, green and blue, labelled x, y and z. They follow the scene; nothing picks them.
    void setAxesShown(bool shown);
    bool axesShown() const { return m_axesShown; }

    // Frames drawn over everything, one around each box, in black and yellow so that they show on
    // any background. Empty: none.
    void setOutlines(const std::vector<SbXfBox3f> &boxes);

    // The path to the shape drawn nearest at a pixel of the viewport (x and y from its top left);
    // null where no shape is drawn. point: where the pick met the shape's surface, in the scene's
    // coordinates.
    CoinRef<SoPath> pick(int x, int y, const SbViewportRegion &viewport, SbVec3f *point = nullptr);

    // A group drawn over everything (after the outlines, the depth cleared first, so that what it
    // holds hides only itself), unlit and never picked: the tools' handles and marks. It is part of
    // the view only, never of the scene: pictures and files do not have it.
    // Made when first asked for: a view without one draws as before.
    SoSeparator *overlay();
    // The part of the overlay kept at a constant size on screen: one unit is pixels pixels at its
    // centre, placed at centre and turned by axes (set again before each frame as the camera moves).
    SoSeparator *screenSized();
    void placeScreenSized(const SbVec3f &centre, const SbRotation &axes, float pixels);
    // The length in the scene of a pixel at a point in front of the camera (0 behind it).
    float worldPerPixel(const SbVec3f &at, const SbViewportRegion &viewport) const;
    // What the camera sees in a viewport of that size (as a frame draws it).
    SbViewVolume viewVolume(const SbViewportRegion &viewport) const;

    // Sets the camera's near and far planes around the whole scene as the camera sees it.
    void clipToScene(const SbViewportRegion &viewport);
    // Readies the view for a frame: the near and far planes, and Coin's caches of the scene's opaque
    // blocks kept while the camera stands still (see setBlockCaching).
    void prepareFrame(const SbViewportRegion &viewport);
    // How many more frames of a still camera and an unchanged scene may be needed before the opaque
    // blocks are cached: Coin builds a block's cache at the first frame that draws it unchanged with
    // caching on (the Coin of Debian 12), or at the second (some other versions of Coin count one
    // frame first), so up to two after the camera stops; 0 when they are cached or cannot be.
    int framesToCache() const { return m_framesToCache; }

    // Examine navigation, in pixels of a viewport of the given size.
    void orbit(float dx, float dy, const SbViewportRegion &viewport);
    void pan(float dx, float dy, const SbViewportRegion &viewport);
    void zoom(float steps);

    SoPerspectiveCamera *camera() const;
    SoSeparator *top() const { return m_top.get(); }

    // While it lives, the file's point and spot lights are dark: their copies in front of the scene
    // light the world (a frame is drawn meanwhile).
    class WorldLightsMoved
    {
    public:
        explicit WorldLightsMoved(SceneView &view);
        ~WorldLightsMoved();
        WorldLightsMoved(const WorldLightsMoved &) = delete;
        WorldLightsMoved &operator=(const WorldLightsMoved &) = delete;

    private:
        SceneView &m_view;
    };

private:
    void buildAxes();
    void makeOverlay();
    void placeWorldLights(const std::vector<PlacedLight> &lights);

    CoinRef<SoSeparator> m_top;
    SoDirectionalLight *m_headlight = nullptr;
    SoPerspectiveCamera *m_camera = nullptr;
    SoGroup *m_content = nullptr;
    SoGroup *m_decorations = nullptr; // the grid and the axes when shown
    SbBox3f m_decorationBounds;
    bool m_axesShown = false;
    bool m_fitted = false;
    uint32_t m_lastCamera = 0; // the camera's node id at the last frame
    SbVec2s m_lastViewport;
    int m_framesToCache = 0;
    SoSeparator *m_overlayRoot = nullptr; // the overlay with its depth clearing and style
    SoSeparator *m_overlay = nullptr;
    SoSeparator *m_screenSized = nullptr;
    SoTransform *m_screenPlace = nullptr;
    float m_screenPixels = 0; // 0: the screen-sized part is not placed
    SoCoordinate3 *m_outlineCorners = nullptr;
    SoIndexedLineSet *m_outlineEdges = nullptr;
    std::unique_ptr<ViewFactsCache> m_viewFacts;             // what the scene asks of the view, kept between reads
    SoGroup *m_worldLights = nullptr;                        // copies of the scene's point and spot lights
    std::vector<PlacedLight> m_placedLights;                 // what they were copied from, and where
    std::vector<CoinRef<SoVRMLLight>> m_worldLightOriginals; // held while their copies light
};

// Draws a view with Coin into the current OpenGL context (a widget's or a framebuffer object). Made and
// destroyed with that context current.
class SceneRenderer
{
public:
    SceneRenderer();
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer &) = delete;
    SceneRenderer &operator=(const SceneRenderer &) = delete;

    void render(SceneView &view, int width, int height);
    // The colour around the scene, each part from 0 to 1 (black unless set).
    void setBackground(float red, float green, float blue);

private:
    SoRenderManager *m_manager;
};
