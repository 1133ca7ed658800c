/*
 * Draws Coin scenes into QImages without any window. Context opens an EGL display and a desktop-GL
 * compatibility context that is current without a surface. renderTurntable makes that context
 * current and builds a Framebuffer sized to the picture. It sets Background nodes aside when asked
 * and sets up a SceneView. Then, for each picture, it turns the camera, draws with the kept
 * SceneRenderer, resolves multisampling and reads the pixels back. The SceneRenderer is made on
 * first use and is released before the Context, and render is a turntable of one picture.
 */
#include "render/offscreen.h"

#include "render/sceneblocks.h"
#include "render/sceneview.h"
#include "vrml/nodesearch.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/VRMLnodes/SoVRMLBackground.h>
#include <Inventor/VRMLnodes/SoVRMLGroup.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>

#include <QOpenGLContext>

#include <algorithm>
#include <cmath>
#include <vector>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

// One EGL display with a desktop-GL compatibility context made current without a surface.
class OffscreenRenderer::Context
{
public:
    // Empty once a display and a context are open; otherwise renderTurntable returns this text for
    // every picture.
    QString error;

    Context()
    {
        // A thread has one current context across window systems: Qt's (a preview's) lets go first.
        if (QOpenGLContext *qt = QOpenGLContext::currentContext())
            qt->doneCurrent();
        // The surfaceless platform is tried first and the default display only when it fails; open
        // leaves nothing behind on failure, so the second try starts clean.
        if (!open(surfacelessDisplay()) && !open(eglGetDisplay(EGL_DEFAULT_DISPLAY)))
            error = QStringLiteral("cannot draw images here: no EGL surfaceless platform and no display");
    }
    ~Context()
    {
        if (m_display != EGL_NO_DISPLAY) {
            // The context is released from this thread before it is destroyed.
            eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            if (m_context != EGL_NO_CONTEXT)
                eglDestroyContext(m_display, m_context);
            // The display stays initialized (eglInitialize counts nothing, so the next image reuses it);
            // terminating it would unload the driver while it still owns memory.
        }
    }
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    // Qt may have made a context of its own current since construction, so it is released again;
    // eglMakeCurrent is skipped when this context is already current.
    bool makeCurrent()
    {
        if (QOpenGLContext *qt = QOpenGLContext::currentContext())
            qt->doneCurrent();
        return eglGetCurrentContext() == m_context ||
               eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context);
    }

private:
    static EGLDisplay surfacelessDisplay()
    {
        // Queried on EGL_NO_DISPLAY, the string lists client extensions; it is null where those
        // are not supported, which counts as no surfaceless platform.
        const char *extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!extensions || !strstr(extensions, "EGL_MESA_platform_surfaceless"))
            return EGL_NO_DISPLAY;
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        return getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                                  : EGL_NO_DISPLAY;
    }

    bool open(EGLDisplay display)
    {
        // Returns true only with m_display and m_context set and current; on any failure the
        // display is terminated and m_context is left as EGL_NO_CONTEXT.
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
            return false;
        // The config asks only that desktop OpenGL can draw with it.
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // Coin draws with the fixed-function pipeline: a compatibility profile.
        const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                            EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
        // The surfaceless platform offers no configs; a context needs none there (EGL_KHR_no_config_context).
        if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0)
            config = EGL_NO_CONFIG_KHR;
        // Desktop GL, not GLES, must be the bound API before eglCreateContext, or the context
        // would be of the wrong kind.
        if (eglBindAPI(EGL_OPENGL_API)) {
            m_context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
            if (m_context != EGL_NO_CONTEXT && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, m_context)) {
                m_display = display;
                return true;
            }
            if (m_context != EGL_NO_CONTEXT)
                eglDestroyContext(display, m_context);
            m_context = EGL_NO_CONTEXT;
        }
        eglTerminate(display);
        return false;
    }

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
};

namespace {

template <typename F>
F glFunction(const char *name)
{
    // Framebuffer entry points are fetched at run time through EGL; a name the driver does not
    // know yields null, which the callers check.
    return reinterpret_cast<F>(eglGetProcAddress(name));
}

// A framebuffer object with a colour and a depth buffer, bound while it lives. With more than one
// sample per pixel its buffers are multisampled, and resolve() blends them into a plain colour
// buffer of a second framebuffer, which is then bound for reading.
class Framebuffer
{
public:
    // When an entry point it needs is missing, the constructor returns with nothing generated:
    // complete() is false and the destructor does nothing, because m_framebuffers[0] stays 0.
    Framebuffer(int width, int height, int samples) : m_width(width), m_height(height)
    {
        genFramebuffers = glFunction<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
        bindFramebuffer = glFunction<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
        deleteFramebuffers = glFunction<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
        genRenderbuffers = glFunction<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
        bindRenderbuffer = glFunction<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
        deleteRenderbuffers = glFunction<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers");
        auto storage = glFunction<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
        auto storageMultisample =
            glFunction<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>("glRenderbufferStorageMultisample");
        auto attach = glFunction<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
        auto status = glFunction<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
        blit = glFunction<PFNGLBLITFRAMEBUFFERPROC>("glBlitFramebuffer");
        if (!genFramebuffers || !bindFramebuffer || !genRenderbuffers || !storage || !attach || !status)
            return;
        GLint most = 1;
        glGetIntegerv(GL_MAX_SAMPLES, &most);
        // The request is clamped to [1, GL_MAX_SAMPLES]: with a maximum of 8, a request of 4 gives
        // 4, 16 gives 8 and 0 gives 1. Without multisample storage or a blit, it is 1.
        m_samples = storageMultisample && blit ? std::clamp(samples, 1, std::max(most, 1)) : 1;
        const auto store = [&](GLenum format) {
            if (m_samples > 1)
                storageMultisample(GL_RENDERBUFFER, m_samples, format, width, height);
            else
                storage(GL_RENDERBUFFER, format, width, height);
        };
        // Both framebuffers and all three renderbuffers are generated even for one sample, so the
        // destructor deletes the same counts in every case.
        genFramebuffers(2, m_framebuffers);
        bindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[0]);
        genRenderbuffers(3, m_renderbuffers);
        bindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[0]);
        store(GL_RGBA8);
        attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[0]);
        bindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[1]);
        store(GL_DEPTH_COMPONENT24);
        attach(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_renderbuffers[1]);
        m_complete = status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // With one sample, the first framebuffer stays bound, and glReadPixels reads it directly.
        if (m_samples == 1 || !m_complete)
            return;
        // The resolve target needs colour alone, because only colour is blitted into it.
        bindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[1]);
        bindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[2]);
        storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[2]);
        m_complete = status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The multisampled framebuffer is left bound for drawing.
        bindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[0]);
    }
    ~Framebuffer()
    {
        if (!m_framebuffers[0])
            return;
        // The default framebuffer is bound before deleting, so nothing deleted is still bound.
        bindFramebuffer(GL_FRAMEBUFFER, 0);
        deleteRenderbuffers(3, m_renderbuffers);
        deleteFramebuffers(2, m_framebuffers);
    }
    Framebuffer(const Framebuffer &) = delete;
    Framebuffer &operator=(const Framebuffer &) = delete;
    bool complete() const { return m_complete; }

    // Makes the drawn picture the one glReadPixels reads.
    void resolve()
    {
        if (m_samples == 1)
            return;
        bindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffers[0]);
        bindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffers[1]);
        // Source and destination have the same size, so the blit only blends the samples of each
        // pixel and does not scale.
        blit(0, 0, m_width, m_height, 0, 0, m_width, m_height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        // Binding the resolved framebuffer makes it the one glReadPixels reads.
        bindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[1]);
    }

    // Makes the framebuffer drawn into the one the next picture is drawn into again.
    void bindForDrawing()
    {
        // After resolve, the resolved framebuffer is bound; the next picture must go into the
        // multisampled one again.
        if (m_samples > 1)
            bindFramebuffer(GL_FRAMEBUFFER, m_framebuffers[0]);
    }

private:
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blit = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_samples = 1;
    GLuint m_framebuffers[2] = {0, 0};     // where the picture is drawn, and where it is resolved to
    GLuint m_renderbuffers[3] = {0, 0, 0}; // colour and depth drawn, colour resolved
    bool m_complete = false;
};

// While it lives, every Background node that is a group's child in the scene stands aside for an
// empty group, so that the picture shows the colour it was asked for.
class BackgroundsSetAside
{
public:
    // A null scene sets nothing aside, which is what renderTurntable passes when the file's
    // background is wanted. A Background that is the scene itself has no parent and stays.
    explicit BackgroundsSetAside(SoNode *scene)
    {
        if (!scene)
            return;
        for (const FoundNode &f : nodesOfType(scene, SoVRMLBackground::getClassTypeId())) {
            if (!f.parent)
                continue;
            // The references keep the parent and the Background alive while the empty group stands
            // in, since replaceChild drops the group's hold on the node it replaces.
            m_aside.push_back({CoinRef<SoGroup>(f.parent), f.index, CoinRef<SoNode>(f.node)});
            f.parent->replaceChild(f.index, new SoVRMLGroup);
        }
    }
    ~BackgroundsSetAside()
    {
        // Replacements are undone in reverse order, like a stack, so each slot ends holding what
        // it held before.
        for (auto it = m_aside.rbegin(); it != m_aside.rend(); ++it)
            it->parent->replaceChild(it->index, it->node.get());
    }
    BackgroundsSetAside(const BackgroundsSetAside &) = delete;
    BackgroundsSetAside &operator=(const BackgroundsSetAside &) = delete;

private:
    struct Aside
    {
        CoinRef<SoGroup> parent;
        int index = 0;
        CoinRef<SoNode> node;
    };
    std::vector<Aside> m_aside;
};

} // namespace

OffscreenRenderer::OffscreenRenderer() : m_context(std::make_unique<Context>()) {}

OffscreenRenderer::~OffscreenRenderer()
{
    // The renderer goes before its context.
    m_renderer.reset();
}

// The take callback keeps the single picture; detail is empty when it was drawn.
OffscreenImage OffscreenRenderer::render(const CoinRef<SoSeparator> &scene, int width, int height,
                                         const PictureOptions &options)
{
    OffscreenImage result;
    result.detail = renderTurntable(scene, width, height, options, 1, [&result](int, const QImage &image) {
        result.image = image;
        return true;
    });
    return result;
}

QString OffscreenRenderer::renderTurntable(const CoinRef<SoSeparator> &scene, int width, int height,
                                           const PictureOptions &options, int count,
                                           const std::function<bool(int, const QImage &)> &take)
{
    if (!m_context->error.isEmpty())
        return m_context->error;
    // The context is made current again for each call, because a preview may have taken the
    // thread's current context in between.
    if (!m_context->makeCurrent())
        return QStringLiteral("cannot draw images here: the drawing context cannot be used");
    // One framebuffer per call, sized to the picture; it is destroyed on return while the context
    // is still current.
    Framebuffer framebuffer(width, height, options.samples);
    if (!framebuffer.complete())
        return QStringLiteral("cannot draw images here: no framebuffer object of %1x%2").arg(width).arg(height);
    // Made once the context is current, and kept for later pictures in this context.
    if (!m_renderer)
        m_renderer = std::make_unique<SceneRenderer>();
    const SbViewportRegion viewport{short(width), short(height)};
    // Lives until return, so the Backgrounds come back only after every picture is drawn.
    const BackgroundsSetAside setAside(options.fileBackground ? nullptr : scene.get());
    SceneView view;
    // InBlocks hangs the top-level nodes into blocks on a new root; a null scene is passed on
    // unchanged.
    view.setScene(scene && options.topLevel == TopLevel::InBlocks ? inBlocks(scene.get()) : scene, viewport);
    if (options.camera)
        view.copyCamera(*options.camera);
    else
        view.lookFrom(options.view, viewport);
    view.setAxesShown(options.axes);
    m_renderer->setBackground(options.background[0], options.background[1], options.background[2]);

    // The turn goes about the vertical line through the scene's centre.
    SbVec3f centre(0, 0, 0);
    // The bounding box is needed only when the camera turns; an empty box leaves the turn about
    // the origin.
    if (count > 1 && scene) {
        SoGetBoundingBoxAction box(viewport);
        box.apply(scene.get());
        if (!box.getBoundingBox().isEmpty())
            centre = box.getBoundingBox().getCenter();
    }
    SoPerspectiveCamera *camera = view.camera();
    // Each turned view is computed from the first camera, not from the previous one, so rounding
    // does not build up over the turn.
    const SbVec3f firstPosition = camera->position.getValue();
    const SbRotation firstOrientation = camera->orientation.getValue();
    QImage image(width, height, QImage::Format_RGBA8888);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // The angle is 2π·i/count: with count 4, the pictures are at 0, 90, 180 and 270
            // degrees. The position turns about the centre, and the orientation turns with it, so
            // the scene keeps its place in the picture.
            const SbRotation turn(SbVec3f(0, 1, 0), float(2 * M_PI * i / count));
            SbVec3f position;
            turn.multVec(firstPosition - centre, position);
            camera->position = centre + position;
            camera->orientation = firstOrientation * turn;
        }
        m_renderer->render(view, width, height);
        framebuffer.resolve();
        // All drawing must be finished before its pixels are read.
        glFinish();
        // RGBA rows of width×4 bytes always meet a four-byte alignment, so the rows pack into the
        // QImage without gaps.
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
        // GL rows run bottom to top, so the image is mirrored vertically. A converted copy is
        // handed over, so image can be read into again on the next pass. A false from take stops
        // the turn, and the call still returns empty.
        if (!take(i, image.mirrored().convertToFormat(QImage::Format_RGB32)))
            break;
        // Ready for the next picture after resolve rebound the resolved framebuffer.
        framebuffer.bindForDrawing();
    }
    return QString();
}

OffscreenImage renderOffscreen(const CoinRef<SoSeparator> &scene, int width, int height, const PictureOptions &options)
{
    // Opens and closes a display context just for this one picture.
    OffscreenRenderer renderer;
    return renderer.render(scene, width, height, options);
}
