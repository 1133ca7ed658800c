/*
 * Replaces Coin's VRML Billboard with one that turns its children toward the viewer in each action
 * that walks them. turnFor works the rotation out from the matrix into the billboard's axes and
 * the view volume. traverseTurned adds that rotation to the model matrix around a walk of the
 * children. getMatrix adds it to both the matrix and its inverse. Rendering drops the caches
 * above, since the turn changes with the camera.
 */
#include "vrmlbillboard.h"

#include <Inventor/SbRotation.h>
#include <Inventor/SbViewVolume.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/actions/SoGetMatrixAction.h>
#include <Inventor/actions/SoPickAction.h>
#include <Inventor/elements/SoCacheElement.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoViewVolumeElement.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/misc/SoState.h>

#include <cmath>

SO_NODE_SOURCE(VrmlBillboard)

void VrmlBillboard::initClass()
{
    SO_NODE_INIT_CLASS(VrmlBillboard, SoVRMLBillboard, "VRMLBillboard");
    SoType::overrideType(SoVRMLBillboard::getClassTypeId(), &VrmlBillboard::createInstance);
}

VrmlBillboard::VrmlBillboard()
{
    SO_NODE_CONSTRUCTOR(VrmlBillboard);
    axisOfRotation.setValue(0, 1, 0);
    // The axis starts as (0,1,0), the VRML 97 default, marked as a default value.
    axisOfRotation.setDefault(TRUE);
}

VrmlBillboard::~VrmlBillboard() = default;

SbRotation VrmlBillboard::turnFor(const SbMatrix &toLocal, const SbViewVolume &volume) const
{
    // Where the viewer is, seen from the billboard's origin in its own axes.
    SbVec3f toViewer;
    // In perspective the eye is a point, carried into local axes. In an orthographic view only the
    // direction back toward the viewer exists.
    if (volume.getProjectionType() == SbViewVolume::PERSPECTIVE)
        toLocal.multVecMatrix(volume.getProjectionPoint(), toViewer);
    else
        toLocal.multDirMatrix(-volume.getProjectionDirection(), toViewer);

    SbVec3f axis = axisOfRotation.getValue();
    // A zero axis turns the children fully: z toward the viewer, y as near the view's up as z
    // allows. right and the recomputed up make the three axes square to each other.
    if (axis.length() == 0.0f) {
        SbVec3f up;
        toLocal.multDirMatrix(volume.getViewUp(), up);
        SbVec3f look = toViewer;
        SbVec3f right = up.cross(look);
        up = look.cross(right);
        if (right.normalize() == 0.0f || up.normalize() == 0.0f || look.normalize() == 0.0f)
            return SbRotation::identity();
        // Rows are where the children's x, y and z axes go.
        SbMatrix matrix = SbMatrix::identity();
        // SbMatrix multiplies row vectors, so row i is where axis i goes.
        for (int i = 0; i < 3; ++i) {
            matrix[0][i] = right[i];
            matrix[1][i] = up[i];
            matrix[2][i] = look[i];
        }
        return SbRotation(matrix);
    }
    axis.normalize();
    // The children's z axis and the way to the viewer, both seen along the axis.
    SbVec3f z = SbVec3f(0, 0, 1) - axis * axis[2];
    SbVec3f viewer = toViewer - axis * toViewer.dot(axis);
    if (z.normalize() < 1e-6f || viewer.normalize() < 1e-6f)
        return SbRotation::identity(); // the axis is z, or the viewer stands on the axis
    // An example with axis (0,1,0) and the viewer at (1,0,0): z stays (0,0,1), z × viewer =
    // (0,1,0) and its dot with the axis is 1, z · viewer is 0, so the angle is atan2(1, 0) = 90°,
    // which turns z onto x toward the viewer.
    return SbRotation(axis, std::atan2(axis.dot(z.cross(viewer)), z.dot(viewer)));
}

template <typename Traverse>
void VrmlBillboard::traverseTurned(SoAction *action, Traverse traverse)
{
    SoState *state = action->getState();
    state->push();
    // The model matrix's inverse takes the view volume's world points into the billboard's axes.
    SoModelMatrixElement::rotateBy(
        state, this, turnFor(SoModelMatrixElement::get(state).inverse(), SoViewVolumeElement::get(state)));
    traverse();
    state->pop();
}

void VrmlBillboard::doAction(SoAction *action)
{
    traverseTurned(action, [&] { SoGroup::doAction(action); });
}

void VrmlBillboard::callback(SoCallbackAction *action)
{
    // Callback and pick actions walk the children turned, like any other action.
    VrmlBillboard::doAction(action);
}

void VrmlBillboard::pick(SoPickAction *action)
{
    VrmlBillboard::doAction(action);
}

void VrmlBillboard::getBoundingBox(SoGetBoundingBoxAction *action)
{
    traverseTurned(action, [&] { SoGroup::getBoundingBox(action); });
}

void VrmlBillboard::getMatrix(SoGetMatrixAction *action)
{
    // The action's inverse matrix serves as the map into local axes, as the model matrix's inverse
    // does elsewhere.
    const SbRotation turn = turnFor(action->getInverse(), SoViewVolumeElement::get(action->getState()));
    SbMatrix matrix;
    matrix.setRotate(turn);
    action->getMatrix().multLeft(matrix);
    matrix.setRotate(turn.inverse());
    // The turn goes on the left of the matrix and its inverse on the right of the inverse, so the
    // two stay inverses of each other.
    action->getInverse().multRight(matrix);
    SoGroup::getMatrix(action);
}

void VrmlBillboard::GLRender(SoGLRenderAction *action)
{
    if (action->getCurPathCode() != SoAction::OFF_PATH)
        GLRenderBelowPath(action);
}

void VrmlBillboard::GLRenderBelowPath(SoGLRenderAction *action)
{
    // The turn follows the camera: no cache above may keep it.
    SoCacheElement::invalidate(action->getState());
    traverseTurned(action, [&] { SoGroup::doAction(action); });
}

void VrmlBillboard::GLRenderInPath(SoGLRenderAction *action)
{
    GLRenderBelowPath(action);
}
