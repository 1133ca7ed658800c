#pragma once

#include <Inventor/VRMLnodes/SoVRMLBillboard.h>

class SbMatrix;
class SbRotation;
class SbViewVolume;

// The Billboard node as the reader makes it. A Billboard turns its children about axisOfRotation
// until their local z axis lies in the plane of the axis and the viewer's place, as a VRML browser
// turns it; with the axis 0 0 0 the children face the viewer, their y axis the viewer's up. Coin's
// own node takes the axis for the children's y axis, which turns every Billboard whose axis is not
// y a quarter turn too far, and without an axis it turns them to face the viewer, where VRML's
// axis is y.
class VrmlBillboard : public SoVRMLBillboard
{
    SO_NODE_HEADER(VrmlBillboard);

public:
    // Registers the node and has the reader make it for every Billboard.
    static void initClass();
    VrmlBillboard();

    // The turn of the children for a viewer seen through volume, with toLocal the inverse of the
    // matrix that places the billboard.
    SbRotation turnFor(const SbMatrix &toLocal, const SbViewVolume &volume) const;

    void doAction(SoAction *action) override;
    void getMatrix(SoGetMatrixAction *action) override;
    void GLRender(SoGLRenderAction *action) override;
    void GLRenderBelowPath(SoGLRenderAction *action) override;
    void GLRenderInPath(SoGLRenderAction *action) override;
    void getBoundingBox(SoGetBoundingBoxAction *action) override;
    void pick(SoPickAction *action) override;
    void callback(SoCallbackAction *action) override;

protected:
    ~VrmlBillboard() override;

private:
    // Turns the state's model matrix for the children, then runs traverse (the group's own traversal).
    template <typename Traverse>
    void traverseTurned(SoAction *action, Traverse traverse);
};
