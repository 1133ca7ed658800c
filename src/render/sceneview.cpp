#include "render/sceneview.h"

#include "render/vrmlloader.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoRenderManager.h>
#include <Inventor/VRMLnodes/SoVRMLInline.h>
#include <Inventor/VRMLnodes/SoVRMLLight.h>
#include <Inventor/VRMLnodes/SoVRMLNavigationInfo.h>
#include <Inventor/VRMLnodes/SoVRMLTransform.h>
#include <Inventor/VRMLnodes/SoVRMLViewpoint.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QtGui/qopengl.h>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// What a file asks of the view: its first Viewpoint with the transforms above it, the first
// NavigationInfo, and whether it brings lights that are on. As in VRML, inlined files do not count.
struct FileView
{
    SoVRMLViewpoint *viewpoint = nullptr;
    SbMatrix viewpointMatrix = SbMatrix::identity();
    SoVRMLNavigationInfo *navigation = nullptr;
    bool lights = false;
};

FileView fileViewOf(SoNode *root)
{
    FileView view;
    if (!root)
        return view;
    struct Item
    {
        SoNode *node;
        SbMatrix matrix; // from this node's space to the scene's
    };
    std::vector<Item> stack{{root, SbMatrix::identity()}};
    QSet<SoNode *> seen;
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        SoNode *node = item.node;
        if (!node || seen.contains(node))
            continue;
        seen.insert(node);
        if (node->isOfType(SoVRMLViewpoint::getClassTypeId())) {
            if (!view.viewpoint) {
                view.viewpoint = static_cast<SoVRMLViewpoint *>(node);
                view.viewpointMatrix = item.matrix;
            }
        } else if (node->isOfType(SoVRMLNavigationInfo::getClassTypeId())) {
            if (!view.navigation)
                view.navigation = static_cast<SoVRMLNavigationInfo *>(node);
        } else if (node->isOfType(SoVRMLLight::getClassTypeId())) {
            view.lights |= bool(static_cast<SoVRMLLight *>(node)->on.getValue());
        } else if (node->isOfType(SoGroup::getClassTypeId()) && !node->isOfType(SoVRMLInline::getClassTypeId())) {
            SbMatrix matrix = item.matrix;
            if (node->isOfType(SoVRMLTransform::getClassTypeId())) {
                const auto *transform = static_cast<SoVRMLTransform *>(node);
                SbMatrix local;
                local.setTransform(transform->translation.getValue(), transform->rotation.getValue(),
                                   transform->scale.getValue(), transform->scaleOrientation.getValue(),
                                   transform->center.getValue());
                matrix = local;
                matrix.multRight(item.matrix);
            }
            // Children go on the stack last first, so that they come off in file order.
            const auto *group = static_cast<SoGroup *>(node);
            for (int i = group->getNumChildren() - 1; i >= 0; --i)
                stack.push_back({group->getChild(i), matrix});
        }
    }
    return view;
}

// The point the camera turns around: its focal point.
SbVec3f focalPoint(const SoPerspectiveCamera *camera)
{
    SbVec3f direction;
    camera->orientation.getValue().multVec(SbVec3f(0, 0, -1), direction);
    return camera->position.getValue() + direction * camera->focalDistance.getValue();
}

} // namespace

SceneView::SceneView()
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
    m_top->addChild(m_content);
}

SceneView::~SceneView() = default;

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
    const FileView file = fileViewOf(scene.get());
    const bool headlight = file.navigation ? bool(file.navigation->headlight.getValue()) : !file.lights;
    if (m_headlight->on.getValue() != headlight)
        m_headlight->on = headlight;
    if (fit || !m_fitted)
        fitAll(viewport);
}

void SceneView::fitAll(const SbViewportRegion &viewport)
{
    if (!hasScene())
        return;
    m_fitted = true;
    m_camera->position.setValue(0, 0, 10);
    m_camera->orientation.setValue(SbRotation::identity());
    m_camera->heightAngle = float(M_PI / 4);
    const FileView file = fileViewOf(m_content);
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
    SoGetBoundingBoxAction action(viewport);
    action.apply(m_content);
    SbXfBox3f box = action.getXfBoundingBox();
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
    delete m_manager;
}

void SceneRenderer::render(SceneView &view, int width, int height)
{
    if (m_manager->getSceneGraph() != view.top())
        m_manager->setSceneGraph(view.top());
    m_manager->setCamera(view.camera());
    const SbViewportRegion viewport{short(width), short(height)};
    view.clipToScene(viewport);
    m_manager->setViewportRegion(viewport);
    m_manager->setWindowSize(SbVec2s(short(width), short(height)));
    // Coin leaves depth testing to its host.
    glEnable(GL_DEPTH_TEST);
    m_manager->render(TRUE, TRUE);
}
