#pragma once

#include <Inventor/SbLinear.h>

#include <QPointF>
#include <QString>

#include <array>

class SceneView;
class SbViewportRegion;
class SoSeparator;

// What the camera of a view makes of the scene's points, in the widget's pixels from its top left
// (device-independent, as mouse events give them).
class ViewProjection
{
public:
    ViewProjection(const SceneView &view, const SbViewportRegion &viewport, double pixelRatio);

    QPointF toPixel(const SbVec3f &point) const;
    // The line from the eye through a pixel, pointing away from the eye.
    SbLine ray(const QPointF &pixel) const;
    // The length in the scene of one of these pixels at a point (0 behind the camera).
    float worldPerPixel(const SbVec3f &at) const;
    // From the scene toward the eye.
    const SbVec3f &towardViewer() const { return m_back; }

private:
    SbViewVolume m_volume;
    SbVec3f m_eye;
    SbVec3f m_back;
    float m_width;
    float m_height;
    float m_deviceRatio;
    float m_heightAtUnit; // the view's height in the scene one unit in front of the eye
};

// The handles' part under the mouse.
struct Grip
{
    enum Kind { None, Axis, Plane, Ring, Uniform, Body };
    Kind kind = None;
    int axis = -1; // Axis and Ring: along or round which; Plane: the plane's normal
    friend bool operator==(const Grip &, const Grip &) = default;
};

enum class HandleTool { None, Move, Turn, Size };

// The handles of the move, turn and size tools, over a view and at a constant size on screen: three
// arrows (x red, y green, z blue) and three plane squares to move, three rings to turn, three axis
// handles and a box in the middle to size. And the measure's line between two points with its
// label. They live in the view's overlay: never in a file or a picture.
class ViewHandles
{
public:
    explicit ViewHandles(SceneView &view);
    ~ViewHandles();
    ViewHandles(const ViewHandles &) = delete;
    ViewHandles &operator=(const ViewHandles &) = delete;

    // The handles' length on screen, in pixels.
    static constexpr float kPixels = 90;
    // How near the mouse must come to a handle, in pixels.
    static constexpr float kReach = 7;

    // Shows the tool's handles at centre, their axes turned by axes (None: hides them).
    void show(HandleTool tool, const SbVec3f &centre, const SbRotation &axes);
    void hide() { show(HandleTool::None, {0, 0, 0}, SbRotation::identity()); }
    HandleTool tool() const { return m_tool; }
    const SbVec3f &centre() const { return m_centre; }
    const SbRotation &axes() const { return m_axes; }
    // The direction of axis 0, 1 or 2 in the scene.
    SbVec3f axis(int index) const;
    // The handle drawn in a colour of its own, under the mouse or dragged (None: none).
    void setActive(Grip grip);
    Grip active() const { return m_active; }

    // The handle nearest to a pixel, within reach.
    Grip gripAt(const QPointF &pixel, const ViewProjection &projection) const;
    // A point on a handle, for the mouse to take hold of it (the middle of an arrow's shaft, a point
    // of a ring, the middle of a plane's square).
    SbVec3f holdPoint(Grip grip, const ViewProjection &projection) const;

    // The measure's marks: a first point alone, or a line between two with its label.
    void showMeasure(const SbVec3f &from);
    void showMeasure(const SbVec3f &from, const SbVec3f &to, const QString &label);
    void hideMeasure();
    bool measureShown() const { return m_measureShown; }

private:
    void build();

    SceneView &m_view;
    HandleTool m_tool = HandleTool::None;
    SbVec3f m_centre{0, 0, 0};
    SbRotation m_axes = SbRotation::identity();
    Grip m_active;
    SoSeparator *m_handles = nullptr; // below the view's screen-sized part
    SoSeparator *m_measure = nullptr; // below its overlay
    bool m_measureShown = false;
};
