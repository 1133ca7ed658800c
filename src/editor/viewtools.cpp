/*
 * Turns mouse and key input on the 3D view into edits of the selected components. It filters the
 * view's events, finds a handle or a selected shape under the mouse, and runs a drag whose whole
 * state lives in one Drag object from startDrag until finishDrag or cancelDrag. While the drag
 * runs, updateDrag works out a move delta, a turn angle or size factors from the mouse or a typed
 * number, and showLive writes them straight into the view's transform nodes. Only finishDrag
 * changes the document, as one replaceRecords step built from the records saved when the drag
 * began. Tool shortcuts, nudge keys and a two-click distance measure share the same filter.
 */
#include "editor/viewtools.h"

#include "dialogs/numbers.h"
#include "editor/scenecommands.h"
#include "editor/scenedoc.h"
#include "preview/vrmlbrowser.h"

#include <Inventor/SbViewportRegion.h>
#include <Inventor/VRMLnodes/SoVRMLTransform.h>
#include <Inventor/nodes/SoPerspectiveCamera.h>

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>
#include <numbers>

using placement::Turn;
using placement::Vec3;

namespace {

constexpr double kTurnStep = std::numbers::pi / 12; // 15°
// With snapping on, size factors go to multiples of this step and never below it.
constexpr double kSizeStep = 0.1;
constexpr double kFine = 0.1;      // Shift: the mouse's way counts a tenth
constexpr double kSmallest = 0.01; // a factor that sizes a component to nothing is not taken

// Coin's vectors are single precision, so the doubles are narrowed here.
SbVec3f toSb(const Vec3 &v)
{
    return {float(v[0]), float(v[1]), float(v[2])};
}

Vec3 toVec(const SbVec3f &v)
{
    return {double(v[0]), double(v[1]), double(v[2])};
}

// Turn's components go in x, y, z, w order, the order SbRotation's quaternion constructor takes.
SbRotation toSb(const Turn &t)
{
    return SbRotation(float(t.x), float(t.y), float(t.z), float(t.w));
}

double dot(const Vec3 &a, const Vec3 &b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The parameter along the line through point in direction (of unit length) of the point nearest to
// ray; nothing when the two are nearly parallel.
std::optional<double> nearestOnLine(const SbLine &ray, const Vec3 &point, const Vec3 &direction)
{
    // The formula treats both directions as unit length: b is the cosine between them and 1 - b²
    // the squared sine. Example: line through the origin along x, ray from (3,5,0) pointing along
    // -y gives w = (-3,-5,0), b = 0 and a parameter of 3, the line's point nearest the ray.
    const Vec3 d = toVec(ray.getDirection());
    const Vec3 o = toVec(ray.getPosition());
    const Vec3 w{point[0] - o[0], point[1] - o[1], point[2] - o[2]};
    const double b = dot(direction, d);
    const double denominator = 1 - b * b;
    // A squared sine below 1e-4 means the two lie within about 0.57° of each other, where the
    // result would swing wildly.
    if (denominator < 1e-4)
        return std::nullopt;
    return (b * dot(d, w) - dot(direction, w)) / denominator;
}

// Where ray meets the plane through point with normal; nothing when it runs along the plane.
std::optional<Vec3> onPlane(const SbLine &ray, const Vec3 &point, const Vec3 &normal)
{
    const Vec3 d = toVec(ray.getDirection());
    const Vec3 o = toVec(ray.getPosition());
    // With unit vectors this is the cosine between the ray and the normal; below 0.02 the ray lies
    // within about 1.15° of the plane.
    const double along = dot(d, normal);
    if (std::abs(along) < 0.02)
        return std::nullopt;
    const double t = dot({point[0] - o[0], point[1] - o[1], point[2] - o[2]}, normal) / along;
    return Vec3{o[0] + d[0] * t, o[1] + d[1] * t, o[2] + d[2] * t};
}

// Brings an angle into (-π, π]; for example 3π/2 becomes -π/2, so a step across atan2's jump
// counts as a small turn, not a whole one.
double wrapped(double angle)
{
    while (angle > std::numbers::pi)
        angle -= 2 * std::numbers::pi;
    while (angle <= -std::numbers::pi)
        angle += 2 * std::numbers::pi;
    return angle;
}

double screenAngle(const QPointF &at, const QPointF &centre)
{
    // Pixel y grows downward, so it is negated: counter-clockwise on screen is a positive angle.
    return std::atan2(-(at.y() - centre.y()), at.x() - centre.x());
}

} // namespace

struct ViewTools::Drag
{
    Grip grip;
    HandleTool tool = HandleTool::None;
    std::unique_ptr<ViewProjection> projection; // the camera stands still while a drag goes on
    QPointF start;                              // where the drag began
    QPointF last;                               // where the mouse was last
    QPointF mouse;                              // where the drag has come to (finer with Shift)
    bool waiting = false;                       // a shape held: not yet a drag, maybe a click
    // The selected row whose shape was pressed, picked if the press ends as a click.
    int heldOwner = -1;
    bool snapOff = false; // Ctrl is held

    // rows, before, positions, rotations and scales share one index: entry i belongs to row
    // rows[i].
    QList<int> rows;
    std::vector<GeometryRecord> before;
    int current = 0; // of rows: the component whose position snaps to the grid
    struct Live
    {
        // Its translation, rotation and scale are kept as they were at the start, so cancelDrag
        // can put them back.
        SoVRMLTransform *node = nullptr;
        size_t index = 0; // of rows
        SbVec3f translation;
        SbRotation rotation;
        SbVec3f scale;
    };
    std::vector<Live> live;
    std::vector<Vec3> positions;
    std::vector<Turn> rotations;
    std::vector<Vec3> scales;

    // The mean position of the selection when the drag began; moves, turns and sizes are taken
    // about it.
    Vec3 centre{0, 0, 0};
    std::array<Vec3, 3> axes{}; // the handles' axes in the scene
    double startParameter = 0;  // along the dragged axis
    Vec3 startHit{0, 0, 0};     // on the dragged plane
    // Summed from small wrapped steps, so a drag that goes round more than once keeps counting.
    double turned = 0;          // round the middle on screen, so far
    double lastAngle = 0;
    // Characters typed during the drag; once they read as a number, that number takes the place of
    // the mouse.
    QString typed;

    // What the drag comes to.
    Vec3 delta{0, 0, 0};
    double angle = 0;
    Vec3 factors{1, 1, 1};
};

ViewTools::ViewTools(SceneDoc &doc, VrmlBrowser &view, Settings settings, QObject *parent)
    : QObject(parent), m_doc(doc), m_view(view), m_settings(std::move(settings)),
      m_handles(std::make_unique<ViewHandles>(view.view()))
{
    // Mouse tracking lets moves with no button held reach mouseMove, which lights up the handle
    // under the mouse.
    m_view.installEventFilter(this);
    m_view.setMouseTracking(true);
}

ViewTools::~ViewTools()
{
    m_view.removeEventFilter(this);
}

QString ViewTools::amountText(double value)
{
    // Rounded half-even to four decimals; adding 0.0 turns a negative zero into 0, so -0.00004
    // shows as 0, not as -0.
    return numberText(roundHalfEven(value * 1e4) / 1e4 + 0.0);
}

Qt::Key ViewTools::keyOf(Tool tool)
{
    switch (tool) {
    case Tool::Select:
        return Qt::Key_Q;
    case Tool::Move:
        return Qt::Key_W;
    case Tool::Turn:
        return Qt::Key_E;
    case Tool::Size:
        return Qt::Key_R;
    case Tool::Measure:
        return Qt::Key_M;
    }
    // Reached only for a value outside the enumerators listed.
    return Qt::Key_unknown;
}

void ViewTools::addViewKeys()
{
    const auto add = [this](Qt::Key key, auto act) {
        auto *action = new QAction(this);
        action->setShortcut(QKeySequence(key));
        // WidgetShortcut: these keys act only while the view has focus.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, act);
        m_view.addAction(action);
    };
    for (const Tool tool : kTools)
        add(keyOf(tool), [this, tool] { setTool(tool); });
    for (const NudgeKey &n : kNudges)
        add(n.key, [this, n] { nudge(n.viewAxis, n.sign); });
}

void ViewTools::nudge(int viewAxis, int sign)
{
    const QList<int> rows = m_doc.selection().rows();
    SoPerspectiveCamera *camera = m_view.view().camera();
    // No nudge while a drag is in progress, since the drag owns the selected records then.
    if (rows.isEmpty() || !camera || m_drag)
        return;
    // The view's direction, taken to the world axis nearest to it: nudges keep positions on the grid.
    SbVec3f direction;
    const SbVec3f unit[] = {SbVec3f(1, 0, 0), SbVec3f(0, 1, 0), SbVec3f(0, 0, 1)};
    // The camera's orientation turns the view axis into world space; the largest component picks
    // the world axis. For example, (0.8, 0.1, -0.6) picks x, and way follows the sign of that
    // component times sign.
    camera->orientation.getValue().multVec(unit[viewAxis], direction);
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(direction[i]) > std::abs(direction[axis]))
            axis = i;
    const int way = direction[axis] * float(sign) < 0 ? -1 : 1;
    // Without a grid step setting, a nudge moves by 0.5.
    const double step = m_settings.gridStep ? m_settings.gridStep() : 0.5;
    const bool snap = m_settings.snap && m_settings.snap();
    const double from = placement::positionOf(m_doc.record(currentRow(rows)))[size_t(axis)];
    // With snapping, the current component's coordinate is handed to placement::snapped with the
    // direction; without it, the coordinate moves by one step.
    const double to = snap ? placement::snapped(from, step, way) : from + way * step;
    Vec3 delta{0, 0, 0};
    // One delta for every selected row keeps their spacing, while only the current component
    // decides the size of the move.
    delta[size_t(axis)] = to - from;

    QList<std::pair<int, GeometryRecord>> moved;
    for (int row : rows) {
        GeometryRecord record = m_doc.record(row);
        placement::move({&record}, delta);
        moved.append({row, std::move(record)});
    }
    // nudgeRecords lets repeated nudges of the same selection merge into one step.
    m_doc.nudgeRecords(componentsStepText(StepKind::Nudge, m_doc.record(rows.constFirst()), int(rows.size())),
                       std::move(moved));
}

void ViewTools::setTool(Tool tool)
{
    // A drag in progress is cancelled, so its nodes return to where they were before the tool
    // changes.
    if (m_drag)
        cancelDrag();
    // A measure stays on view until the next one or Esc; one half made is dropped.
    if (tool != Tool::Measure && m_measureFrom)
        clearMeasure();
    m_tool = tool;
    // Shows the handles of the new tool, or none.
    followSelection();
}

ViewProjection ViewTools::projection() const
{
    return ViewProjection(m_view.view(), m_view.viewport(), m_view.devicePixelRatioF());
}

int ViewTools::currentRow(const QList<int> &rows) const
{
    const int current = m_doc.selection().current();
    // Falls back to the first row when the current one is not among rows; rows must not be empty.
    return rows.contains(current) ? current : rows.constFirst();
}

Vec3 ViewTools::centre() const
{
    const QList<int> rows = m_doc.selection().rows();
    Vec3 sum{0, 0, 0};
    for (int row : rows) {
        const Vec3 p = placement::positionOf(m_doc.record(row));
        for (size_t i = 0; i < 3; ++i)
            sum[i] += p[i];
    }
    // With nothing selected the centre stays at the origin.
    if (!rows.isEmpty())
        for (double &v : sum)
            v /= double(rows.size());
    return sum;
}

SbRotation ViewTools::handleAxes(HandleTool tool) const
{
    const QList<int> rows = m_doc.selection().rows();
    // A size goes along each component's own axes; moves and turns along the world's unless asked.
    const bool own = tool == HandleTool::Size || (m_settings.localAxes && m_settings.localAxes());
    if (rows.isEmpty() || !own)
        return SbRotation::identity();
    // The current component's rotation orients the handles for the whole selection.
    return toSb(placement::rotationOf(m_doc.record(currentRow(rows))));
}

void ViewTools::followSelection()
{
    // During a drag the handles follow showLive instead, so the selection is not looked at.
    if (m_drag)
        return;
    HandleTool tool = HandleTool::None;
    if (m_tool == Tool::Move)
        tool = HandleTool::Move;
    else if (m_tool == Tool::Turn)
        tool = HandleTool::Turn;
    else if (m_tool == Tool::Size)
        tool = HandleTool::Size;
    // Select and Measure, or an empty selection, show no handles.
    if (m_doc.selection().rows().isEmpty())
        tool = HandleTool::None;
    m_handles->show(tool, toSb(centre()), handleAxes(tool));
    m_view.update();
}

std::optional<QPointF> ViewTools::gripPixel(Grip grip) const
{
    if (m_handles->tool() == HandleTool::None)
        return std::nullopt;
    const ViewProjection seen = projection();
    // Uniform and Body grips are taken at the centre; the others at their own hold point.
    if (grip.kind == Grip::Uniform || grip.kind == Grip::Body)
        return seen.toPixel(m_handles->centre());
    return seen.toPixel(m_handles->holdPoint(grip, seen));
}

bool ViewTools::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_view)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return mousePress(static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        return mouseMove(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return mouseRelease(static_cast<QMouseEvent *>(event));
    case QEvent::ShortcutOverride: {
        // While dragging every key belongs to the drag (a digit is a number, not a view's key);
        // Esc ends a measure.
        const auto *key = static_cast<QKeyEvent *>(event);
        // Accepting the override delivers the key as a KeyPress, which keyPress then handles
        // before any shortcut can act on it.
        if (m_drag || (key->key() == Qt::Key_Escape && (m_measureFrom || m_handles->measureShown()))) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyPress:
        return keyPress(static_cast<QKeyEvent *>(event));
    case QEvent::Leave:
        // Leaving the view drops the hover highlight, but not the grip of a drag.
        if (!m_drag && m_handles->active().kind != Grip::None) {
            m_handles->setActive({});
            m_view.update();
        }
        return false;
    case QEvent::ContextMenu:
        // Swallowed during a drag, and once more after a right-click has cancelled one; exchange
        // clears the flag either way.
        return bool(m_drag) || std::exchange(m_swallowMenu, false);
    case QEvent::KeyRelease:
        // Releasing Ctrl turns snapping back on at once; every other key release is eaten while
        // dragging.
        if (m_drag && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Control) {
            m_drag->snapOff = false;
            updateDrag();
            return true;
        }
        return bool(m_drag);
    default:
        return false;
    }
}

bool ViewTools::mousePress(QMouseEvent *event)
{
    if (m_drag) {
        // A right press cancels. The left button may still be down, so its moves and release, and
        // the context menu, are swallowed too.
        if (event->button() == Qt::RightButton) {
            cancelDrag();
            m_swallowPress = true;
            m_swallowMenu = true;
        }
        return true;
    }
    m_swallowMenu = false;
    // A new left press ends any swallowing left over from an earlier drag.
    if (event->button() == Qt::LeftButton)
        m_swallowPress = false;
    // Only the left button starts anything, and nothing starts while the view is reading a file.
    if (event->button() != Qt::LeftButton || m_view.readerRunning())
        return false;
    m_pressed = true;
    m_pressedAt = event->position();
    // A handle under the mouse wins over the shape behind it.
    if (m_handles->tool() != HandleTool::None) {
        const Grip grip = m_handles->gripAt(event->position(), projection());
        if (grip.kind != Grip::None) {
            startDrag(grip, event->position());
            return true;
        }
    }
    // With the Move tool, pressing a selected shape starts a Body drag that waits: a short press
    // ends as a pick, a longer move drags.
    if (m_tool == Tool::Move && !m_doc.selection().rows().isEmpty()) {
        const int owner = m_view.ownerAt(event->position().toPoint());
        if (owner >= 0 && m_doc.selection().rows().contains(owner)) {
            startDrag({Grip::Body, -1}, event->position());
            m_drag->waiting = true;
            m_drag->heldOwner = owner;
            return true;
        }
    }
    return false;
}

bool ViewTools::mouseMove(QMouseEvent *event)
{
    // Hover only: with a button held and no drag, the view handles the event itself.
    if (!m_drag && event->buttons() == Qt::NoButton && m_handles->tool() != HandleTool::None &&
        !m_view.readerRunning()) {
        // The handle under the mouse shows that it would be taken.
        const Grip hovered = m_handles->gripAt(event->position(), projection());
        if (!(hovered == m_handles->active())) {
            m_handles->setActive(hovered);
            m_view.update();
        }
        return false;
    }
    if (!m_drag)
        return m_swallowPress && (event->buttons() & Qt::LeftButton);
    Drag &d = *m_drag;
    const QPointF at = event->position();
    if (d.waiting) {
        // Until the mouse has gone the platform's drag distance, a waiting press may still be a
        // click.
        if ((at - d.start).manhattanLength() < QApplication::startDragDistance())
            return true;
        d.waiting = false;
    }
    // The mouse's way is summed in steps, so Shift scales each step: 50 pixels moved with Shift
    // adds 5 to d.mouse, which then differs from the cursor.
    const double fine = event->modifiers() & Qt::ShiftModifier ? kFine : 1;
    d.mouse += (at - d.last) * fine;
    d.last = at;
    d.snapOff = event->modifiers() & Qt::ControlModifier;
    updateDrag();
    return true;
}

bool ViewTools::mouseRelease(QMouseEvent *event)
{
    if (m_drag) {
        // Other buttons' releases are eaten but change nothing.
        if (event->button() != Qt::LeftButton)
            return true;
        if (m_drag->waiting) {
            // A click on a selected shape: a pick as anywhere else.
            const int owner = m_drag->heldOwner;
            // Nothing has moved yet, so cancelling only drops the drag; the pick then goes out as
            // the view's own clicks do.
            cancelDrag();
            emit m_view.picked(owner, event->modifiers() & Qt::ControlModifier);
            return true;
        }
        finishDrag();
        return true;
    }
    // The release that ends an Esc, Enter or right-click cancel is eaten.
    if (m_swallowPress && event->button() == Qt::LeftButton) {
        m_swallowPress = false;
        return true;
    }
    // A click is a left release within the drag distance of its press, the same test a waiting
    // drag uses.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       (event->position() - m_pressedAt).manhattanLength() < QApplication::startDragDistance();
    m_pressed = false;
    // Shift-clicks pass through to the view even with the Measure tool.
    if (m_tool == Tool::Measure && click && !(event->modifiers() & Qt::ShiftModifier)) {
        measureAt(event->position());
        return true;
    }
    return false;
}

bool ViewTools::keyPress(QKeyEvent *event)
{
    if (!m_drag) {
        // Outside a drag, only Esc with a measure on view is taken; other keys go to the view.
        if (event->key() == Qt::Key_Escape && (m_measureFrom || m_handles->measureShown())) {
            clearMeasure();
            return true;
        }
        return false;
    }
    Drag &d = *m_drag;
    switch (event->key()) {
    case Qt::Key_Escape:
        cancelDrag();
        // Swallowing the press keeps the still held button's later moves and release from doing
        // anything.
        m_swallowPress = true;
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        finishDrag();
        m_swallowPress = true;
        return true;
    case Qt::Key_Control:
        // Ctrl pressed turns snapping off at once, without waiting for the next mouse move.
        d.snapOff = true;
        updateDrag();
        return true;
    case Qt::Key_Backspace:
        d.typed.chop(1);
        updateDrag();
        return true;
    default:
        break;
    }
    // A number for the handles that have one amount: an arrow, a ring, a size handle.
    const QString text = event->text();
    // Single characters only: digits, a point and a minus sign, so partial entries such as "-" or
    // "1." can be typed on the way to a number.
    const bool numeric = text.size() == 1 && (text[0].isDigit() || text[0] == u'.' || text[0] == u'-');
    // Plane and Body grips move in two directions and take no typed number; even so, every key is
    // eaten while dragging.
    if (numeric && (d.grip.kind == Grip::Axis || d.grip.kind == Grip::Ring || d.grip.kind == Grip::Uniform)) {
        d.waiting = false;
        d.typed += text;
        updateDrag();
    }
    return true;
}

void ViewTools::startDrag(Grip grip, const QPointF &at)
{
    const QList<int> rows = m_doc.selection().rows();
    if (rows.isEmpty())
        return;
    // The press now belongs to the drag, so its release is not also taken as a measure click.
    m_pressed = false;
    auto d = std::make_unique<Drag>();
    d->grip = grip;
    // A Body grip always moves, whatever tool the handles show.
    d->tool = grip.kind == Grip::Body ? HandleTool::Move : m_handles->tool();
    // The projection is fixed for the whole drag, so rays and screen positions stay comparable
    // even if the view moves.
    d->projection = std::make_unique<ViewProjection>(projection());
    d->start = d->last = d->mouse = at;
    d->rows = rows;
    d->current = int(rows.indexOf(currentRow(rows)));
    for (int row : rows) {
        const GeometryRecord &r = m_doc.record(row);
        d->before.push_back(r);
        d->positions.push_back(placement::positionOf(r));
        d->rotations.push_back(placement::rotationOf(r));
        d->scales.push_back(placement::scaleOf(r));
    }
    QHash<int, size_t> indexOf;
    indexOf.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        indexOf.insert(rows[i], size_t(i));
    // Only transform nodes can be moved live; other nodes of these rows are left as they are.
    for (const auto &[owner, node] : m_view.nodesOf(rows)) {
        if (!node->isOfType(SoVRMLTransform::getClassTypeId()))
            continue;
        auto *transform = static_cast<SoVRMLTransform *>(node);
        d->live.push_back({transform, indexOf.value(owner), transform->translation.getValue(),
                           transform->rotation.getValue(), transform->scale.getValue()});
    }
    d->centre = centre();
    // The handles' axes in full precision (they are drawn in the view's single precision).
    const bool own =
        grip.kind != Grip::Body && (d->tool == HandleTool::Size || (m_settings.localAxes && m_settings.localAxes()));
    for (int i = 0; i < 3; ++i) {
        Vec3 unit{0, 0, 0};
        unit[size_t(i)] = 1;
        d->axes[size_t(i)] = own ? placement::localAxis(d->before[size_t(d->current)], i) : unit;
    }
    const SbLine ray = d->projection->ray(at);
    // The starting parameter lets later moves measure along the axis from where the press hit, not
    // from the centre.
    if (grip.kind == Grip::Axis && d->tool == HandleTool::Move)
        d->startParameter = nearestOnLine(ray, d->centre, d->axes[size_t(grip.axis)]).value_or(0);
    // A Body drag moves in the plane through the centre that faces the viewer.
    const Vec3 normal = grip.kind == Grip::Body    ? toVec(d->projection->towardViewer())
                        : grip.kind == Grip::Plane ? d->axes[size_t(grip.axis)]
                                                   : Vec3{0, 0, 0};
    if (grip.kind == Grip::Body || grip.kind == Grip::Plane)
        d->startHit = onPlane(ray, d->centre, normal).value_or(d->centre);
    d->lastAngle = screenAngle(at, d->projection->toPixel(toSb(d->centre)));
    m_drag = std::move(d);
    m_handles->setActive(grip);
    // Shows the starting state at once; a waiting drag returns early.
    updateDrag();
}

void ViewTools::updateDrag()
{
    Drag &d = *m_drag;
    if (d.waiting)
        return;
    // Ctrl held overrides the snap setting for this drag.
    const bool snap = m_settings.snap && m_settings.snap() && !d.snapOff;
    // Without a grid step setting the step is 0 here, unlike a nudge's 0.5.
    const double step = m_settings.gridStep ? m_settings.gridStep() : 0;
    const std::optional<double> typed = d.typed.isEmpty() ? std::nullopt : readNumber(d.typed);
    const SbLine ray = d.projection->ray(d.mouse);
    // The current component's starting position is the one brought onto the grid, not the centre.
    const Vec3 &anchor = d.positions[size_t(d.current)]; // what snaps to the grid
    const bool world = d.grip.kind == Grip::Body || !(m_settings.localAxes && m_settings.localAxes());
    // The results are worked out afresh from the start on every call; only the turn angle is
    // summed up step by step.
    d.delta = {0, 0, 0};
    d.angle = 0;
    d.factors = {1, 1, 1};
    switch (d.tool) {
    case HandleTool::None:
        break;
    case HandleTool::Move:
        if (d.grip.kind == Grip::Axis) {
            const size_t i = size_t(d.grip.axis);
            const Vec3 &axis = d.axes[i];
            double along = 0;
            if (typed) {
                along = *typed;
            } else {
                // Measured from where the press hit, so the drag starts at zero.
                along = nearestOnLine(ray, d.centre, axis).value_or(d.startParameter) - d.startParameter;
                // On world axes the snapped target minus the anchor's coordinate makes the anchor
                // land on the grid; on local axes the offset itself is snapped.
                if (snap && world)
                    along = placement::snapped(anchor[i] + along, step, 0) - anchor[i];
                else if (snap)
                    along = placement::snapped(along, step, 0);
            }
            for (size_t k = 0; k < 3; ++k)
                d.delta[k] = axis[k] * along;
        } else {
            const Vec3 normal =
                d.grip.kind == Grip::Body ? toVec(d.projection->towardViewer()) : d.axes[size_t(d.grip.axis)];
            const std::optional<Vec3> hit = onPlane(ray, d.centre, normal);
            // With the ray running along the plane, the delta stays zero for this update.
            if (!hit)
                break;
            for (size_t k = 0; k < 3; ++k)
                d.delta[k] = (*hit)[k] - d.startHit[k];
            // For a plane of world axes the normal's own coordinate has a component of 1 and is
            // left alone; a view-facing normal is usually oblique, so all three coordinates snap.
            if (snap && world) {
                // Each coordinate the plane lets change lands on the grid.
                for (size_t k = 0; k < 3; ++k)
                    if (std::abs(normal[k]) < 0.999)
                        d.delta[k] = placement::snapped(anchor[k] + d.delta[k], step, 0) - anchor[k];
            } else if (snap) {
                // u and v are the two local axes of the plane; the delta is kept only along them,
                // each part snapped on its own, so any part along the normal is dropped.
                const Vec3 &u = d.axes[size_t((d.grip.axis + 1) % 3)];
                const Vec3 &v = d.axes[size_t((d.grip.axis + 2) % 3)];
                const double alongU = placement::snapped(dot(d.delta, u), step, 0);
                const double alongV = placement::snapped(dot(d.delta, v), step, 0);
                for (size_t k = 0; k < 3; ++k)
                    d.delta[k] = u[k] * alongU + v[k] * alongV;
            }
        }
        break;
    case HandleTool::Turn: {
        const double now = screenAngle(d.mouse, d.projection->toPixel(toSb(d.centre)));
        // Wrapping each step lets the sum cross ±π: from 170° to -170° counts +20°, not -340°.
        d.turned += wrapped(now - d.lastAngle);
        d.lastAngle = now;
        // Round the mouse on screen is round the axis when it points at the viewer.
        const double facing = dot(d.axes[size_t(d.grip.axis)], toVec(d.projection->towardViewer())) < 0 ? -1 : 1;
        d.angle = d.turned * facing;
        if (typed)
            d.angle = *typed * std::numbers::pi / 180;
        else if (snap)
            d.angle = std::round(d.angle / kTurnStep) * kTurnStep;
        break;
    }
    case HandleTool::Size: {
        const QPointF moved = d.mouse - d.start;
        double factor = 1;
        if (d.grip.kind == Grip::Axis) {
            SbVec3f tip = toSb(d.centre);
            // The handle's length on screen is found by projecting its tip, kPixels of screen away
            // along the axis, relative to the centre.
            const float scale = ViewHandles::kPixels * d.projection->worldPerPixel(tip);
            tip += toSb(d.axes[size_t(d.grip.axis)]) * scale;
            const QPointF handle = d.projection->toPixel(tip) - d.projection->toPixel(toSb(d.centre));
            const double length2 = QPointF::dotProduct(handle, handle);
            // The mouse's way along the handle, divided by the handle's squared length, adds to 1:
            // with an 80-pixel handle, 80 pixels outward gives 2. A handle 5 pixels or shorter on
            // screen uses right and up moves instead.
            factor = length2 > 25 ? 1 + QPointF::dotProduct(moved, handle) / length2
                                  : 1 + (moved.x() - moved.y()) / ViewHandles::kPixels;
        } else {
            // Right or up enlarges and left or down shrinks; kPixels of such movement changes the
            // factor by 1.
            factor = 1 + (moved.x() - moved.y()) / ViewHandles::kPixels;
        }
        if (typed)
            factor = *typed;
        else if (snap)
            factor = std::max(kSizeStep, std::round(factor / kSizeStep) * kSizeStep);
        // Written as a negated test so a NaN factor is caught as well; a typed 0 or a negative
        // number becomes 0.01.
        if (!(factor >= kSmallest))
            factor = kSmallest;
        // An axis grip sizes along one axis only; the uniform handle sizes along all three.
        if (d.grip.kind == Grip::Axis)
            d.factors[size_t(d.grip.axis)] = factor;
        else
            d.factors = {factor, factor, factor};
        break;
    }
    }
    // The view is updated before the status text, so both show the same amounts.
    showLive();

    QString text;
    switch (d.tool) {
    case HandleTool::Move:
        text =
            tr("移動 Δx %1  Δy %2  Δz %3").arg(amountText(d.delta[0]), amountText(d.delta[1]), amountText(d.delta[2]));
        break;
    case HandleTool::Turn:
        text = tr("回転 %1°").arg(amountText(d.angle * 180 / std::numbers::pi));
        break;
    case HandleTool::Size:
        text = tr("拡大縮小 ×%1")
                   .arg(amountText(d.grip.kind == Grip::Axis ? d.factors[size_t(d.grip.axis)] : d.factors[0]));
        break;
    case HandleTool::None:
        break;
    }
    // The typed characters are shown even while they do not yet read as a number.
    if (!d.typed.isEmpty())
        text += tr("  (入力 %1)").arg(d.typed);
    setStatus(text);
}

void ViewTools::showLive()
{
    // A read on its own thread owns Coin meanwhile (none starts while a drag goes on).
    if (m_view.readerRunning())
        return;
    const Drag &d = *m_drag;
    // A non-turn drag has an angle of 0, and a Body grip's axis of -1 is raised to 0 so the index
    // stays valid.
    const Turn by = Turn::about(d.axes[size_t(std::max(0, d.grip.axis))], d.angle);
    const Vec3 &c = d.centre;
    for (const Drag::Live &live : d.live) {
        Vec3 p = d.positions[live.index];
        Turn q = d.rotations[live.index];
        Vec3 s = d.scales[live.index];
        switch (d.tool) {
        case HandleTool::Move:
            for (size_t k = 0; k < 3; ++k)
                p[k] += d.delta[k];
            break;
        case HandleTool::Turn: {
            // The turn is applied on the left, about the axis in the scene, and each position
            // swings round the centre with it.
            q = by * q;
            const Vec3 turned = by.apply({p[0] - c[0], p[1] - c[1], p[2] - c[2]});
            for (size_t k = 0; k < 3; ++k)
                p[k] = c[k] + turned[k];
            break;
        }
        case HandleTool::Size:
            // Each scale component and each offset from the centre are multiplied by the factor
            // with the same index.
            for (size_t k = 0; k < 3; ++k) {
                s[k] *= d.factors[k];
                p[k] = c[k] + (p[k] - c[k]) * d.factors[k];
            }
            break;
        case HandleTool::None:
            break;
        }
        // Rotation and scale are written only by their own tool, so the other tools leave those
        // fields as the nodes had them.
        live.node->translation = toSb(p);
        if (d.tool == HandleTool::Turn)
            live.node->rotation = toSb(q);
        if (d.tool == HandleTool::Size)
            live.node->scale = toSb(s);
    }
    // The handles go with a move.
    Vec3 centre = c;
    for (size_t k = 0; k < 3; ++k)
        centre[k] += d.delta[k];
    // The handles move with the delta but keep the axes they were shown with.
    m_handles->show(m_handles->tool(), toSb(centre), m_handles->axes());
    // Lets the view redraw the outlines of the moved shapes.
    m_view.outlinesMoved();
}

void ViewTools::cancelDrag()
{
    if (!m_drag)
        return;
    // Puts back the values each node had at the start, whatever the drag wrote since.
    for (const Drag::Live &live : m_drag->live) {
        live.node->translation = live.translation;
        live.node->rotation = live.rotation;
        live.node->scale = live.scale;
    }
    m_drag.reset();
    m_handles->setActive({});
    setStatus({});
    m_view.outlinesMoved();
    // Shows the handles again at the selection's unchanged centre.
    followSelection();
}

void ViewTools::finishDrag()
{
    if (!m_drag)
        return;
    const Drag &d = *m_drag;
    // No change, or a press still waiting, makes no step; cancelling also restores the nodes.
    const bool changed = d.delta != Vec3{0, 0, 0} || d.angle != 0 || d.factors != Vec3{1, 1, 1};
    if (!changed || d.waiting) {
        cancelDrag();
        return;
    }
    QList<std::pair<int, GeometryRecord>> records;
    for (size_t i = 0; i < d.before.size(); ++i) {
        // Each record is made from its saved copy through the placement functions in double
        // precision, not read back from the single-precision nodes.
        GeometryRecord r = d.before[i];
        switch (d.tool) {
        case HandleTool::Move:
            placement::move({&r}, d.delta);
            break;
        case HandleTool::Turn:
            // Turns and sizes use the centre from the start of the drag, as the live view did.
            placement::turn({&r}, d.axes[size_t(d.grip.axis)], d.angle, d.centre);
            break;
        case HandleTool::Size:
            placement::size({&r}, d.factors, d.centre);
            break;
        case HandleTool::None:
            break;
        }
        records.append({d.rows[qsizetype(i)], std::move(r)});
    }
    const StepKind kind = d.tool == HandleTool::Turn   ? StepKind::Turn
                          : d.tool == HandleTool::Size ? StepKind::Resize
                                                       : StepKind::Move;
    // The step's name is made from the first record and the number of records.
    const QString text = componentsStepText(kind, d.before.front(), int(d.before.size()));
    // The view keeps what it shows until it reads the file written from the new records.
    m_drag.reset();
    // The nodes are not restored: they keep showing the new pose until the view reads the written
    // records.
    m_handles->setActive({});
    setStatus({});
    m_doc.replaceRecords(text, std::move(records));
    // With the drag gone, the handles are shown at the new centre.
    followSelection();
}

void ViewTools::measureAt(const QPointF &at)
{
    SbVec3f point;
    // A click that hits no shape is ignored, keeping any first point.
    if (m_view.ownerAt(at.toPoint(), &point) < 0)
        return;
    if (!m_measureFrom) {
        m_measureFrom = point;
        m_handles->showMeasure(point);
        setStatus(tr("測定: 2 点目をクリックしてください"));
    } else {
        // exchange clears the first point, so the next click starts a new measure while this one
        // stays on view.
        const SbVec3f from = *std::exchange(m_measureFrom, std::nullopt);
        const SbVec3f delta = point - from;
        const QString distance = amountText(double(delta.length()));
        m_handles->showMeasure(from, point, distance);
        setStatus(tr("距離 %1  Δx %2  Δy %3  Δz %4")
                      .arg(distance, amountText(double(delta[0])), amountText(double(delta[1])),
                           amountText(double(delta[2]))));
    }
    m_view.update();
}

void ViewTools::clearMeasure()
{
    m_measureFrom.reset();
    m_handles->hideMeasure();
    setStatus({});
    m_view.update();
}

void ViewTools::setStatus(const QString &text)
{
    // An unchanged text emits nothing.
    if (text == m_status)
        return;
    m_status = text;
    emit statusChanged(text);
}
