#pragma once

#include "preview/refreshpreview.h"
#include "render/sceneview.h"
#include "render/vrmldocument.h"

#include <QOpenGLWidget>
#include <QTimer>

class QEventLoop;
class QThread;

#include <atomic>
#include <memory>
#include <optional>

// Shows a VRML file with Coin. Reading the same file again rebuilds only what changed in it.
// A file is read on a thread of its own while the window goes on (the status line tells how far the
// read has come, and the last picture stays on view); Navigate and Refresh return once it is shown.
// A Navigate or Refresh while a read runs makes that read start again on the file as it is now, and
// returns at once. cancelRead stops waiting for the read: the last picture stays.
// Examine navigation (drag to orbit, wheel to zoom, middle or
// Shift+drag to pan); a click without dragging picks the shape under the mouse. The view is fitted
// when the first scene arrives and by fitAll; later scenes keep it. A file that cannot be read
// leaves the last good scene on view and says why; what was left out of a file that could be read
// is told likewise.
//
// The file's top-level nodes belong to owners (the components that wrote them; by default each
// node is its own owner, numbered from 0): a pick names the owner, and the selected owners are
// outlined, following every read.
class VrmlBrowser : public QOpenGLWidget, public BrowserControl
{
    Q_OBJECT
public:
    explicit VrmlBrowser(QWidget *parent = nullptr);
    ~VrmlBrowser() override;

    bool Navigate(const QString &path) override;
    bool Refresh() override;
    std::optional<QString> LocationURL() override;

    // Whether a read is going on (the picture on view is then the one before it).
    bool reading() const { return m_reading; }
    void cancelRead();
    // The thread of a read runs (a read cancelled goes on to its end, and what it read is dropped):
    // Coin's graphs are then its own, and the widget shows the last frame it drew.
    bool readerRunning() const { return m_reader != nullptr; }

    void fitAll();
    // Shows nothing until the next read that succeeds: the scene on view is not the one to show.
    void forgetScene();
    // One line: the first problem of the last read and how many more there are; empty when none.
    const QString &statusText() const { return m_status; }
    // Says text in the status line in place of warning, now and whenever a read of the file shown
    // starts with that warning again (the preview names the component and property at fault).
    void nameFirstProblem(const VrmlWarning &warning, const QString &text);
    // Why the last read refused the file (the scene shown is then an earlier one); empty when not.
    const QString &refusal() const { return m_refused; }
    // Every problem of the last read, in order; when the file was refused, the last one is why.
    const VrmlWarnings &warnings() const { return m_warnings; }
    SceneView &view() { return m_view; }
    VrmlDocument &document() { return m_document; }

    // The owner of each top-level node of the file shown (-1: none); empty, each node its own.
    void setNodeOwners(std::vector<int> owners);
    // The owners to outline, in any order.
    void setOutlined(QList<int> owners);
    // The ground grid and the axes.
    void setAxesShown(bool shown);
    bool axesShown() const { return m_axesPending.value_or(m_view.axesShown()); }
    // The owner of the shape drawn at a point of the widget, -1 for none. surface: where the point
    // meets the shape, in the scene's coordinates.
    int ownerAt(const QPoint &point, SbVec3f *surface = nullptr);
    // The top-level nodes of these owners, each with its owner, in file order.
    std::vector<std::pair<int, SoNode *>> nodesOf(QList<int> owners) const;
    // The outlines are drawn again round the nodes as they are now (after their fields were set).
    void outlinesMoved();
    // The widget's viewport, in device pixels.
    SbViewportRegion viewport() const;
    // The box around the nodes of these owners (empty when none of them draws anything).
    SbBox3f boundsOf(QList<int> owners);
    // A drag turns the view as a turntable: round the vertical axis and up or down, the horizon
    // kept level (otherwise the view turns freely).
    void setTurntable(bool on) { m_turntable = on; }

signals:
    void statusChanged(const QString &text);
    void readingChanged(bool reading);
    void warningsChanged(); // the warnings differ from those of the read before
    // A click on a shape: its owner, and whether Ctrl was held (to add it to a selection).
    void picked(int owner, bool extend);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void load();
    std::optional<VrmlDocument::Prepared> readInBackground();
    void showRead(VrmlDocument::Prepared ready);
    void readerFinished(QThread *reader);
    void wake(); // ends the wait for the read
    bool coinBusy() const { return readerRunning(); }
    int ownerOf(int node) const;
    void updateOutlines();
    void setStatus(const VrmlDocument::Status &status);
    void showStatus();

    SceneView m_view;
    VrmlDocument m_document;
    std::unique_ptr<SceneRenderer> m_renderer;
    QString m_path;
    QString m_status;
    QString m_refused; // why the last read refused the file
    VrmlWarnings m_warnings;
    std::optional<std::pair<VrmlWarning, QString>> m_named; // of the file shown
    QPointF m_lastMouse;
    QPointF m_pressed;       // where the button went down
    bool m_dragging = false; // the mouse has moved far enough from there to turn the view
    bool m_turntable = false;
    std::vector<int> m_owners;
    QList<int> m_outlined; // ascending
    bool m_outlinesStale = false;
    // Once the view has stood still for a moment, the frames Coin needs to cache the scene are drawn
    // (they look the same), so that the next edit or frame finds the caches made.
    QTimer m_idleFrame;

    bool m_reading = false;
    bool m_readAgain = false; // the file has been asked for again since the read began
    bool m_cancelled = false;
    QThread *m_reader = nullptr;     // the thread of the read, until it ends (cancelled or not)
    QEventLoop *m_waiting = nullptr; // runs while load waits for it
    bool m_wakened = false;          // the wait was ended from here
    std::shared_ptr<std::atomic<int>> m_progress = std::make_shared<std::atomic<int>>(0);
    QTimer m_progressShown;
    // What was asked of the view while a read ran, done once it ends.
    bool m_fitPending = false;
    bool m_forgetPending = false;
    std::optional<bool> m_axesPending;
    bool m_drawn = false; // a frame has been drawn at the widget's present size
};
