#include "render/sceneview.h"

#include "render/vrmlloader.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoRenderManager.h>
#include <Inventor/VRMLnodes/SoVRMLDirectionalLight.h>
#include <Inventor/VRMLnodes/SoVRMLPointLight.h>
#include <Inventor/VRMLnodes/SoVRMLSpotLight.h>
#include <Inventor/VRMLnodes/SoVRMLViewpoint.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoSearchAction.h>
#include <Inventor/elements/SoGLCacheContextElement.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoDirectionalLight.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoLight.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QtGui/qopengl.h>

#include <algorithm>
#include <cmath>

namespace {

SoNode *findFirst(SoNode *root, SoType type)
{
    SoNode *found = nullptr;
    SoCallbackAction action;
    action.addPreCallback(
        type,
        [](void *data, SoCallbackAction *, const SoNode *node) {
            *static_cast<SoNode **>(data) = const_cast<SoNode *>(node);
            return SoCallbackAction::ABORT;
        },
        &found);
    action.apply(root);
    return found;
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
    // The file's own lights replace the headlight.
    bool lit = false;
    if (scene) {
        SoSearchAction search;
        search.setType(SoLight::getClassTypeId());
        search.setInterest(SoSearchAction::FIRST);
        search.apply(scene.get());
        lit = search.getPath() != nullptr;
    }
    if (m_headlight->on.getValue() == lit)
        m_headlight->on = !lit;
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
    if (auto *viewpoint = static_cast<SoVRMLViewpoint *>(findFirst(m_content, SoVRMLViewpoint::getClassTypeId()))) {
        m_camera->position = viewpoint->position.getValue();
        m_camera->orientation = viewpoint->orientation.getValue();
        m_camera->heightAngle = viewpoint->fieldOfView.getValue();
        SoGetBoundingBoxAction box(viewport);
        box.apply(m_content);
        if (!box.getBoundingBox().isEmpty())
            m_camera->focalDistance = (box.getBoundingBox().getCenter() - viewpoint->position.getValue()).length();
        return;
    }
    m_camera->viewAll(m_content, viewport);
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
    m_manager->setAutoClipping(SoRenderManager::VARIABLE_NEAR_PLANE);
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
    m_manager->setViewportRegion(viewport);
    m_manager->setWindowSize(SbVec2s(short(width), short(height)));
    // Coin leaves depth testing to its host.
    glEnable(GL_DEPTH_TEST);
    m_manager->render(TRUE, TRUE);
}
