/*
 * Replaces Coin's VRML Background with one that draws the six face images itself. When the node is
 * read or copied, takeImages takes the first address of each face field and empties that field. It
 * reads the file and decodes it with textureImageOf, then builds a cube of textured squares around
 * a camera at the origin. GLRender draws Coin's sky and ground first, then turns that camera to
 * the scene's view and draws the cube at the far end of the depth range. A face whose image cannot
 * be had is left out, and with no face at all there is no cube.
 */
#include "vrmlbackground.h"

#include "io/regularfile.h"
#include "vrml/vrmlinput.h"
#include "vrmlimages.h"

#include <Inventor/SbRotation.h>
#include <Inventor/SbViewVolume.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoDepthBufferElement.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoViewVolumeElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/nodes/SoBaseColor.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoLightModel.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoTexture2.h>
#include <Inventor/nodes/SoTextureCoordinate2.h>

#include <array>
#include <cmath>

SO_NODE_SOURCE(VrmlImagedBackground)

namespace {

// Each face as the viewer inside the cube sees it: the way it looks and which way is up (the image's
// top), so that the image stands upright and unmirrored.
struct Face
{
    SoMFString VrmlImagedBackground::*field;
    SbVec3f toward;
    SbVec3f up;
};

// Each face's right is toward × up: for the front, (0,0,-1) × (0,1,0) = (1,0,0), which is the
// viewer's right as they look at it.
const std::array kFaces{
    Face{&SoVRMLBackground::frontUrl, {0, 0, -1}, {0, 1, 0}},
    Face{&SoVRMLBackground::backUrl, {0, 0, 1}, {0, 1, 0}},
    Face{&SoVRMLBackground::leftUrl, {-1, 0, 0}, {0, 1, 0}},
    Face{&SoVRMLBackground::rightUrl, {1, 0, 0}, {0, 1, 0}},
    Face{&SoVRMLBackground::topUrl, {0, 1, 0}, {0, 0, 1}},
    Face{&SoVRMLBackground::bottomUrl, {0, -1, 0}, {0, 0, -1}},
};

// The square lies one unit from the centre along toward and spans two units each way. Corners 0 to
// 3 run bottom-left, bottom-right, top-right, top-left as seen from inside, so the image's
// bottom-left row start lands on corner 0.
SoSeparator *faceOf(const Face &face, const QImage &image)
{
    auto *separator = new SoSeparator;
    auto *texture = new SoTexture2;
    // Four components a pixel, matching the RGBA rows that textureImageOf gives.
    texture->image.setValue(SbVec2s(short(image.width()), short(image.height())), 4, image.constBits());
    // Clamped, so the border of a face does not take in pixels from the opposite edge of its
    // image.
    texture->wrapS = SoTexture2::CLAMP;
    texture->wrapT = SoTexture2::CLAMP;
    separator->addChild(texture);
    const SbVec3f right = face.toward.cross(face.up);
    auto *corners = new SoCoordinate3;
    corners->point.set1Value(0, face.toward - right - face.up);
    corners->point.set1Value(1, face.toward + right - face.up);
    corners->point.set1Value(2, face.toward + right + face.up);
    corners->point.set1Value(3, face.toward - right + face.up);
    separator->addChild(corners);
    auto *square = new SoIndexedFaceSet;
    const int32_t indices[] = {0, 1, 2, 3, -1};
    // The -1 ends the face. Texture coordinate indices equal the corner indices, so corner i takes
    // point i of the cube's shared SoTextureCoordinate2, which comes before the faces.
    square->coordIndex.setValues(0, 5, indices);
    square->textureCoordIndex.setValues(0, 5, indices);
    separator->addChild(square);
    return separator;
}

} // namespace

void VrmlImagedBackground::initClass()
{
    SO_NODE_INIT_CLASS(VrmlImagedBackground, SoVRMLBackground, "VRMLBackground");
    // From here on, reading a VRMLBackground makes this class, so every Background of a read scene
    // goes through takeImages.
    SoType::overrideType(SoVRMLBackground::getClassTypeId(), &VrmlImagedBackground::createInstance);
}

VrmlImagedBackground::VrmlImagedBackground()
{
    SO_NODE_CONSTRUCTOR(VrmlImagedBackground);
}

VrmlImagedBackground::~VrmlImagedBackground() = default;

SbBool VrmlImagedBackground::readInstance(SoInput *in, unsigned short flags)
{
    // The fields are read first so that takeImages finds the addresses. The read's result is
    // returned whatever becomes of the images.
    const SbBool ok = SoVRMLBackground::readInstance(in, flags);
    takeImages();
    return ok;
}

void VrmlImagedBackground::copyContents(const SoFieldContainer *from, SbBool copyConnections)
{
    SoVRMLBackground::copyContents(from, copyConnections);
    // A copy (a prototype's instance) draws the same cube.
    m_cube = static_cast<const VrmlImagedBackground *>(from)->m_cube;
    // The source emptied its face fields when it took its images, so the copied fields are
    // normally empty and takeImages returns at once, keeping the shared cube.
    takeImages();
}

void VrmlImagedBackground::takeImages()
{
    std::vector<SoSeparator *> faces;
    for (const Face &face : kFaces) {
        SoMFString &field = this->*face.field;
        if (field.getNum() == 0)
            continue;
        // Only the first address counts, taken as a path on the disk.
        const QString path = QString::fromUtf8(field[0].getString());
        // Coin builds its own cube from these fields when they change: it finds them empty.
        field.setNum(0);
        // A read that fails or passes the default image size limit gives a null image, and the
        // face is left out.
        const FileBytes file = readRegularFile(path, VrmlLimits().maxImageBytes);
        QString why;
        const QImage image = file.ok() ? textureImageOf(file.bytes, &why) : QImage();
        if (!image.isNull())
            faces.push_back(faceOf(face, image));
    }
    if (faces.empty())
        return;
    // Replaces any cube shared from a copy.
    m_cube = CoinRef<SoSeparator>(new SoSeparator);
    auto *camera = new SoPerspectiveCamera;
    camera->position = SbVec3f(0, 0, 0);
    camera->nearDistance = 0.1f;
    // The faces lie between 1 and √3 (the corners) from the centre, inside 0.1 to 10.
    camera->farDistance = 10;
    // Turned to the scene's camera at every frame: that is no change to redraw for.
    camera->enableNotify(FALSE);
    m_cube->addChild(camera);
    auto *lightModel = new SoLightModel;
    // Scene lights do not shade the images, and the white base colour keeps their own colours.
    lightModel->model = SoLightModel::BASE_COLOR;
    m_cube->addChild(lightModel);
    auto *white = new SoBaseColor; // the images' own colours
    white->rgb = SbColor(1, 1, 1);
    m_cube->addChild(white);
    auto *corners = new SoTextureCoordinate2;
    const SbVec2f square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    corners->point.setValues(0, 4, square);
    m_cube->addChild(corners);
    for (SoSeparator *face : faces)
        m_cube->addChild(face);
}

void VrmlImagedBackground::GLRender(SoGLRenderAction *action)
{
    SoVRMLBackground::GLRender(action); // the sky and the ground
    if (!m_cube)
        return;
    SoState *state = action->getState();
    state->push();
    // Child 0 is the camera, added first in takeImages.
    auto *camera = static_cast<SoPerspectiveCamera *>(m_cube->getChild(0));
    // Only the view's rotation is taken and the camera stays at the centre, so the cube never
    // comes nearer as the viewer moves.
    camera->orientation = SbRotation(SoViewingMatrixElement::get(state)).inverse();
    const SbViewVolume &volume = SoViewVolumeElement::get(state);
    if (volume.getProjectionType() == SbViewVolume::PERSPECTIVE && volume.getNearDist() > 0)
        camera->heightAngle = 2 * std::atan(volume.getHeight() / 2 / volume.getNearDist());
    // The transforms above the Background do not move the cube.
    SoModelMatrixElement::makeIdentity(state, this);
    // Drawn at the far end of the depth range, behind everything the scene draws.
    SbBool test = FALSE, write = FALSE;
    SoDepthBufferElement::DepthWriteFunction function;
    SbVec2f range;
    SoDepthBufferElement::get(state, test, write, function, range);
    // A range of (1, 1) puts every depth at the far end, while the test and write settings stay as
    // they were.
    SoDepthBufferElement::set(state, test, write, function, SbVec2f(1, 1));
    m_cube->GLRender(action);
    // The pop gives the rest of the scene back its model matrix and depth range.
    state->pop();
}
