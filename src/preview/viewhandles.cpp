/*
 * Builds and hit-tests the move, turn and size handles and the measure marks as Coin nodes under a
 * view's screen-sized group and overlay. ViewProjection captures a camera's view volume and pixel
 * size once, then maps scene points to widget pixels, pixels to rays, and depth to scene length
 * per pixel. show places the handles on every call but rebuilds them only when the tool changes;
 * setActive rebuilds them to recolour one grip. gripAt and holdPoint rebuild the drawn geometry in
 * scene units from the same constants, squareCorners and ringPoint, so what is hit matches what is
 * drawn.
 */
#include "preview/viewhandles.h"

#include "render/sceneview.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCone.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoCube.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoFaceSet.h>
#include <Inventor/nodes/SoLineSet.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoPointSet.h>
#include <Inventor/nodes/SoRotation.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoText2.h>
#include <Inventor/nodes/SoTranslation.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Segments per ring: ringPoint(i, 0) and ringPoint(i, 96) coincide, so build draws 97 points to
// close the loop and gripAt tests 96 segments.
constexpr int kRingPoints = 96;
// Along each axis, in the handles' units: where an arrow's shaft starts and its tip ends, and the
// plane squares' corners.
constexpr float kShaftStart = 0.15f;
// The cone tip spans 1 to 1.22 along its axis, so build gives it height 0.22 and centres it at
// 1.11.
constexpr float kArrowEnd = 1.22f;
// Both plane-square sides run from 0.3 to 0.55, clear of the shafts' start at 0.15 and of their
// tips.
constexpr float kSquareLow = 0.3f;
constexpr float kSquareHigh = 0.55f;
// The size handle's end cube is centred at 1, so it reaches 1.07, where gripAt ends that shaft.
constexpr float kCube = 0.14f;
constexpr float kCentreBox = 0.22f;
constexpr float kCentreReach = 12; // pixels round the middle that take the centre box

SbColor axisColour(int axis)
{
    // Indexed by axis, which must be 0, 1 or 2; a Uniform grip's axis -1 never reaches here
    // because build colours the centre box apart.
    static const SbColor colours[] = {SbColor(1, 0.2f, 0.2f), SbColor(0.2f, 0.85f, 0.2f), SbColor(0.25f, 0.45f, 1)};
    return colours[axis];
}

const SbColor kActive(1, 0.85f, 0);

SbVec3f unit(int axis)
{
    SbVec3f v(0, 0, 0);
    v[axis] = 1;
    return v;
}

// Projects p onto the line through a and b, clamps the parameter to [0, 1] and measures to that
// point. Example: a=(0,0), b=(10,0), p=(15,3) gives t=1.5, clamped to 1, nearest (10,0), distance
// about 5.83. A segment of zero length measures to a.
float distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const QPointF nearest = a + ab * t;
    return float(std::hypot(p.x() - nearest.x(), p.y() - nearest.y()));
}

// Edges whose line passes through p are skipped, and the winding may go either way, so a quad
// mirrored by the projection still works; a quad collapsed to a line gives every cross 0 and
// counts as outside.
bool insideQuad(const QPointF &p, const std::array<QPointF, 4> &quad)
{
    // Inside a convex quad: on the same side of each edge.
    int sign = 0;
    for (size_t i = 0; i < 4; ++i) {
        const QPointF a = quad[i], b = quad[(i + 1) % 4];
        const double cross = (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
        const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
        if (s == 0)
            continue;
        if (sign != 0 && s != sign)
            return false;
        sign = s;
    }
    return sign != 0;
}

// The colour is child 0 and the draw style child 1; showMeasure relies on that order when it casts
// child 1 and child 2.
SoSeparator *coloured(const SbColor &colour, float lineWidth = 3)
{
    auto *group = new SoSeparator;
    auto *base = new SoBaseColor;
    base->rgb = colour;
    auto *style = new SoDrawStyle;
    style->lineWidth = lineWidth;
    group->addChild(base);
    group->addChild(style);
    return group;
}

void addLine(SoSeparator *group, const std::vector<SbVec3f> &points)
{
    auto *coordinates = new SoCoordinate3;
    coordinates->point.setValues(0, int(points.size()), points.data());
    auto *line = new SoLineSet;
    line->numVertices = int(points.size());
    group->addChild(coordinates);
    group->addChild(line);
}

// A shape placed at distance along axis, its own y axis turned onto it.
void addAlong(SoSeparator *group, int axis, float distance, SoNode *shape)
{
    auto *placed = new SoSeparator;
    auto *turn = new SoRotation;
    // The rotation turns y onto the axis, so the translation after it moves along the axis, and a
    // cone, which Coin builds along y, points along it.
    turn->rotation = SbRotation(SbVec3f(0, 1, 0), unit(axis));
    auto *at = new SoTranslation;
    at->translation = SbVec3f(0, distance, 0);
    placed->addChild(turn);
    placed->addChild(at);
    placed->addChild(shape);
    group->addChild(placed);
}

SoCube *cube(float size)
{
    auto *c = new SoCube;
    c->width = size;
    c->height = size;
    c->depth = size;
    return c;
}

// The corners of the square in the plane of the axes other than normal, in the handles' units.
std::array<SbVec3f, 4> squareCorners(int normal)
{
    // For normal 0 the square lies in y and z, for 1 in z and x, for 2 in x and y, with corners in
    // order round it so the face set and insideQuad see a convex loop.
    const SbVec3f u = unit((normal + 1) % 3), v = unit((normal + 2) % 3);
    return {u * kSquareLow + v * kSquareLow, u * kSquareHigh + v * kSquareLow, u * kSquareHigh + v * kSquareHigh,
            u * kSquareLow + v * kSquareHigh};
}

SbVec3f ringPoint(int axis, int index)
{
    // Index 24 is a quarter turn, on the second axis after axis; index 0 and index 96 give the
    // same point.
    const double angle = 2 * M_PI * index / kRingPoints;
    return unit((axis + 1) % 3) * float(std::cos(angle)) + unit((axis + 2) % 3) * float(std::sin(angle));
}

} // namespace

// m_back is the camera's +z, from the scene toward the eye. Dividing by the device ratio makes the
// size match mouse positions. The view's height one unit ahead is 2·tan(heightAngle/2), divided by
// the aspect when the view is narrower than tall: a 45° angle at aspect 0.5 gives 2·0.414/0.5,
// about 1.66.
ViewProjection::ViewProjection(const SceneView &view, const SbViewportRegion &viewport, double pixelRatio)
    : m_volume(view.viewVolume(viewport)), m_deviceRatio(float(pixelRatio))
{
    const SoPerspectiveCamera *camera = view.camera();
    m_eye = camera->position.getValue();
    camera->orientation.getValue().multVec(SbVec3f(0, 0, 1), m_back);
    const SbVec2s size = viewport.getViewportSizePixels();
    m_width = float(size[0]) / m_deviceRatio;
    m_height = float(size[1]) / m_deviceRatio;
    const float aspect = viewport.getViewportAspectRatio();
    m_heightAtUnit = 2 * std::tan(camera->heightAngle.getValue() / 2) / (aspect < 1 ? aspect : 1);
}

QPointF ViewProjection::toPixel(const SbVec3f &point) const
{
    SbVec3f screen;
    m_volume.projectToScreen(point, screen);
    // projectToScreen gives 0 to 1 with y up; y is flipped so row 0 is the top, as in mouse
    // events.
    return {double(screen[0] * m_width), double((1 - screen[1]) * m_height)};
}

SbLine ViewProjection::ray(const QPointF &pixel) const
{
    SbLine line;
    // The inverse of toPixel: normalised back to 0..1 with y flipped up again.
    m_volume.projectPointToLine(SbVec2f(float(pixel.x()) / m_width, 1 - float(pixel.y()) / m_height), line);
    return line;
}

float ViewProjection::worldPerPixel(const SbVec3f &at) const
{
    // Depth along the view: 10 units ahead with m_heightAtUnit 0.828 in a 600-pixel-high view
    // gives about 0.0138 per pixel. Points at or behind the eye give 0, which gripAt takes as
    // nothing to hit.
    const float depth = -(at - m_eye).dot(m_back);
    return depth > 0 ? depth * m_heightAtUnit / m_height : 0;
}

ViewHandles::ViewHandles(SceneView &view) : m_view(view)
{
    m_handles = new SoSeparator;
    m_view.screenSized()->addChild(m_handles);
    m_measure = new SoSeparator;
    m_view.overlay()->addChild(m_measure);
}

ViewHandles::~ViewHandles()
{
    m_view.screenSized()->removeChild(m_handles);
    m_view.overlay()->removeChild(m_measure);
}

SbVec3f ViewHandles::axis(int index) const
{
    SbVec3f direction;
    m_axes.multVec(unit(index), direction);
    return direction;
}

void ViewHandles::show(HandleTool tool, const SbVec3f &centre, const SbRotation &axes)
{
    m_centre = centre;
    m_axes = axes;
    // Placement is refreshed on every call so the handles follow the centre; None places them at
    // size 0.
    m_view.placeScreenSized(centre, axes, tool == HandleTool::None ? 0 : kPixels);
    // Only a new tool rebuilds, and it clears the active grip, so a grip of the old tool never
    // stays lit.
    if (tool == m_tool)
        return;
    m_tool = tool;
    m_active = {};
    build();
}

void ViewHandles::setActive(Grip grip)
{
    if (grip == m_active)
        return;
    m_active = grip;
    build();
}

void ViewHandles::build()
{
    // Every rebuild starts empty: build runs on each change of tool or active grip.
    m_handles->removeAllChildren();
    const auto colourOf = [this](Grip grip) { return grip == m_active ? kActive : axisColour(grip.axis); };
    switch (m_tool) {
    case HandleTool::None:
        break;
    case HandleTool::Move:
        for (int i = 0; i < 3; ++i) {
            SoSeparator *arrow = coloured(colourOf({Grip::Axis, i}));
            addLine(arrow, {SbVec3f(0, 0, 0), unit(i)});
            auto *tip = new SoCone;
            tip->bottomRadius = 0.07f;
            tip->height = kArrowEnd - 1;
            // A height of 0.22 centred at 1.11 makes the cone start where the shaft's line ends,
            // at 1.
            addAlong(arrow, i, 1 + (kArrowEnd - 1) / 2, tip);
            m_handles->addChild(arrow);
        }
        for (int k = 0; k < 3; ++k) {
            SoSeparator *square = coloured(colourOf({Grip::Plane, k}));
            const std::array<SbVec3f, 4> corners = squareCorners(k);
            auto *coordinates = new SoCoordinate3;
            coordinates->point.setValues(0, 4, corners.data());
            square->addChild(coordinates);
            // With no vertex counts set, the face set takes all four coordinates as one quad.
            square->addChild(new SoFaceSet);
            m_handles->addChild(square);
        }
        break;
    case HandleTool::Turn:
        for (int i = 0; i < 3; ++i) {
            SoSeparator *ring = coloured(colourOf({Grip::Ring, i}));
            std::vector<SbVec3f> points;
            // The last point, index 96, repeats the first and closes the ring.
            for (int p = 0; p <= kRingPoints; ++p)
                points.push_back(ringPoint(i, p));
            addLine(ring, points);
            m_handles->addChild(ring);
        }
        break;
    case HandleTool::Size:
        for (int i = 0; i < 3; ++i) {
            SoSeparator *handle = coloured(colourOf({Grip::Axis, i}));
            addLine(handle, {SbVec3f(0, 0, 0), unit(i)});
            addAlong(handle, i, 1, cube(kCube));
            m_handles->addChild(handle);
        }
        // The centre box has no axis, so only the grip's kind decides whether it is lit; otherwise
        // it is grey.
        SoSeparator *middle = coloured(m_active.kind == Grip::Uniform ? kActive : SbColor(0.85f, 0.85f, 0.85f));
        middle->addChild(cube(kCentreBox));
        m_handles->addChild(middle);
        break;
    }
}

Grip ViewHandles::gripAt(const QPointF &pixel, const ViewProjection &projection) const
{
    Grip best;
    // The scene length of one handle unit at the centre's depth; !(scale > 0) also refuses a NaN.
    const float scale = kPixels * projection.worldPerPixel(m_centre);
    if (m_tool == HandleTool::None || !(scale > 0))
        return best;
    const auto at = [&](const SbVec3f &local) {
        SbVec3f turned;
        m_axes.multVec(local, turned);
        return projection.toPixel(m_centre + turned * scale);
    };
    // A grip is taken only within 7 pixels, so best stays None otherwise; consider's <= lets a
    // later grip at an equal distance win.
    float nearest = kReach;
    const auto consider = [&](Grip grip, float distance) {
        if (distance <= nearest) {
            best = grip;
            nearest = distance;
        }
    };
    switch (m_tool) {
    case HandleTool::None:
        break;
    case HandleTool::Move:
        // A square counts as a few pixels away: an arrow's shaft right by it comes first.
        for (int k = 0; k < 3; ++k) {
            const std::array<SbVec3f, 4> corners = squareCorners(k);
            if (insideQuad(pixel, {at(corners[0]), at(corners[1]), at(corners[2]), at(corners[3])}))
                consider({Grip::Plane, k}, 4);
        }
        for (int i = 0; i < 3; ++i)
            consider({Grip::Axis, i}, distanceToSegment(pixel, at(unit(i) * kShaftStart), at(unit(i) * kArrowEnd)));
        break;
    case HandleTool::Turn:
        for (int i = 0; i < 3; ++i) {
            QPointF previous = at(ringPoint(i, 0));
            float distance = std::numeric_limits<float>::max();
            // The ring's distance is that of its nearest segment among the 96.
            for (int p = 1; p <= kRingPoints; ++p) {
                const QPointF next = at(ringPoint(i, p));
                distance = std::min(distance, distanceToSegment(pixel, previous, next));
                previous = next;
            }
            consider({Grip::Ring, i}, distance);
        }
        break;
    case HandleTool::Size:
        for (int i = 0; i < 3; ++i)
            consider({Grip::Axis, i},
                     distanceToSegment(pixel, at(unit(i) * kShaftStart), at(unit(i) * (1 + kCube / 2))));
        {
            const QPointF middle = at(SbVec3f(0, 0, 0));
            // Within 12 pixels of the middle, the box counts as distance 0 and is tested last, so
            // it beats every shaft.
            if (std::hypot(pixel.x() - middle.x(), pixel.y() - middle.y()) <= kCentreReach)
                consider({Grip::Uniform, -1}, 0);
        }
        break;
    }
    return best;
}

SbVec3f ViewHandles::holdPoint(Grip grip, const ViewProjection &projection) const
{
    // Unlike gripAt, nothing checks for 0 here: a centre behind the camera makes every hold point
    // the centre itself.
    const float scale = kPixels * projection.worldPerPixel(m_centre);
    SbVec3f local(0, 0, 0);
    switch (grip.kind) {
    case Grip::Axis:
        local = unit(grip.axis) * (m_tool == HandleTool::Size ? 1.0f : 0.7f);
        break;
    case Grip::Plane: {
        // The square's middle is at 0.425 on both of its axes.
        const float middle = (kSquareLow + kSquareHigh) / 2;
        local = unit((grip.axis + 1) % 3) * middle + unit((grip.axis + 2) % 3) * middle;
        break;
    }
    case Grip::Ring: {
        // Of the ring's points halfway between the axes (where the other rings cross it), the one
        // farthest from the middle on screen: a ring seen edge-on has one too.
        const QPointF middle = projection.toPixel(m_centre);
        double farthest = -1;
        // p takes 12, 36, 60 and 84, which lie at 45°, 135°, 225° and 315°.
        for (int p = kRingPoints / 8; p < kRingPoints; p += kRingPoints / 4) {
            SbVec3f turned;
            m_axes.multVec(ringPoint(grip.axis, p), turned);
            const QPointF pixel = projection.toPixel(m_centre + turned * scale);
            const double distance = std::hypot(pixel.x() - middle.x(), pixel.y() - middle.y());
            if (distance > farthest) {
                farthest = distance;
                local = ringPoint(grip.axis, p);
            }
        }
        break;
    }
    // None, Uniform and Body keep local at zero, so their hold point is the centre.
    default:
        break;
    }
    SbVec3f turned;
    m_axes.multVec(local, turned);
    return m_centre + turned * scale;
}

void ViewHandles::showMeasure(const SbVec3f &from)
{
    // Builds marks as colour (0), style (1), coordinates (2) and point set (3); the two-point
    // overload relies on this layout.
    m_measure->removeAllChildren();
    SoSeparator *marks = coloured(kActive, 2);
    auto *style = static_cast<SoDrawStyle *>(marks->getChild(1));
    style->pointSize = 8;
    auto *points = new SoCoordinate3;
    points->point.set1Value(0, from);
    marks->addChild(points);
    marks->addChild(new SoPointSet);
    m_measure->addChild(marks);
    m_measureShown = true;
}

void ViewHandles::showMeasure(const SbVec3f &from, const SbVec3f &to, const QString &label)
{
    showMeasure(from);
    // Child 0 is the marks built just above; adding point 1 to its coordinates makes the point set
    // draw both ends and the two-vertex line join them.
    auto *marks = static_cast<SoSeparator *>(m_measure->getChild(0));
    auto *points = static_cast<SoCoordinate3 *>(marks->getChild(2));
    points->point.set1Value(1, to);
    auto *line = new SoLineSet;
    line->numVertices = 2;
    marks->addChild(line);
    auto *text = new SoSeparator;
    auto *colour = new SoBaseColor;
    colour->rgb = SbColor(1, 1, 1);
    auto *at = new SoTranslation;
    // The label sits at the midpoint of the measured line.
    at->translation = (from + to) / 2;
    auto *words = new SoText2;
    // SoText2 takes a C string, so the label is passed as its UTF-8 bytes.
    words->string = label.toUtf8().constData();
    text->addChild(colour);
    text->addChild(at);
    text->addChild(words);
    m_measure->addChild(text);
}

void ViewHandles::hideMeasure()
{
    // Clearing the overlay group removes both marks and label; the group itself stays for the next
    // showMeasure.
    m_measure->removeAllChildren();
    m_measureShown = false;
}
