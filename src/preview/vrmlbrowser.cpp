#include "preview/vrmlbrowser.h"

#include "scene/paths.h"

#include <Inventor/SbViewportRegion.h>

#include <QMouseEvent>
#include <QWheelEvent>

namespace {

SbViewportRegion viewportOf(const QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    return SbViewportRegion(short(std::max(1.0, widget->width() * ratio)),
                            short(std::max(1.0, widget->height() * ratio)));
}

} // namespace

VrmlBrowser::VrmlBrowser(QWidget *parent) : QOpenGLWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

VrmlBrowser::~VrmlBrowser()
{
    // The renderer's GL objects belong to this widget's context.
    makeCurrent();
    m_renderer.reset();
    doneCurrent();
}

bool VrmlBrowser::Navigate(const QString &path)
{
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

void VrmlBrowser::fitAll()
{
    m_view.fitAll(viewportOf(this));
    update();
}

void VrmlBrowser::load()
{
    const VrmlDocument::Status status = m_document.read(m_path);
    if (!status.ok()) {
        setStatus(status.detail);
        return;
    }
    m_view.setScene(m_document.root(), viewportOf(this));
    // One line: the first thing left out, and how many more there are.
    QString text = status.warnings.isEmpty() ? QString() : status.warnings.constFirst();
    if (status.warnings.size() > 1)
        text += QStringLiteral(" (+%1 more)").arg(status.warnings.size() - 1);
    setStatus(text);
    update();
}

void VrmlBrowser::setStatus(const QString &text)
{
    m_status = text;
    emit statusChanged(text);
}

void VrmlBrowser::initializeGL()
{
    m_renderer = std::make_unique<SceneRenderer>();
}

void VrmlBrowser::paintGL()
{
    const qreal ratio = devicePixelRatioF();
    m_renderer->render(m_view, int(width() * ratio), int(height() * ratio));
}

void VrmlBrowser::mousePressEvent(QMouseEvent *event)
{
    m_lastMouse = event->position();
}

void VrmlBrowser::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF delta = (event->position() - m_lastMouse) * devicePixelRatioF();
    m_lastMouse = event->position();
    const bool panning = (event->buttons() & Qt::MiddleButton) ||
                         ((event->buttons() & Qt::LeftButton) && (event->modifiers() & Qt::ShiftModifier));
    if (panning)
        m_view.pan(float(delta.x()), float(delta.y()), viewportOf(this));
    else if (event->buttons() & Qt::LeftButton)
        m_view.orbit(float(delta.x()), float(delta.y()), viewportOf(this));
    else
        return;
    update();
}

void VrmlBrowser::wheelEvent(QWheelEvent *event)
{
    m_view.zoom(float(event->angleDelta().y()) / 120.0f);
    update();
}
