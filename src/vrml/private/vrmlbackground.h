#pragma once

#include "vrml/coinref.h"

#include <Inventor/VRMLnodes/SoVRMLBackground.h>

class SoSeparator;

// The Background node as the reader makes it: Coin draws the sky and ground colours, and this node
// the six images on a cube around the viewer, turned with the camera but never moved by it, each
// upright as seen from inside. Coin's own cube stands off the viewer's place (its sides come out
// stretched) and opens its images itself; here the images are read as the reader reads textures:
// the reader leaves in each image field the path of a local image file that it checked, and the
// node takes them away from Coin as soon as it has been read or copied.
class VrmlImagedBackground : public SoVRMLBackground
{
    SO_NODE_HEADER(VrmlImagedBackground);

public:
    // Registers the node and has the reader make it for every Background.
    static void initClass();
    VrmlImagedBackground();

    void GLRender(SoGLRenderAction *action) override;

protected:
    ~VrmlImagedBackground() override;
    SbBool readInstance(SoInput *in, unsigned short flags) override;
    void copyContents(const SoFieldContainer *from, SbBool copyConnections) override;

private:
    void takeImages();

    CoinRef<SoSeparator> m_cube; // the camera, then a face for each image; none without images
};
