#pragma once

#include "preview/refreshpreview.h"
#include "render/sceneview.h"
#include "render/vrmldocument.h"

#include <QOpenGLWidget>

#include <memory>
#include <optional>

// Shows a VRML file with Coin. Reading the same file again rebuilds only what changed in it.
// Examine navigation (drag to orbit, wheel to zoom, middle or
// Shift+drag to pan). The view is fitted when the first scene arrives and by fitAll; later scenes
// keep it. A file that cannot be read leaves the last good scene on view and says why.
class VrmlBrowser : public QOpenGLWidget, public BrowserControl
{
    Q_OBJECT
public:
    explicit VrmlBrowser(QWidget *parent = nullptr);
    ~VrmlBrowser() override;

    bool Navigate(const QString &path) override;
    bool Refresh() override;
    std::optional<QString> LocationURL() override;

    void fitAll();
    const QString &statusText() const { return m_status; }
    SceneView &view() { return m_view; }
    VrmlDocument &document() { return m_document; }

signals:
    void statusChanged(const QString &text);

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void load();
    void setStatus(const QString &text);

    SceneView m_view;
    VrmlDocument m_document;
    std::unique_ptr<SceneRenderer> m_renderer;
    QString m_path;
    QString m_status;
    QPointF m_lastMouse;
};
