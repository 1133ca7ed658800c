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

void VrmlBrowser::fitAll()
{
    m_view.fitAll(viewportOf(this));
    update();
}

void VrmlBrowser::load()
{
    const VrmlDocument::Status status = m_document.read(m_path);
    setStatus(status);
    if (!status.ok())
        return;
    m_view.setScene(m_document.root(), viewportOf(this));
    update();
}

void VrmlBrowser::setStatus(const VrmlDocument::Status &status)
{
    m_warnings = status.warnings;
    m_refused = status.detail;
    emit warningsChanged();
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
