#pragma once

#include "editor/placement.h"
#include "preview/viewhandles.h"
#include "scene/geometryrecord.h"

#include <QObject>
#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class QSettings;
class QMouseEvent;
class SceneDoc;
class VrmlBrowser;

// The 3D view's tools. Select only picks. Move, Turn and Size show handles at the selection's
// centre (the mean of the selected components' positions); dragging one changes every selected
// component live in the view (the shown nodes' transforms, nothing written meanwhile) and, when the
// button comes up, in the document as one step. With Move, dragging a selected shape moves the
// selection in the plane facing the camera. While dragging: Esc or the right button puts everything
// back, a number typed sets the amount along the dragged handle (Enter ends the drag with it),
// Shift makes the mouse ten times finer, Ctrl leaves snapping off. Measure takes two clicks on
// shapes and tells the distance between the points picked on their surfaces.
class ViewTools : public QObject
{
    Q_OBJECT
public:
    enum class Tool { Select, Move, Turn, Size, Measure };

    struct Settings
    {
        std::function<bool()> snap;       // moves snap to the grid, turns to 15°, sizes to 0.1
        std::function<double()> gridStep; // the grid a move snaps to
        std::function<bool()> localAxes;  // move and turn along the current component's own axes
    };

    // Watches view's mouse and keys from now on.
    ViewTools(SceneDoc &doc, VrmlBrowser &view, Settings settings, QObject *parent = nullptr);
    ~ViewTools() override;

    // The key that chooses a tool in the view: Q, W, E, R, M.
    static Qt::Key keyOf(Tool tool);
    // Every tool, in the order of their keys.
    static constexpr Tool kTools[] = {Tool::Select, Tool::Move, Tool::Turn, Tool::Size, Tool::Measure};

    // The keys that nudge the selection in the view, in this order: left, right, down, up (the
    // arrows), away, toward (Page Down, Page Up); viewAxis: the view's right (0), up (1) or toward
    // the viewer (2).
    struct NudgeKey
    {
        Qt::Key key;
        int viewAxis;
        int sign;
    };
    static constexpr NudgeKey kNudges[] = {{Qt::Key_Left, 0, -1}, {Qt::Key_Right, 0, 1},     {Qt::Key_Down, 1, -1},
                                           {Qt::Key_Up, 1, 1},    {Qt::Key_PageDown, 2, -1}, {Qt::Key_PageUp, 2, 1}};

    // Gives the view its keys (the tools' and the nudges'), acting in the view only; for a window
    // whose menus do not show them.
    void addViewKeys();

    void setTool(Tool tool);
    Tool tool() const { return m_tool; }
    bool dragging() const { return bool(m_drag); }
    // Puts the handles at the selection's centre, turned as its axes are (after the selection, the
    // records or the axes' choice changed).
    void followSelection();
    // The selection's centre, where the handles stand and what turns and sizes go round.
    placement::Vec3 centre() const;
    const ViewHandles &handles() const { return *m_handles; }
    // The pixel of the view where a handle is taken hold of; nothing when it is not shown.
    std::optional<QPointF> gripPixel(Grip grip) const;
    // Moves the selection one grid step along the world axis nearest to the view's right (0), up (1)
    // or toward the viewer (2), the other way when sign is negative. With snapping on, the current
    // component's position lands on the next grid line that way and the others move with it. Nudges
    // one after another of the same selection are one step.
    void nudge(int viewAxis, int sign);
    // The text the status bar shows: the change while dragging, the last measure.
    const QString &statusText() const { return m_status; }

    // The number format of the status texts: up to four decimals.
    static QString amountText(double value);

signals:
    void statusChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Drag;

    bool mousePress(QMouseEvent *event);
    bool mouseMove(QMouseEvent *event);
    bool mouseRelease(QMouseEvent *event);
    bool keyPress(QKeyEvent *event);
    void startDrag(Grip grip, const QPointF &at);
    void updateDrag();
    void showLive();
    void cancelDrag();
    void finishDrag();
    void measureAt(const QPointF &at);
    void clearMeasure();
    void setStatus(const QString &text);
    ViewProjection projection() const;
    int currentRow(const QList<int> &rows) const;
    SbRotation handleAxes(HandleTool tool) const;

    SceneDoc &m_doc;
    VrmlBrowser &m_view;
    Settings m_settings;
    Tool m_tool = Tool::Select;
    std::unique_ptr<ViewHandles> m_handles;
    std::unique_ptr<Drag> m_drag;
    QString m_status;
    QPointF m_pressedAt; // the left button went down there, the view's own
    bool m_pressed = false;
    // A drag ended by a key or the right button while the left one is still down: the rest of that
    // press is the drag's, not the view's (no turn of the view, no pick).
    bool m_swallowPress = false;
    bool m_swallowMenu = false;           // the right button that put a drag back asks for no menu
    std::optional<SbVec3f> m_measureFrom; // the first point of a measure under way
};

// The settings the workspace's tool bar keeps (snapping, the grid step, local axes), read from
// settings each time a tool asks; without settings, their first values.
ViewTools::Settings rememberedViewToolSettings(QSettings *settings);
