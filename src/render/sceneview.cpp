#include "render/sceneview.h"

#include "render/sceneblocks.h"
#include "vrml/vrmlsetup.h"

#include <Inventor/SbViewVolume.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoPath.h>
#include <Inventor/SoPickedPoint.h>
#include <Inventor/SoRenderManager.h>
#include <Inventor/VRMLnodes/SoVRMLDirectionalLight.h>
#include <Inventor/VRMLnodes/SoVRMLInline.h>
#include <Inventor/VRMLnodes/SoVRMLLight.h>
#include <Inventor/VRMLnodes/SoVRMLNavigationInfo.h>
#include <Inventor/VRMLnodes/SoVRMLSwitch.h>
#include <Inventor/VRMLnodes/SoVRMLTransform.h>
#include <Inventor/VRMLnodes/SoVRMLViewpoint.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoRayPickAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/misc/SoContextHandler.h>
#include <Inventor/nodes/SoAnnotation.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoDepthBuffer.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoDrawStyle.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoIndexedLineSet.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoLineSet.h>
#include <Inventor/nodes/SoMatrixTransform.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoPickStyle.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoText2.h>
#include <Inventor/nodes/SoTransform.h>
#include <Inventor/nodes/SoTransformSeparator.h>
#include <Inventor/nodes/SoTranslation.h>

#include <QtGui/qopengl.h>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// What a file asks of the view: its first Viewpoint with the transforms above it, the first
// NavigationInfo, and whether it brings lights that are on. As in VRML, inlined files do not count.
struct FileView
{
    SoVRMLViewpoint *viewpoint = nullptr;
    SbMatrix viewpointMatrix = SbMatrix::identity(); // from the Viewpoint's space to the scene's
    SoVRMLNavigationInfo *navigation = nullptr;
    bool lights = false;
    // The point and spot lights that are drawn, each with the matrix from its space to the scene's:
    // in VRML they light the whole world, not only their own group.
    std::vector<PlacedLight> worldLights;
};

// The children of a group that are drawn: a Switch's chosen one; every other group's all (an LOD's
// level is chosen only as a frame is drawn, by the distance: each level counts).
std::pair<int, int> drawnChildren(SoGroup *group)
{
    const int count = group->getNumChildren();
    if (group->isOfType(SoVRMLSwitch::getClassTypeId())) {
        const int chosen = static_cast<SoVRMLSwitch *>(group)->whichChoice.getValue();
        return chosen >= 0 && chosen < count ? std::pair{chosen, chosen + 1} : std::pair{0, 0};
    }
    return {0, count};
}

} // namespace

// The same, for each group of the scene as its last reads found it: a live preview reads the scene
// again on every step, and only the groups on the way to a changed node must be looked through again.
// A node's id changes whenever the node or anything below it changes, and a new node never has an
// old node's id, so a group whose id is the one stored is found as it was.
class ViewFactsCache
{
public:
    FileView of(SoNode *root)
    {
        FileView view = facts(root);
        // Only what this read looked at is kept: the groups of the scene shown, never those of
        // scenes gone.
        m_known = std::move(m_seen);
        m_seen.clear();
        return view;
    }

private:
    struct Known
    {
        uint32_t id = 0;
        FileView view;
    };

    // What the node and everything below it asks, the matrix from the Viewpoint's space to the
    // space the node stands in.
    FileView facts(SoNode *node)
    {
        FileView view;
        if (!node)
            return view;
        if (node->isOfType(SoVRMLViewpoint::getClassTypeId())) {
            view.viewpoint = static_cast<SoVRMLViewpoint *>(node);
        } else if (node->isOfType(SoVRMLNavigationInfo::getClassTypeId())) {
            view.navigation = static_cast<SoVRMLNavigationInfo *>(node);
        } else if (node->isOfType(SoVRMLLight::getClassTypeId())) {
            auto *light = static_cast<SoVRMLLight *>(node);
            view.lights = bool(light->on.getValue());
            if (view.lights && !node->isOfType(SoVRMLDirectionalLight::getClassTypeId()))
                view.worldLights.push_back({light, SbMatrix::identity()});
        } else if (node->isOfType(SoGroup::getClassTypeId()) && !node->isOfType(SoVRMLInline::getClassTypeId())) {
            const uint32_t id = node->getNodeId();
            for (const QHash<SoNode *, Known> *known : {&m_seen, &m_known}) {
                if (const auto it = known->constFind(node); it != known->constEnd() && it->id == id) {
                    const Known found = *it;
                    m_seen.insert(node, found);
                    return found.view;
                }
            }
            view = groupFacts(static_cast<SoGroup *>(node));
            m_seen.insert(node, {id, view});
        }
        return view;
    }

    FileView groupFacts(SoGroup *group)
    {
        FileView view;
        // The first of each in file order: children in order, each with what is below it. Lights
        // count only where they are drawn.
        const auto [first, end] = drawnChildren(group);
        for (int i = 0, count = group->getNumChildren(); i < count; ++i) {
            const FileView child = facts(group->getChild(i));
            if (!view.viewpoint && child.viewpoint) {
                view.viewpoint = child.viewpoint;
                view.viewpointMatrix = child.viewpointMatrix;
            }
            if (!view.navigation)
                view.navigation = child.navigation;
            if (i >= first && i < end) {
                view.lights |= child.lights;
                view.worldLights.insert(view.worldLights.end(), child.worldLights.begin(), child.worldLights.end());
            }
        }
        if ((view.viewpoint || !view.worldLights.empty()) && group->isOfType(SoVRMLTransform::getClassTypeId())) {
            const auto *transform = static_cast<SoVRMLTransform *>(group);
            SbMatrix local;
            local.setTransform(transform->translation.getValue(), transform->rotation.getValue(),
                               transform->scale.getValue(), transform->scaleOrientation.getValue(),
                               transform->center.getValue());
            view.viewpointMatrix.multRight(local);
            for (PlacedLight &light : view.worldLights)
                light.matrix.multRight(local);
        }
        return view;
    }

    QHash<SoNode *, Known> m_known; // from the last read
    QHash<SoNode *, Known> m_seen;  // by this one
};

namespace {

// The point the camera turns around: its focal point.
SbVec3f focalPoint(const SoPerspectiveCamera *camera)
{
    SbVec3f direction;
    camera->orientation.getValue().multVec(SbVec3f(0, 0, -1), direction);
    return camera->position.getValue() + direction * camera->focalDistance.getValue();
}

// Lines of one colour and width, unlit.
SoSeparator *lines(const SbColor &colour, float width, SoNode *shape)
{
    auto *group = new SoSeparator;
    auto *style = new SoDrawStyle;
    style->lineWidth = width;
    auto *base = new SoBaseColor;
    base->rgb = colour;
    group->addChild(style);
    group->addChild(base);
    group->addChild(shape);
    return group;
}

// The smallest of 1, 2 and 5 times a power of ten that is at least value.
float roundStep(float value)
{
    const float power = std::pow(10.0f, std::floor(std::log10(value)));
    for (const float m : {1.0f, 2.0f, 5.0f, 10.0f}) {
        if (m * power >= value)
            return m * power;
    }
    return 10.0f * power;
}

// In a frame, what comes after it is drawn over everything drawn before, and hides only itself.
void clearDepth(void *, SoAction *action)
{
    if (!action->isOfType(SoGLRenderAction::getClassTypeId()))
        return;
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
}

// Each box's corners, 0 to 7 by the bits x, y, z of their index.
constexpr int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                               {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

} // namespace

SceneView::SceneView() : m_viewFacts(std::make_unique<ViewFactsCache>())
{
    initCoin();
    m_top = CoinRef<SoSeparator>(new SoSeparator);
    // A light met before the camera stays fixed to the eye: a headlight.
    m_headlight = new SoDirectionalLight;
    m_headlight->direction.setValue(0, 0, -1);
    m_camera = new SoPerspectiveCamera;
    m_content = new SoGroup;
    // Shapes are tessellated by their size on screen: a large sphere stays round, while thousands
    // of small components do not cost thousands of fine meshes.
    auto *complexity = new SoComplexity;
    complexity->type = SoComplexity::SCREEN_SPACE;
    complexity->value = 0.5f;
    m_top->addChild(complexity);
    m_top->addChild(m_headlight);
    m_top->addChild(m_camera);
    m_worldLights = new SoGroup;
    m_top->addChild(m_worldLights);
    m_top->addChild(m_content);
    m_decorations = new SoGroup;
    m_top->addChild(m_decorations);

    // The outlines, drawn last (after transparent shapes too) with no depth test, unlit: a wide black
    // line under a narrower yellow one.
    auto *outlines = new SoAnnotation;
    auto *depth = new SoDepthBuffer;
    depth->test = FALSE;
    depth->write = FALSE;
    auto *unpickable = new SoPickStyle;
    unpickable->style = SoPickStyle::UNPICKABLE;
    auto *light = new SoLightModel;
    light->model = SoLightModel::BASE_COLOR;
    m_outlineCorners = new SoCoordinate3;
    m_outlineCorners->point.setNum(0);
    m_outlineEdges = new SoIndexedLineSet;
    m_outlineEdges->coordIndex.setNum(0);
    outlines->addChild(depth);
    outlines->addChild(unpickable);
    outlines->addChild(light);
    outlines->addChild(m_outlineCorners);
    outlines->addChild(lines(SbColor(0, 0, 0), 4, m_outlineEdges));
    outlines->addChild(lines(SbColor(1, 0.85f, 0), 2, m_outlineEdges));
    m_top->addChild(outlines);
}

SceneView::~SceneView() = default;

SoSeparator *SceneView::overlay()
{
    makeOverlay();
    return m_overlay;
}

SoSeparator *SceneView::screenSized()
{
    makeOverlay();
    return m_screenSized;
}

// The overlay goes after the outlines: delayed paths are drawn in their order.
void SceneView::makeOverlay()
{
    if (m_overlayRoot)
        return;
    auto *over = new SoAnnotation;
    m_overlayRoot = over;
    auto *clear = new SoCallback;
    clear->setCallback(clearDepth);
    over->addChild(clear);
    auto *overUnpickable = new SoPickStyle;
    overUnpickable->style = SoPickStyle::UNPICKABLE;
    over->addChild(overUnpickable);
    auto *overLight = new SoLightModel;
    overLight->model = SoLightModel::BASE_COLOR;
    over->addChild(overLight);
    auto *sized = new SoSeparator;
    m_screenPlace = new SoTransform;
    m_screenSized = new SoSeparator;
    sized->addChild(m_screenPlace);
    sized->addChild(m_screenSized);
    over->addChild(sized);
    m_overlay = new SoSeparator;
    over->addChild(m_overlay);
    m_top->addChild(over);
}

SoPerspectiveCamera *SceneView::camera() const
{
    return m_camera;
}

bool SceneView::hasScene() const
{
    return m_content->getNumChildren() > 0;
}

void SceneView::setScene(const CoinRef<SoSeparator> &scene, const SbViewportRegion &viewport, bool fit)
{
    if (m_content->getNumChildren() != 1 || m_content->getChild(0) != scene.get()) {
        m_content->removeAllChildren();
        if (scene)
            m_content->addChild(scene.get());
    }
    // The first NavigationInfo says whether the headlight is on; without one, the file's own lights
    // replace it.
    const FileView file = m_viewFacts->of(scene.get());
    const bool headlight = file.navigation ? bool(file.navigation->headlight.getValue()) : !file.lights;
    if (m_headlight->on.getValue() != headlight)
        m_headlight->on = headlight;
    placeWorldLights(file.worldLights);
    if (m_axesShown)
        buildAxes();
    if (fit || !m_fitted)
        fitAll(viewport);
}

// Coin scopes every light to its group, as Inventor does; a VRML point or spot light lights the whole
// world. Each one drawn is copied, placed by the transforms above it, in front of the scene, and the
// file's own is kept dark while a frame is drawn (see WorldLightsMoved), so that it lights once.
void SceneView::placeWorldLights(const std::vector<PlacedLight> &lights)
{
    const bool same =
        lights.size() == m_placedLights.size() && std::equal(lights.begin(), lights.end(), m_placedLights.begin(),
                                                             [](const PlacedLight &a, const PlacedLight &b) {
                                                                 return a.light == b.light && a.matrix == b.matrix;
                                                             });
    if (same)
        return;
    m_worldLights->removeAllChildren();
    m_worldLightOriginals.clear();
    for (const PlacedLight &light : lights) {
        auto *placed = new SoTransformSeparator;
        auto *matrix = new SoMatrixTransform;
        matrix->matrix = light.matrix;
        placed->addChild(matrix);
        placed->addChild(static_cast<SoNode *>(light.light->copy()));
        m_worldLights->addChild(placed);
        m_worldLightOriginals.emplace_back(light.light);
    }
    m_placedLights = lights;
}

SceneView::WorldLightsMoved::WorldLightsMoved(SceneView &view) : m_view(view)
{
    for (const CoinRef<SoVRMLLight> &light : m_view.m_worldLightOriginals) {
        // Without notifying: nothing of the scene changes for its caches or its readers.
        const SbBool notify = light->on.enableNotify(FALSE);
        light->on.setValue(FALSE);
        light->on.enableNotify(notify);
    }
}

SceneView::WorldLightsMoved::~WorldLightsMoved()
{
    for (const CoinRef<SoVRMLLight> &light : m_view.m_worldLightOriginals) {
        const SbBool notify = light->on.enableNotify(FALSE);
        light->on.setValue(TRUE);
        light->on.enableNotify(notify);
    }
}

void SceneView::lookFrom(ViewDirection direction, const SbViewportRegion &viewport)
{
    if (direction == ViewDirection::Fit || !hasScene()) {
        fitAll(viewport);
        return;
    }
    // Towards the eye and up on the screen.
    SbVec3f back(0, 0, 1);
    SbVec3f up(0, 1, 0);
    switch (direction) {
    case ViewDirection::Back:
        back.setValue(0, 0, -1);
        break;
    case ViewDirection::Left:
        back.setValue(-1, 0, 0);
        break;
    case ViewDirection::Right:
        back.setValue(1, 0, 0);
        break;
    case ViewDirection::Top:
        back.setValue(0, 1, 0);
        up.setValue(0, 0, -1);
        break;
    case ViewDirection::Bottom:
        back.setValue(0, -1, 0);
        up.setValue(0, 0, 1);
        break;
    case ViewDirection::Iso:
        back.setValue(1, 1, 1);
        back.normalize();
        break;
    default:
        break;
    }
    SbVec3f right = up.cross(back);
    right.normalize();
    const SbVec3f screenUp = back.cross(right);
    // The camera's x, y and z axes become right, up and back.
    const SbMatrix turn(right[0], right[1], right[2], 0, screenUp[0], screenUp[1], screenUp[2], 0, back[0], back[1],
                        back[2], 0, 0, 0, 0, 1);
    m_fitted = true;
    m_camera->orientation = SbRotation(turn);
    m_camera->heightAngle = float(M_PI / 4);
    m_camera->viewAll(m_content, viewport);
}

void SceneView::copyCamera(const SoPerspectiveCamera &camera)
{
    m_fitted = true;
    m_camera->position = camera.position.getValue();
    m_camera->orientation = camera.orientation.getValue();
    m_camera->heightAngle = camera.heightAngle.getValue();
    m_camera->focalDistance = camera.focalDistance.getValue();
}

void SceneView::setAxesShown(bool shown)
{
    m_axesShown = shown;
    if (shown)
        buildAxes();
    else
        m_decorations->removeAllChildren();
}

void SceneView::buildAxes()
{
    SoGetBoundingBoxAction action{SbViewportRegion()};
    action.apply(m_content);
    SbBox3f box = action.getBoundingBox();
    // The grid reaches over the scene's ground and the origin, in about ten steps of 1, 2 or 5
    // times a power of ten.
    SbVec3f low(-5, 0, -5);
    SbVec3f high(5, 0, 5);
    if (!box.isEmpty() && std::isfinite(box.getVolume())) {
        low = box.getMin();
        high = box.getMax();
    }
    for (int i = 0; i < 3; ++i) {
        low[i] = std::min(low[i], 0.0f);
        high[i] = std::max(high[i], 0.0f);
    }
    const float span = std::max({high[0] - low[0], high[2] - low[2], 1e-3f});
    const float step = roundStep(span / 10);
    const float x0 = std::floor(low[0] / step) * step, x1 = std::ceil(high[0] / step) * step;
    const float z0 = std::floor(low[2] / step) * step, z1 = std::ceil(high[2] / step) * step;
    const int xLines = int(std::lround((x1 - x0) / step)) + 1;
    const int zLines = int(std::lround((z1 - z0) / step)) + 1;

    auto *gridPoints = new SoCoordinate3;
    auto *grid = new SoLineSet;
    int n = 0;
    for (int i = 0; i < xLines; ++i) {
        const float x = x0 + float(i) * step;
        gridPoints->point.set1Value(n++, x, 0, z0);
        gridPoints->point.set1Value(n++, x, 0, z1);
    }
    for (int i = 0; i < zLines; ++i) {
        const float z = z0 + float(i) * step;
        gridPoints->point.set1Value(n++, x0, 0, z);
        gridPoints->point.set1Value(n++, x1, 0, z);
    }
    for (int i = 0; i < n / 2; ++i)
        grid->numVertices.set1Value(i, 2);

    // Each axis as long as the farthest reach of the scene along any axis, a whole number of steps.
    float reach = step;
    for (int i = 0; i < 3; ++i)
        reach = std::max({reach, std::abs(low[i]), std::abs(high[i])});
    reach = std::ceil(reach / step) * step;

    m_decorations->removeAllChildren();
    auto *style = new SoPickStyle;
    style->style = SoPickStyle::UNPICKABLE;
    auto *light = new SoLightModel;
    light->model = SoLightModel::BASE_COLOR;
    m_decorations->addChild(style);
    m_decorations->addChild(light);
    auto *gridGroup = lines(SbColor(0.45f, 0.45f, 0.45f), 1, grid);
    gridGroup->insertChild(gridPoints, 2);
    m_decorations->addChild(gridGroup);
    const struct
    {
        SbVec3f direction;
        SbColor colour;
        const char *label;
    } axes[] = {
        {{1, 0, 0}, {1, 0.2f, 0.2f}, "x"}, {{0, 1, 0}, {0.2f, 0.9f, 0.2f}, "y"}, {{0, 0, 1}, {0.3f, 0.5f, 1}, "z"}};
    for (const auto &axis : axes) {
        auto *points = new SoCoordinate3;
        points->point.set1Value(0, 0, 0, 0);
        points->point.set1Value(1, axis.direction * reach);
        auto *group = lines(axis.colour, 2, new SoLineSet);
        group->insertChild(points, 2);
        auto *at = new SoTranslation;
        at->translation = axis.direction * (reach * 1.06f);
        auto *label = new SoText2;
        label->string = axis.label;
        group->addChild(at);
        group->addChild(label);
        m_decorations->addChild(group);
    }
    m_decorationBounds = SbBox3f(std::min(x0, 0.0f), 0, std::min(z0, 0.0f), std::max(x1, reach * 1.1f), reach * 1.1f,
                                 std::max(z1, reach * 1.1f));
}

void SceneView::setOutlines(const std::vector<SbXfBox3f> &boxes)
{
    m_outlineCorners->point.setNum(int(boxes.size() * 8));
    m_outlineEdges->coordIndex.setNum(int(boxes.size() * 12 * 3));
    SbVec3f *corners = m_outlineCorners->point.startEditing();
    int32_t *edges = m_outlineEdges->coordIndex.startEditing();
    for (size_t b = 0; b < boxes.size(); ++b) {
        const SbXfBox3f &box = boxes[b];
        const SbMatrix &matrix = box.getTransform();
        SbVec3f low, high;
        box.getBounds(low, high);
        for (int c = 0; c < 8; ++c) {
            const SbVec3f corner(c & 1 ? high[0] : low[0], c & 2 ? high[1] : low[1], c & 4 ? high[2] : low[2]);
            matrix.multVecMatrix(corner, corners[b * 8 + size_t(c)]);
        }
        for (int e = 0; e < 12; ++e) {
            int32_t *edge = edges + (b * 12 + size_t(e)) * 3;
            edge[0] = int32_t(b * 8) + kEdges[e][0];
            edge[1] = int32_t(b * 8) + kEdges[e][1];
            edge[2] = SO_END_LINE_INDEX;
        }
    }
    m_outlineEdges->coordIndex.finishEditing();
    m_outlineCorners->point.finishEditing();
}

CoinRef<SoPath> SceneView::pick(int x, int y, const SbViewportRegion &viewport, SbVec3f *at)
{
    clipToScene(viewport);
    SoRayPickAction action(viewport);
    const SbVec2s size = viewport.getViewportSizePixels();
    action.setPoint(SbVec2s(short(x), short(size[1] - 1 - y)));
    action.setRadius(2);
    action.apply(m_top.get());
    const SoPickedPoint *point = action.getPickedPoint();
    if (point && at)
        *at = point->getPoint();
    return CoinRef<SoPath>(point ? point->getPath() : nullptr);
}

void SceneView::placeScreenSized(const SbVec3f &centre, const SbRotation &axes, float pixels)
{
    makeOverlay();
    m_screenPixels = pixels;
    if (m_screenPlace->translation.getValue() != centre)
        m_screenPlace->translation = centre;
    if (m_screenPlace->rotation.getValue() != axes)
        m_screenPlace->rotation = axes;
}

SbViewVolume SceneView::viewVolume(const SbViewportRegion &viewport) const
{
    const float aspect = viewport.getViewportAspectRatio();
    SbViewVolume volume = m_camera->getViewVolume(aspect);
    // As a frame adjusts the camera to a window taller than wide: the angle then spans its width.
    if (aspect < 1)
        volume.scale(1 / aspect);
    return volume;
}

float SceneView::worldPerPixel(const SbVec3f &at, const SbViewportRegion &viewport) const
{
    SbVec3f direction;
    m_camera->orientation.getValue().multVec(SbVec3f(0, 0, -1), direction);
    const float depth = (at - m_camera->position.getValue()).dot(direction);
    if (!(depth > 0))
        return 0;
    const float aspect = viewport.getViewportAspectRatio();
    float height = 2 * depth * std::tan(m_camera->heightAngle.getValue() / 2);
    if (aspect < 1)
        height /= aspect;
    return height / float(std::max<short>(1, viewport.getViewportSizePixels()[1]));
}

void SceneView::fitAll(const SbViewportRegion &viewport)
{
    if (!hasScene())
        return;
    m_fitted = true;
    m_camera->position.setValue(0, 0, 10);
    m_camera->orientation.setValue(SbRotation::identity());
    m_camera->heightAngle = float(M_PI / 4);
    const FileView file = m_viewFacts->of(m_content);
    if (file.viewpoint) {
        // The Viewpoint's place and turn in the scene, through the transforms above it.
        SbVec3f translation, scale;
        SbRotation rotation, scaleOrientation;
        file.viewpointMatrix.getTransform(translation, rotation, scale, scaleOrientation);
        SbVec3f position;
        file.viewpointMatrix.multVecMatrix(file.viewpoint->position.getValue(), position);
        m_camera->position = position;
        m_camera->orientation = file.viewpoint->orientation.getValue() * rotation;
        const float fieldOfView = file.viewpoint->fieldOfView.getValue();
        m_camera->heightAngle = std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 0.01f, 3.1f) : float(M_PI / 4);
        SoGetBoundingBoxAction box(viewport);
        box.apply(m_content);
        const float distance =
            box.getBoundingBox().isEmpty() ? 0.0f : (box.getBoundingBox().getCenter() - position).length();
        m_camera->focalDistance = std::isfinite(distance) && distance > 0 ? distance : 10.0f;
        return;
    }
    m_camera->viewAll(m_content, viewport);
}

void SceneView::clipToScene(const SbViewportRegion &viewport)
{
    // Through the camera, so that what turns to face the viewer (a Billboard) is measured as drawn.
    SoGetBoundingBoxAction action(viewport);
    SoPath *path = new SoPath(m_top.get());
    path->ref();
    path->append(m_content);
    action.apply(path);
    path->unref();
    SbXfBox3f box = action.getXfBoundingBox();
    // The overlay's handles and marks stand around the scene and are seen too.
    if (m_overlayRoot && (m_overlay->getNumChildren() > 0 || m_screenSized->getNumChildren() > 0)) {
        action.apply(m_overlayRoot);
        box.extendBy(action.getXfBoundingBox());
    }
    // The grid and the axes stand beyond the scene.
    if (m_axesShown && !m_decorationBounds.isEmpty())
        box.extendBy(SbXfBox3f(m_decorationBounds));
    if (box.isEmpty())
        return;
    // The box as the camera sees it: the camera looks down its -z axis.
    SbMatrix toCamera;
    toCamera.setTranslate(-m_camera->position.getValue());
    SbMatrix turn;
    m_camera->orientation.getValue().inverse().getValue(turn);
    toCamera.multRight(turn);
    box.transform(toCamera);
    const SbBox3f seen = box.project();
    float farthest = -seen.getMin()[2];
    float nearest = -seen.getMax()[2];
    if (!std::isfinite(farthest) || !std::isfinite(nearest) || farthest <= 0)
        return; // nothing in front of the camera
    // In front of the nearest point; from inside the box, near enough for what stands close.
    farthest = farthest * 1.05f + 1e-6f;
    nearest = std::max(nearest * 0.95f, farthest / 20000.0f);
    if (m_camera->nearDistance.getValue() != nearest)
        m_camera->nearDistance = nearest;
    if (m_camera->farDistance.getValue() != farthest)
        m_camera->farDistance = farthest;
}

void SceneView::prepareFrame(const SbViewportRegion &viewport)
{
    if (m_screenPixels > 0) {
        const float scale = m_screenPixels * worldPerPixel(m_screenPlace->translation.getValue(), viewport);
        const SbVec3f factor(scale, scale, scale);
        if (scale > 0 && m_screenPlace->scaleFactor.getValue() != factor)
            m_screenPlace->scaleFactor = factor;
    }
    clipToScene(viewport);
    // Coin changes a node's id whenever one of its fields is set.
    const uint32_t camera = m_camera->getNodeId();
    const bool still = camera == m_lastCamera && viewport.getViewportSizePixels() == m_lastViewport;
    m_lastCamera = camera;
    m_lastViewport = viewport.getViewportSizePixels();
    SoGroup *scene = m_content->getNumChildren() == 1 && m_content->getChild(0)->isOfType(SoGroup::getClassTypeId())
                         ? static_cast<SoGroup *>(m_content->getChild(0))
                         : nullptr;
    const BlockCaching caching = setBlockCaching(scene, still);
    if (!still) // the first still frame switches them on
        m_framesToCache = caching.blocks > 0 ? 2 : 0;
    else if (caching.switched > 0) // switched on for this frame
        m_framesToCache = 1;
    else
        m_framesToCache = std::max(0, m_framesToCache - 1);
}

void SceneView::orbit(float dx, float dy, const SbViewportRegion &viewport)
{
    const SbVec2s size = viewport.getViewportSizePixels();
    const float scale = float(2 * M_PI) / float(std::max<short>(1, std::min(size[0], size[1])));
    const SbVec3f center = focalPoint(m_camera);
    const SbRotation orientation = m_camera->orientation.getValue();
    SbVec3f up, right;
    orientation.multVec(SbVec3f(0, 1, 0), up);
    orientation.multVec(SbVec3f(1, 0, 0), right);
    const SbRotation turn = SbRotation(up, -dx * scale) * SbRotation(right, -dy * scale);
    const SbRotation next = orientation * turn;
    SbVec3f back;
    next.multVec(SbVec3f(0, 0, 1), back);
    m_camera->orientation = next;
    m_camera->position = center + back * m_camera->focalDistance.getValue();
}

void SceneView::pan(float dx, float dy, const SbViewportRegion &viewport)
{
    const SbVec2s size = viewport.getViewportSizePixels();
    const float height = 2 * m_camera->focalDistance.getValue() * std::tan(m_camera->heightAngle.getValue() / 2);
    const float perPixel = height / float(std::max<short>(1, size[1]));
    SbVec3f up, right;
    m_camera->orientation.getValue().multVec(SbVec3f(0, 1, 0), up);
    m_camera->orientation.getValue().multVec(SbVec3f(1, 0, 0), right);
    m_camera->position = m_camera->position.getValue() - right * (dx * perPixel) + up * (dy * perPixel);
}

void SceneView::zoom(float steps)
{
    const SbVec3f center = focalPoint(m_camera);
    const float distance = std::max(1e-4f, m_camera->focalDistance.getValue() * std::pow(0.9f, steps));
    SbVec3f back;
    m_camera->orientation.getValue().multVec(SbVec3f(0, 0, 1), back);
    m_camera->focalDistance = distance;
    m_camera->position = center + back * distance;
}

SceneRenderer::SceneRenderer() : m_manager(new SoRenderManager)
{
    initCoin();
    m_manager->getGLRenderAction()->setCacheContext(SoGLCacheContextElement::getUniqueCacheContext());
    m_manager->getGLRenderAction()->setTransparencyType(SoGLRenderAction::SORTED_OBJECT_BLEND);
    m_manager->setBackgroundColor(SbColor4f(0.0f, 0.0f, 0.0f, 1.0f));
    // The view sets the near and far planes itself, around the whole scene.
    m_manager->setAutoClipping(SoRenderManager::NO_AUTO_CLIPPING);
}

SceneRenderer::~SceneRenderer()
{
    // With its context current: Coin lets go of the display lists and textures it made in it.
    SoContextHandler::destructingContext(m_manager->getGLRenderAction()->getCacheContext());
    delete m_manager;
}

void SceneRenderer::setBackground(float red, float green, float blue)
{
    m_manager->setBackgroundColor(SbColor4f(red, green, blue, 1.0f));
}

void SceneRenderer::render(SceneView &view, int width, int height)
{
    if (m_manager->getSceneGraph() != view.top())
        m_manager->setSceneGraph(view.top());
    m_manager->setCamera(view.camera());
    const SbViewportRegion viewport{short(width), short(height)};
    view.prepareFrame(viewport);
    m_manager->setViewportRegion(viewport);
    m_manager->setWindowSize(SbVec2s(short(width), short(height)));
    // Coin leaves depth testing to its host.
    glEnable(GL_DEPTH_TEST);
    const SceneView::WorldLightsMoved moved(view);
    m_manager->render(TRUE, TRUE);
}
