#include "preview/vrmlbrowser.h"

#include "scene/paths.h"
#include "vrml/vrmlsetup.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoPath.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QSurfaceFormat>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <utility>

namespace {

VrmlDocument::Status tooLarge(const QString &path)
{
    const VrmlWarning warning{path, 0, 0, QStringLiteral("too large to show, not enough memory")};
    return {warning.toString(), {warning}};
}

SbViewportRegion viewportOf(const QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    return SbViewportRegion(short(std::max(1.0, widget->width() * ratio)),
                            short(std::max(1.0, widget->height() * ratio)));
}

// Turns the camera round the vertical axis through its focal point, and up or down about its own
// horizontal axis, so that the horizon stays level.
void turntable(SoPerspectiveCamera &camera, float dx, float dy, const SbViewportRegion &viewport)
{
    const SbVec2s size = viewport.getViewportSizePixels();
    const float scale = float(2 * M_PI) / float(std::max<short>(1, std::min(size[0], size[1])));
    const SbRotation orientation = camera.orientation.getValue();
    SbVec3f direction, right;
    orientation.multVec(SbVec3f(0, 0, -1), direction);
    orientation.multVec(SbVec3f(1, 0, 0), right);
    const float distance = camera.focalDistance.getValue();
    const SbVec3f center = camera.position.getValue() + direction * distance;
    // Up or down no further than straight above or below.
    const float pitch = std::asin(std::clamp(direction[1], -1.0f, 1.0f));
    const float limit = float(M_PI / 2) - 0.01f;
    // Dragging down looks from higher up, as the free turn does.
    const float nextPitch = std::clamp(pitch - dy * scale, -limit, limit);
    const SbRotation turn = SbRotation(right, nextPitch - pitch) * SbRotation(SbVec3f(0, 1, 0), -dx * scale);
    const SbRotation next = orientation * turn;
    SbVec3f back;
    next.multVec(SbVec3f(0, 0, 1), back);
    camera.orientation = next;
    camera.position = center + back * distance;
}

} // namespace

VrmlBrowser::VrmlBrowser(QWidget *parent) : QOpenGLWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Smooth edges: four samples per pixel where the GL offers them, as pictures have.
    QSurfaceFormat smooth = format();
    smooth.setSamples(4);
    setFormat(smooth);
    // While a read runs the last frame stays in the widget's buffer and is shown again.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    m_progressShown.setInterval(200);
    connect(&m_progressShown, &QTimer::timeout, this, &VrmlBrowser::showStatus);
    m_idleFrame.setSingleShot(true);
    m_idleFrame.setInterval(500); // longer than a pause in turning the view
    connect(&m_idleFrame, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

VrmlBrowser::~VrmlBrowser()
{
    // A read still running uses the document; a load waiting for it returns.
    wake();
    if (m_reader) {
        m_reader->wait();
        delete m_reader;
    }
    // The renderer's GL objects belong to this widget's context.
    makeCurrent();
    m_renderer.reset();
    doneCurrent();
}

bool VrmlBrowser::Navigate(const QString &path)
{
    if (path != m_path)
        m_named.reset();
    m_path = path;
    load();
    return true;
}

bool VrmlBrowser::Refresh()
{
    if (!m_path.isEmpty())
        load();
    return true;
}

std::optional<QString> VrmlBrowser::LocationURL()
{
    return m_path.isEmpty() ? QString() : ToFileUrl(m_path);
}

void VrmlBrowser::forgetScene()
{
    if (coinBusy()) {
        m_forgetPending = true;
        return;
    }
    m_view.setScene({}, viewportOf(this));
    m_outlinesStale = true;
    update();
}

void VrmlBrowser::fitAll()
{
    if (coinBusy()) {
        m_fitPending = true;
        return;
    }
    m_view.fitAll(viewportOf(this));
    update();
}

void VrmlBrowser::load()
{
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    const QPointer<VrmlBrowser> alive(this);
    m_reading = true;
    m_cancelled = false;
    emit readingChanged(true);
    showStatus();
    m_progressShown.start();
    std::optional<VrmlDocument::Prepared> ready;
    do {
        m_readAgain = false;
        ready = readInBackground();
        if (!alive)
            return;
    } while (m_readAgain && !m_cancelled);
    m_reading = false;
    m_progressShown.stop();
    if (ready)
        showRead(std::move(*ready));
    else
        showStatus(); // cancelled: the last picture and what was said of it stay
    emit readingChanged(false);
}

void VrmlBrowser::showRead(VrmlDocument::Prepared ready)
{
    VrmlDocument::Status status;
    try {
        status = m_document.commit(std::move(ready));
    } catch (const std::bad_alloc &) {
        status = tooLarge(m_path);
    } catch (const std::length_error &) {
        status = tooLarge(m_path);
    }
    setStatus(status);
    if (!status.ok())
        return;
    m_view.setScene(m_document.root(), viewportOf(this));
    m_outlinesStale = true;
    update();
}

std::optional<VrmlDocument::Prepared> VrmlBrowser::readInBackground()
{
    const QPointer<VrmlBrowser> alive(this);
    QEventLoop waiting;
    m_waiting = &waiting;
    const auto waitForReader = [&] {
        while (alive && m_reader && !m_cancelled) {
            m_wakened = false;
            waiting.exec();
            // Every event loop was told to end (the program is ending) and will not run again:
            // the read is waited for here.
            if (alive && !m_wakened && m_reader) {
                m_reader->wait();
                readerFinished(m_reader);
            }
        }
    };
    // A cancelled read may still be running: one read at a time.
    waitForReader();
    if (!alive)
        return std::nullopt;
    if (m_cancelled) {
        m_waiting = nullptr;
        return std::nullopt;
    }
    auto result = std::make_shared<VrmlDocument::Prepared>();
    m_progress->store(0);
    m_reader = QThread::create([document = &m_document, path = m_path, result, progress = m_progress] {
        const std::lock_guard lock(coinLock());
        try {
            *result = document->prepare(path, progress.get());
        } catch (const std::bad_alloc &) {
            // Past every count the reader makes before it builds, Coin ran out of memory: the file is
            // too large, and the last good picture stays.
            *result = {};
            result->status = tooLarge(path);
        } catch (const std::length_error &) {
            *result = {};
            result->status = tooLarge(path);
        }
    });
    connect(m_reader, &QThread::finished, this, [this, reader = m_reader] { readerFinished(reader); });
    m_reader->start();
    waitForReader();
    if (!alive)
        return std::nullopt;
    m_waiting = nullptr;
    if (m_reader)
        return std::nullopt; // cancelled: what it reads is dropped
    return std::move(*result);
}

void VrmlBrowser::readerFinished(QThread *reader)
{
    if (reader != m_reader)
        return; // told already
    delete m_reader;
    m_reader = nullptr;
    wake();
    // What was asked of the view meanwhile.
    if (std::exchange(m_forgetPending, false))
        forgetScene();
    if (m_axesPending)
        m_view.setAxesShown(*std::exchange(m_axesPending, std::nullopt));
    if (std::exchange(m_fitPending, false))
        fitAll();
    update();
}

void VrmlBrowser::wake()
{
    m_wakened = true;
    if (m_waiting)
        m_waiting->quit();
}

void VrmlBrowser::cancelRead()
{
    if (!m_reading)
        return;
    m_cancelled = true;
    wake();
}

void VrmlBrowser::setNodeOwners(std::vector<int> owners)
{
    m_owners = std::move(owners);
    m_outlinesStale = true;
    update();
}

void VrmlBrowser::setOutlined(QList<int> owners)
{
    std::sort(owners.begin(), owners.end());
    if (owners == m_outlined)
        return;
    m_outlined = std::move(owners);
    m_outlinesStale = true;
    update();
}

void VrmlBrowser::setAxesShown(bool shown)
{
    if (coinBusy()) {
        m_axesPending = shown;
        return;
    }
    m_view.setAxesShown(shown);
    update();
}

int VrmlBrowser::ownerOf(int node) const
{
    if (m_owners.empty())
        return node;
    return node >= 0 && size_t(node) < m_owners.size() ? m_owners[size_t(node)] : -1;
}

void VrmlBrowser::updateOutlines()
{
    m_outlinesStale = false;
    std::vector<SbXfBox3f> boxes;
    if (!m_outlined.isEmpty()) {
        SoGetBoundingBoxAction action(viewportOf(this));
        for (int i = 0, count = m_document.topLevelCount(); i < count; ++i) {
            if (!std::binary_search(m_outlined.cbegin(), m_outlined.cend(), ownerOf(i)))
                continue;
            action.apply(m_document.topLevel(i));
            const SbXfBox3f box = action.getXfBoundingBox();
            if (!box.isEmpty())
                boxes.push_back(box);
        }
    }
    m_view.setOutlines(boxes);
}

int VrmlBrowser::ownerAt(const QPoint &point, SbVec3f *surface)
{
    if (coinBusy())
        return -1;
    const qreal ratio = devicePixelRatioF();
    const CoinRef<SoPath> path = m_view.pick(int(point.x() * ratio), int(point.y() * ratio), viewportOf(this), surface);
    return path ? ownerOf(m_document.topLevelOf(path.get())) : -1;
}

std::vector<std::pair<int, SoNode *>> VrmlBrowser::nodesOf(QList<int> owners) const
{
    std::sort(owners.begin(), owners.end());
    std::vector<std::pair<int, SoNode *>> nodes;
    if (coinBusy())
        return nodes;
    for (int i = 0, count = m_document.topLevelCount(); i < count; ++i) {
        const int owner = ownerOf(i);
        if (std::binary_search(owners.cbegin(), owners.cend(), owner))
            nodes.emplace_back(owner, m_document.topLevel(i));
    }
    return nodes;
}

void VrmlBrowser::outlinesMoved()
{
    m_outlinesStale = true;
    update();
}

SbViewportRegion VrmlBrowser::viewport() const
{
    return viewportOf(this);
}

SbBox3f VrmlBrowser::boundsOf(QList<int> owners)
{
    std::sort(owners.begin(), owners.end());
    SbBox3f bounds;
    SoGetBoundingBoxAction action(viewportOf(this));
    for (int i = 0, count = m_document.topLevelCount(); i < count; ++i) {
        if (!std::binary_search(owners.cbegin(), owners.cend(), ownerOf(i)))
            continue;
        action.apply(m_document.topLevel(i));
        const SbBox3f box = action.getBoundingBox();
        if (!box.isEmpty())
            bounds.extendBy(box);
    }
    return bounds;
}

void VrmlBrowser::setStatus(const VrmlDocument::Status &status)
{
    m_refused = status.detail;
    // A live preview reads its file again on every step, mostly with the same warnings: the list of
    // them is filled again only when they change.
    if (status.warnings != m_warnings) {
        m_warnings = status.warnings;
        emit warningsChanged();
    }
    showStatus();
}

void VrmlBrowser::nameFirstProblem(const VrmlWarning &warning, const QString &text)
{
    m_named.emplace(warning, text);
    if (!m_warnings.isEmpty() && m_warnings.constFirst() == warning)
        showStatus();
}

void VrmlBrowser::showStatus()
{
    // One line: why the file was refused or the first thing left out, and how many more there are.
    if (m_reading) {
        const QString text = QStringLiteral("Reading %1… %2%")
                                 .arg(QFileInfo(m_path).fileName())
                                 .arg(m_progress->load(std::memory_order_relaxed));
        if (text != m_status) {
            m_status = text;
            emit statusChanged(text);
        }
        return;
    }
    QString text = m_refused;
    if (text.isEmpty() && !m_warnings.isEmpty()) {
        const VrmlWarning &first = m_warnings.constFirst();
        text = m_named && m_named->first == first ? m_named->second : first.toString();
    }
    if (m_warnings.size() > 1)
        text += QStringLiteral(" (+%1 more)").arg(m_warnings.size() - 1);
    m_status = text;
    emit statusChanged(text);
}

void VrmlBrowser::initializeGL()
{
    m_renderer = std::make_unique<SceneRenderer>();
}

void VrmlBrowser::resizeGL(int, int)
{
    m_drawn = false;
}

void VrmlBrowser::paintGL()
{
    if (coinBusy()) {
        // The last frame stays; a window new or of another size shows the background until the read ends.
        if (!m_drawn) {
            QOpenGLFunctions *gl = context()->functions();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        return;
    }
    m_drawn = true;
    if (m_outlinesStale)
        updateOutlines();
    const qreal ratio = devicePixelRatioF();
    try {
        m_renderer->render(m_view, int(width() * ratio), int(height() * ratio));
    } catch (const std::bad_alloc &) {
        setStatus(tooLarge(m_path));
    } catch (const std::length_error &) {
        setStatus(tooLarge(m_path));
    }
    if (m_view.framesToCache() > 0)
        m_idleFrame.start();
    else
        m_idleFrame.stop();
}

void VrmlBrowser::mousePressEvent(QMouseEvent *event)
{
    if (coinBusy())
        return;
    m_lastMouse = event->position();
    m_pressed = event->position();
    m_dragging = false;
}

void VrmlBrowser::mouseMoveEvent(QMouseEvent *event)
{
    if (coinBusy())
        return;
    // A click that trembles a little is still a click: the view turns once the mouse has gone
    // further, by the whole way from where it was pressed.
    if (!m_dragging && (event->position() - m_pressed).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    const QPointF delta = (event->position() - m_lastMouse) * devicePixelRatioF();
    m_lastMouse = event->position();
    const bool panning = (event->buttons() & Qt::MiddleButton) ||
                         ((event->buttons() & Qt::LeftButton) && (event->modifiers() & Qt::ShiftModifier));
    if (panning)
        m_view.pan(float(delta.x()), float(delta.y()), viewportOf(this));
    else if ((event->buttons() & Qt::LeftButton) && m_turntable)
        turntable(*m_view.camera(), float(delta.x()), float(delta.y()), viewportOf(this));
    else if (event->buttons() & Qt::LeftButton)
        m_view.orbit(float(delta.x()), float(delta.y()), viewportOf(this));
    else
        return;
    update();
}

void VrmlBrowser::mouseReleaseEvent(QMouseEvent *event)
{
    if (coinBusy())
        return;
    // Shift with the left button pans.
    if (event->button() != Qt::LeftButton || m_dragging || (event->modifiers() & Qt::ShiftModifier))
        return;
    if (const int owner = ownerAt(event->position().toPoint()); owner >= 0)
        emit picked(owner, event->modifiers() & Qt::ControlModifier);
}

void VrmlBrowser::wheelEvent(QWheelEvent *event)
{
    if (coinBusy())
        return;
    m_view.zoom(float(event->angleDelta().y()) / 120.0f);
    update();
}
