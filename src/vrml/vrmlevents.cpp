/*
 * Finds the events a VRML scene sends at the moment it starts and delivers them through the file's
 * ROUTEs. walkFile gathers the named nodes, TimeSensors, drawn sensors and first Viewpoint from
 * the read scene. EventCascade turns each route into a table entry keyed by source container and
 * event, warning on routes it cannot join. Sensors that are running or sensing something then
 * queue their events. run() delivers them first in, first out, writing field values, interpolating
 * set_fraction and sending exposed fields on. Each event out fires once and a count of events and
 * values bounds the run.
 */
#include "vrmlevents.h"

#include "vrmlsyntax.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbColor.h>
#include <Inventor/SbMatrix.h>
#include <Inventor/SbRotation.h>
#include <Inventor/SbViewVolume.h>
#include <Inventor/VRMLnodes/SoVRMLColorInterpolator.h>
#include <Inventor/VRMLnodes/SoVRMLCoordinateInterpolator.h>
#include <Inventor/VRMLnodes/SoVRMLInterpolator.h>
#include <Inventor/VRMLnodes/SoVRMLNormalInterpolator.h>
#include <Inventor/VRMLnodes/SoVRMLOrientationInterpolator.h>
#include <Inventor/VRMLnodes/SoVRMLPositionInterpolator.h>
#include <Inventor/VRMLnodes/SoVRMLProximitySensor.h>
#include <Inventor/VRMLnodes/SoVRMLScalarInterpolator.h>
#include <Inventor/VRMLnodes/SoVRMLSwitch.h>
#include <Inventor/VRMLnodes/SoVRMLTimeSensor.h>
#include <Inventor/VRMLnodes/SoVRMLTransform.h>
#include <Inventor/VRMLnodes/SoVRMLViewpoint.h>
#include <Inventor/VRMLnodes/SoVRMLVisibilitySensor.h>
#include <Inventor/engines/SoEngineOutput.h>
#include <Inventor/engines/SoNodeEngine.h>
#include <Inventor/fields/SoFieldData.h>
#include <Inventor/fields/SoMFColor.h>
#include <Inventor/fields/SoMFNode.h>
#include <Inventor/fields/SoMFVec3f.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFColor.h>
#include <Inventor/fields/SoSFFloat.h>
#include <Inventor/fields/SoSFNode.h>
#include <Inventor/fields/SoSFRotation.h>
#include <Inventor/fields/SoSFTime.h>
#include <Inventor/fields/SoSFVec3f.h>
#include <Inventor/misc/SoProtoInstance.h>
#include <Inventor/nodes/SoGroup.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

using VrmlSyntax::shown;

namespace {

using Value = std::shared_ptr<const SoField>;

// Where the viewer stands as the scene starts, in the scene's space.
struct Viewer
{
    // VRML's default Viewpoint: ten units up the z axis looking down -z, a quarter turn of view;
    // viewerOf keeps these when the file has no Viewpoint or its fieldOfView is not finite.
    SbVec3f position{0, 0, 10};
    SbRotation orientation = SbRotation::identity();
    float fieldOfView = float(M_PI / 4);
};

// A sensor drawn in the scene, with the matrix from its space to the scene's.
struct PlacedSensor
{
    // The matrix is the product of every Transform above the sensor on the path the walk first
    // took to it.
    SoNode *node = nullptr;
    SbMatrix matrix = SbMatrix::identity();
};

// What a walk over the file's nodes finds: the nodes by the names the file gives them, the
// TimeSensors, the first Viewpoint and the sensors that are drawn. Inlined files are not part of
// it (their routes are their own), and the nodes inside a prototype's instance are found by name
// only where no node outside an instance has that name.
struct FileNodes
{
    // A name maps to one node: the first one met, unless it was met inside an instance and a later
    // node outside has it.
    QHash<QByteArray, SoNode *> named;
    std::vector<SoVRMLTimeSensor *> timeSensors;
    std::vector<PlacedSensor> proximity;
    std::vector<PlacedSensor> visibility;
    SoVRMLViewpoint *viewpoint = nullptr;
    SbMatrix viewpointMatrix = SbMatrix::identity();
};

// setTransform applies center and scaleOrientation the way a VRML Transform does, so children land
// where the file places them.
SbMatrix transformMatrix(const SoVRMLTransform *t)
{
    SbMatrix m;
    m.setTransform(t->translation.getValue(), t->rotation.getValue(), t->scale.getValue(),
                   t->scaleOrientation.getValue(), t->center.getValue());
    return m;
}

// Walks depth-first with an explicit stack, so deep files do not deepen the call stack; a node met
// twice (a USE) is taken only once, with the matrix and drawn state of the first path reached.
FileNodes walkFile(SoNode *root)
{
    FileNodes found;
    struct Step
    {
        SoNode *node;
        SbMatrix matrix; // from the node's space to the scene's
        bool drawn;      // not below a Switch's child that is not chosen
        bool instance;   // inside a prototype's instance
    };
    QSet<SoNode *> seen;
    QSet<QByteArray> namedInInstance;
    std::vector<Step> stack{{root, SbMatrix::identity(), true, false}};
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        SoNode *node = step.node;
        // SFNode fields left empty push null, and shared nodes come back through every parent;
        // both are skipped here.
        if (!node || seen.contains(node))
            continue;
        seen.insert(node);
        // Not null only when this node is the first node inside an instance, which is where the
        // instance's name and fields are found.
        SoProtoInstance *ownInstance = SoProtoInstance::findProtoInstance(node);
        const bool instance = step.instance || ownInstance;
        // A prototype's instance is named where the file names it, its first node inside.
        SbName name = node->getName();
        if (ownInstance && ownInstance->getName().getLength() > 0)
            name = ownInstance->getName();
        if (name.getLength() > 0) {
            const QByteArray key(name.getString());
            // The instance's own name counts as outside, but when the instance has no name, its
            // first node's own name counts as inside.
            const bool inside = step.instance || (ownInstance && name != ownInstance->getName());
            // Example: "A" first met inside an instance, then on a node outside, ends up pointing
            // outside; "A" met twice outside keeps the first node.
            if (!found.named.contains(key) || (namedInInstance.contains(key) && !inside)) {
                found.named.insert(key, node);
                if (inside)
                    namedInInstance.insert(key);
                else
                    namedInInstance.remove(key);
            }
        }
        // TimeSensors are taken even when not drawn, since they run regardless; sensors of space
        // only count when drawn, and the Viewpoint is the first met in file order.
        if (node->isOfType(SoVRMLTimeSensor::getClassTypeId()))
            found.timeSensors.push_back(static_cast<SoVRMLTimeSensor *>(node));
        else if (step.drawn && node->isOfType(SoVRMLProximitySensor::getClassTypeId()))
            found.proximity.push_back({node, step.matrix});
        else if (step.drawn && node->isOfType(SoVRMLVisibilitySensor::getClassTypeId()))
            found.visibility.push_back({node, step.matrix});
        else if (!found.viewpoint && node->isOfType(SoVRMLViewpoint::getClassTypeId())) {
            found.viewpoint = static_cast<SoVRMLViewpoint *>(node);
            found.viewpointMatrix = step.matrix;
        }

        // Inventor multiplies row vectors, so multLeft puts this Transform first: a child's point
        // goes through it, then through the Transforms above.
        SbMatrix below = step.matrix;
        if (node->isOfType(SoVRMLTransform::getClassTypeId()))
            below.multLeft(transformMatrix(static_cast<SoVRMLTransform *>(node)));
        // Stays -1 for nodes that are not Switches; whichChoice -1 (or out of range) leaves every
        // choice undrawn.
        int chosen = -1;
        const bool isSwitch = node->isOfType(SoVRMLSwitch::getClassTypeId());
        if (isSwitch)
            chosen = static_cast<SoVRMLSwitch *>(node)->whichChoice.getValue();
        // Every node in a node field, in reverse so that the stack takes them in file order.
        const SoFieldData *data = node->getFieldData();
        const int fields = data ? data->getNumFields() : 0;
        bool nodeFields = false;
        // Event fields hold passing values, not the file's children, so only fields and exposed
        // fields are walked.
        for (int f = fields - 1; f >= 0; --f) {
            SoField *field = data->getField(node, f);
            if (field->getFieldType() == SoField::EVENTIN_FIELD || field->getFieldType() == SoField::EVENTOUT_FIELD)
                continue;
            // Children of choice other than whichChoice are still walked, so their names and
            // TimeSensors are found, but they are marked not drawn.
            const bool choice = isSwitch && data->getFieldName(f) == "choice";
            // Remembered so that a VRML group, whose children sit in a node field, is not walked
            // twice through its SoGroup children.
            nodeFields = nodeFields || field->isOfType(SoSFNode::getClassTypeId()) ||
                         field->isOfType(SoMFNode::getClassTypeId());
            if (field->isOfType(SoSFNode::getClassTypeId())) {
                stack.push_back({static_cast<SoSFNode *>(field)->getValue(), below, step.drawn, instance});
            } else if (field->isOfType(SoMFNode::getClassTypeId())) {
                const auto *list = static_cast<SoMFNode *>(field);
                for (int i = list->getNum() - 1; i >= 0; --i)
                    stack.push_back({(*list)[i], below, step.drawn && (!choice || i == chosen), instance});
            }
        }
        // The reader's own groups (the file's root) hold their children outside fields.
        if (!nodeFields && node->isOfType(SoGroup::getClassTypeId())) {
            auto *group = static_cast<SoGroup *>(node);
            for (int i = group->getNumChildren() - 1; i >= 0; --i)
                stack.push_back({group->getChild(i), below, step.drawn, instance});
        }
    }
    return found;
}

// The container of a named node's fields: the instance when the node is a prototype's.
SoFieldContainer *containerOf(SoNode *node)
{
    if (SoProtoInstance *instance = SoProtoInstance::findProtoInstance(node))
        return instance;
    return node;
}

// Names the node in warnings without Coin's "VRML" prefix, e.g. VRMLTransform becomes Transform.
QByteArray typeName(const SoFieldContainer *container)
{
    const QByteArray name = container->getTypeId().getName().getString();
    if (container->isOfType(SoProtoInstance::getClassTypeId()))
        return QByteArrayLiteral("a prototype's instance");
    return name.startsWith("VRML") ? name.mid(4) : name;
}

// An event out of a node: its key (an exposed field's name without "_changed") and its type.
struct Source
{
    QByteArray key;
    SoType type;
};

// Tries, in order: an exposed field by the exact name, an exposed field after dropping "_changed",
// an eventOut field, then an engine output such as an interpolator's value_changed. Both
// "translation" and "translation_changed" give key "translation", so they share one route entry
// and meet the key deliver sends on.
std::optional<Source> sourceOf(SoFieldContainer *container, const QByteArray &event)
{
    const auto exposed = [&](const QByteArray &name) -> SoField * {
        SoField *field = container->getField(SbName(name.constData()));
        return field && field->getFieldType() == SoField::EXPOSED_FIELD ? field : nullptr;
    };
    if (SoField *field = exposed(event))
        return Source{event, field->getTypeId()};
    if (event.endsWith("_changed")) {
        const QByteArray base = event.chopped(8);
        if (SoField *field = exposed(base))
            return Source{base, field->getTypeId()};
    }
    if (SoField *field = container->getField(SbName(event.constData()));
        field && field->getFieldType() == SoField::EVENTOUT_FIELD)
        return Source{event, field->getTypeId()};
    if (container->isOfType(SoNodeEngine::getClassTypeId())) {
        if (const SoEngineOutput *output = static_cast<SoNodeEngine *>(container)->getOutput(SbName(event.constData())))
            return Source{event, output->getConnectionType()};
    }
    return std::nullopt;
}

// An event into a node: the field it sets, or set_fraction of an interpolator.
struct Target
{
    SoFieldContainer *container = nullptr;
    SoField *field = nullptr;
    QByteArray key;        // the exposed field it changes (and sends on), empty for others
    bool fraction = false; // an interpolator's set_fraction
};

// Tries an interpolator's set_fraction, then an exposed field or eventIn by exact name, then
// "set_x" as field x. Example: "set_translation" finds the exposed field translation and keeps key
// "translation", so the change is sent on; a plain field reached by set_ gets an empty key and
// sends nothing further. The set_fraction target keeps a null field when the node has none, which
// addRoute rejects.
std::optional<Target> targetOf(SoFieldContainer *container, const QByteArray &event)
{
    const auto fieldNamed = [&](const QByteArray &name) { return container->getField(SbName(name.constData())); };
    if (container->isOfType(SoVRMLInterpolator::getClassTypeId()) && event == "set_fraction")
        return Target{container, fieldNamed(event), QByteArray(), true};
    SoField *field = fieldNamed(event);
    if (field && field->getFieldType() == SoField::EXPOSED_FIELD)
        return Target{container, field, event, false};
    if (field && field->getFieldType() == SoField::EVENTIN_FIELD)
        return Target{container, field, QByteArray(), false};
    if (event.startsWith("set_")) {
        const QByteArray base = event.sliced(4);
        if (SoField *named = fieldNamed(base); named && named->getFieldType() != SoField::EVENTOUT_FIELD)
            return Target{container, named, named->getFieldType() == SoField::EXPOSED_FIELD ? base : QByteArray(),
                          false};
    }
    return std::nullopt;
}

// Makes a fresh field of the same type, used to snapshot a value; null for a bad or abstract type.
std::shared_ptr<SoField> fieldOfType(SoType type)
{
    if (type.isBad() || !type.canCreateInstance())
        return nullptr;
    return std::shared_ptr<SoField>(static_cast<SoField *>(type.createInstance()));
}

// Wraps one plain value in a new field so it can travel through the queue like any other event.
template <typename Field, typename T>
Value valueOf(const T &v)
{
    auto field = std::make_shared<Field>();
    field->setValue(v);
    return field;
}

// Where fraction falls among the keys: the values to mix (i, j) and how far towards j.
struct Segment
{
    int i = 0;
    int j = 0;
    float t = 0;
};

// Example: keys 0, 0.5, 1 and fraction 0.75 pass key 0.5 and stop at 1, giving i=1, j=2, t=0.5. A
// fraction at or below the first key gives the first value; at or past the last key, the last. Two
// equal keys give a span of 0 and t=1, so the later value. A fraction of exactly 0.5 gives i=1
// with t=0.
std::optional<Segment> segmentOf(const SoMFFloat &keys, float fraction)
{
    const int n = keys.getNum();
    if (n == 0)
        return std::nullopt;
    if (!std::isfinite(fraction))
        fraction = 0;
    if (!(fraction > keys[0]))
        return Segment{0, 0, 0};
    for (int i = 0; i + 1 < n; ++i) {
        if (fraction < keys[i + 1]) {
            const float span = keys[i + 1] - keys[i];
            return Segment{i, i + 1, span > 0 ? std::clamp((fraction - keys[i]) / span, 0.0f, 1.0f) : 1.0f};
        }
    }
    return Segment{n - 1, n - 1, 0};
}

// Hue, saturation and value are mixed apart, as VRML's ColorInterpolator asks, rather than red,
// green and blue.
SbColor mixHsv(const SbColor &a, const SbColor &b, float t)
{
    float h[2], s[2], v[2];
    a.getHSVValue(h[0], s[0], v[0]);
    b.getHSVValue(h[1], s[1], v[1]);
    // A grey has no hue of its own: it takes the other's.
    if (s[0] <= 0)
        h[0] = h[1];
    if (s[1] <= 0)
        h[1] = h[0];
    // The shorter way round the circle of hues.
    if (h[1] - h[0] > 0.5f)
        h[0] += 1;
    else if (h[0] - h[1] > 0.5f)
        h[1] += 1;
    // Example: hues 0.9 and 0.1 are 0.8 apart, so 0.1 becomes 1.1; at t=0.5 the hue is 1.0, which
    // wraps to 0.0 through the floor below.
    float hue = h[0] + (h[1] - h[0]) * t;
    hue -= std::floor(hue);
    SbColor out;
    out.setHSVValue(hue, s[0] + (s[1] - s[0]) * t, v[0] + (v[1] - v[0]) * t);
    return out;
}

// value_changed of an interpolator for a fraction; null when it has no keys or values. work counts
// the keys and values looked at.
Value interpolate(SoVRMLInterpolator *node, float fraction, qint64 *work)
{
    const std::optional<Segment> s = segmentOf(node->key, fraction);
    *work += node->key.getNum();
    if (!s)
        return nullptr;
    const auto mix = [&](const auto &values, auto blend) -> std::optional<std::decay_t<decltype(values[0])>> {
        const int n = values.getNum();
        if (n == 0)
            return std::nullopt;
        // With fewer values than keys, indices past the end take the last value: 3 keys, 2 values,
        // index 2 reads value 1.
        return blend(values[std::min(s->i, n - 1)], values[std::min(s->j, n - 1)], s->t);
    };
    const auto linear = [](const auto &a, const auto &b, float t) { return a + (b - a) * t; };
    if (node->isOfType(SoVRMLScalarInterpolator::getClassTypeId())) {
        const auto v = mix(static_cast<SoVRMLScalarInterpolator *>(node)->keyValue, linear);
        return v ? valueOf<SoSFFloat>(*v) : nullptr;
    }
    if (node->isOfType(SoVRMLPositionInterpolator::getClassTypeId())) {
        const auto v = mix(static_cast<SoVRMLPositionInterpolator *>(node)->keyValue,
                           [](const SbVec3f &a, const SbVec3f &b, float t) { return a + (b - a) * t; });
        return v ? valueOf<SoSFVec3f>(*v) : nullptr;
    }
    if (node->isOfType(SoVRMLOrientationInterpolator::getClassTypeId())) {
        const auto v =
            mix(static_cast<SoVRMLOrientationInterpolator *>(node)->keyValue,
                [](const SbRotation &a, const SbRotation &b, float t) { return SbRotation::slerp(a, b, t); });
        return v ? valueOf<SoSFRotation>(*v) : nullptr;
    }
    if (node->isOfType(SoVRMLColorInterpolator::getClassTypeId())) {
        const auto v = mix(static_cast<SoVRMLColorInterpolator *>(node)->keyValue, mixHsv);
        return v ? valueOf<SoSFColor>(*v) : nullptr;
    }
    // Coordinate and normal interpolators: keyValue holds one list of vectors a key.
    const bool normals = node->isOfType(SoVRMLNormalInterpolator::getClassTypeId());
    const SoMFVec3f *values = normals ? &static_cast<SoVRMLNormalInterpolator *>(node)->keyValue
                              : node->isOfType(SoVRMLCoordinateInterpolator::getClassTypeId())
                                  ? &static_cast<SoVRMLCoordinateInterpolator *>(node)->keyValue
                                  : nullptr;
    // Any other interpolator type sends nothing.
    if (!values)
        return nullptr;
    const int keys = node->key.getNum();
    // keys is not zero here, since segmentOf returned a segment. Example: 3 keys and 12 values
    // give 4 vectors a key; leftover values past keys times each are never read, so s->j * each +
    // k stays in range.
    const int each = values->getNum() / keys;
    *work += each;
    if (each == 0)
        return nullptr;
    auto out = std::make_shared<SoMFVec3f>();
    out->setNum(each);
    SbVec3f *to = out->startEditing();
    const SbVec3f *from = values->getValues(0);
    for (int k = 0; k < each; ++k) {
        const SbVec3f a = from[s->i * each + k];
        SbVec3f v = a + (from[s->j * each + k] - a) * s->t;
        // Linear mixing shortens normals, so they are made unit length again; a zero vector is
        // left as it is.
        if (normals && v.length() > 0)
            v.normalize();
        to[k] = v;
    }
    out->finishEditing();
    return out;
}

// Routes are stored per source container and key; send() queues one Pending per target, run()
// takes them in order, and deliver() writes each one, which may send further events back into
// send().
class EventCascade
{
public:
    EventCascade(const VrmlEventContext &context, VrmlWarnings &warnings) : m_context(context), m_warnings(warnings) {}

    // Checks in turn: both names known, an event out, an event in with a field, and the same field
    // type on both ends; the first that fails warns at the route's place and drops it.
    void addRoute(const VrmlRoute &route, const FileNodes &nodes)
    {
        SoNode *from = nodes.named.value(route.fromNode);
        SoNode *to = nodes.named.value(route.toNode);
        if (!from || !to)
            return; // a node the reader left out, told where it was
        SoFieldContainer *source = containerOf(from);
        SoFieldContainer *target = containerOf(to);
        const std::optional<Source> out = sourceOf(source, route.fromEvent);
        if (!out)
            return warn(route, QStringLiteral("ROUTE from \"%1\": %2 has no event out \"%3\", left out")
                                   .arg(shown(route.from), shown(typeName(source)), shown(route.fromEvent)));
        const std::optional<Target> in = targetOf(target, route.toEvent);
        if (!in || !in->field)
            return warn(route, QStringLiteral("ROUTE to \"%1\": %2 has no event in \"%3\", left out")
                                   .arg(shown(route.to), shown(typeName(target)), shown(route.toEvent)));
        if (out->type != in->field->getTypeId())
            return warn(route, QStringLiteral("ROUTE from \"%1.%2\" to \"%3.%4\" joins %5 to %6, left out")
                                   .arg(shown(route.from), shown(route.fromEvent), shown(route.to),
                                        shown(route.toEvent), QString::fromLatin1(out->type.getName().getString()),
                                        QString::fromLatin1(in->field->getTypeId().getName().getString())));
        // A node passed along a route could become a child of itself. Only scripts send nodes at
        // start-up, and they do not run: such routes go quietly.
        if (out->type.isDerivedFrom(SoSFNode::getClassTypeId()) || out->type.isDerivedFrom(SoMFNode::getClassTypeId()))
            return;
        // Keyed by the normalized source key, so routes from "x" and "x_changed" land in one list.
        auto &targets = m_routes[{source, out->key}];
        for (const Target &t : targets) {
            // The same target field listed twice would receive the value twice; it is kept once.
            if (t.field == in->field)
                return; // the same route again counts once
        }
        targets.push_back(*in);
    }

    // A TimeSensor that runs now starts: its events at the start of a cycle.
    void startIfRunning(SoVRMLTimeSensor *sensor)
    {
        const double now = m_context.now;
        const double start = sensor->startTime.getValue().getValue();
        const double stop = sensor->stopTime.getValue().getValue();
        const double cycle = sensor->cycleInterval.getValue().getValue();
        // A stopTime at or before startTime is not heeded; a sensor that does not loop stops after
        // one cycle.
        const bool stopped = stop > start && stop <= now;
        // Example: startTime 0, cycleInterval 1, loop FALSE and now 5: the one cycle ended at 1,
        // so the sensor does not start. A stopTime of 3 would also stop it; a stopTime of 0 is
        // ignored, being at startTime.
        const bool cycleOver = !sensor->loop.getValue() && !(now < start + cycle);
        if (!sensor->enabled.getValue() || !(start <= now) || stopped || cycleOver || !(cycle > 0))
            return;
        // Keeps a sensor started twice (by file order, then by a route) from sending its start
        // events again.
        if (!m_running.contains(sensor)) {
            m_running.insert(sensor);
            send(sensor, "isActive", valueOf<SoSFBool>(TRUE));
            send(sensor, "time", valueOf<SoSFTime>(SbTime(now)));
            send(sensor, "cycleTime", valueOf<SoSFTime>(SbTime(now)));
            send(sensor, "fraction_changed", valueOf<SoSFFloat>(0.0f));
        }
    }

    void send(SoFieldContainer *container, const QByteArray &key, const Value &value)
    {
        // A null value comes from an interpolator with no keys or values, and nothing is sent for
        // it.
        if (!value || m_stopped)
            return;
        // One event a time stamp out of each event out: routes in a cycle end here.
        const std::pair<SoFieldContainer *, QByteArray> out{container, key};
        // Marked before routes are looked up, so an event with no routes still counts as sent.
        if (m_sent.contains(out))
            return;
        m_sent.insert(out);
        const auto it = m_routes.constFind(out);
        if (it == m_routes.constEnd())
            return;
        for (const Target &target : *it)
            m_queue.push_back({target, value});
    }

    // Delivers the events sent, and those they make, in order.
    void run()
    {
        while (!m_queue.empty() && !m_stopped) {
            const auto [target, value] = m_queue.front();
            m_queue.pop_front();
            const int count =
                value->isOfType(SoMField::getClassTypeId()) ? static_cast<const SoMField *>(value.get())->getNum() : 1;
            // Each event costs 1 plus its value count: an MFVec3f of 100 vectors costs 101.
            m_work += 1 + count;
            if (++m_events > m_context.maxEvents || m_work > m_context.maxValues) {
                m_stopped = true;
                m_warnings.append({m_context.name, 0, 0,
                                   QStringLiteral("the events at start-up go on past %1 events or %2 values; "
                                                  "the rest are not sent")
                                       .arg(m_context.maxEvents)
                                       .arg(m_context.maxValues)});
                return;
            }
            deliver(target, *value);
        }
    }

private:
    void warn(const VrmlRoute &route, const QString &text)
    {
        m_warnings.append({m_context.name, route.line, route.column, text});
    }

    void deliver(const Target &target, const SoField &value)
    {
        // addRoute only joins routes of the same field type, so the value here is the SFFloat
        // set_fraction.
        if (target.fraction) {
            const float fraction = static_cast<const SoSFFloat &>(value).getValue();
            auto *interpolator = static_cast<SoVRMLInterpolator *>(target.container);
            send(interpolator, "value_changed", interpolate(interpolator, fraction, &m_work));
            return;
        }
        // Writes into the scene's own field, so the value is what the scene shows after start-up.
        target.field->copyFrom(value);
        if (!target.key.isEmpty()) {
            // A copy, so the value queued for the next targets stays as it is now even if a later
            // event writes this field again.
            const std::shared_ptr<SoField> sent = fieldOfType(target.field->getTypeId());
            if (sent) {
                sent->copyFrom(*target.field);
                send(target.container, target.key, sent);
            }
        }
        // A change to a TimeSensor's fields can make it run, e.g. a startTime routed in.
        if (target.container->isOfType(SoVRMLTimeSensor::getClassTypeId()))
            startIfRunning(static_cast<SoVRMLTimeSensor *>(target.container));
    }

    struct Pending
    {
        Target target;
        Value value;
    };

    const VrmlEventContext &m_context;
    VrmlWarnings &m_warnings;
    // Source container and normalized event key to the targets reached through routes.
    QHash<std::pair<SoFieldContainer *, QByteArray>, std::vector<Target>> m_routes;
    // Event outs that have sent at this time stamp; each sends once, which ends cycles of routes.
    QSet<std::pair<SoFieldContainer *, QByteArray>> m_sent;
    // TimeSensors that have sent their start events.
    QSet<SoVRMLTimeSensor *> m_running;
    std::deque<Pending> m_queue;
    // Events delivered so far, checked against the context's maxEvents.
    int m_events = 0;
    // Values delivered or looked at while interpolating, checked against the context's maxValues.
    qint64 m_work = 0;
    // Set when a limit is passed; the rest of the queue is dropped.
    bool m_stopped = false;
};

// Viewpoint position goes through the full matrix; orientation takes only the matrix's rotation
// after the Viewpoint's own, since Inventor's a * b applies a first.
Viewer viewerOf(const FileNodes &nodes)
{
    Viewer viewer;
    if (const SoVRMLViewpoint *viewpoint = nodes.viewpoint) {
        SbVec3f translation, scale;
        SbRotation rotation, scaleOrientation;
        nodes.viewpointMatrix.getTransform(translation, rotation, scale, scaleOrientation);
        nodes.viewpointMatrix.multVecMatrix(viewpoint->position.getValue(), viewer.position);
        viewer.orientation = viewpoint->orientation.getValue() * rotation;
        // Clamped to radians the view volume can use: 5 becomes 3.1, 0 becomes 0.01.
        const float fieldOfView = viewpoint->fieldOfView.getValue();
        if (std::isfinite(fieldOfView))
            viewer.fieldOfView = std::clamp(fieldOfView, 0.01f, 3.1f);
    }
    return viewer;
}

// The box of a sensor (center and size in its own space) in the scene's space.
SbBox3f sceneBox(const SbVec3f &center, const SbVec3f &size, const SbMatrix &matrix)
{
    SbBox3f box;
    for (int corner = 0; corner < 8; ++corner) {
        SbVec3f p(center[0] + size[0] * ((corner & 1) ? 0.5f : -0.5f),
                  center[1] + size[1] * ((corner & 2) ? 0.5f : -0.5f),
                  center[2] + size[2] * ((corner & 4) ? 0.5f : -0.5f));
        SbVec3f q;
        matrix.multVecMatrix(p, q);
        box.extendBy(q);
    }
    return box;
}

// Tests the viewer against each drawn ProximitySensor in the sensor's own space, as VRML defines
// its box there.
void senseProximity(EventCascade &events, const FileNodes &nodes, const Viewer &viewer, double now)
{
    QSet<SoNode *> active;
    for (const PlacedSensor &placed : nodes.proximity) {
        auto *sensor = static_cast<SoVRMLProximitySensor *>(placed.node);
        const SbVec3f size = sensor->size.getValue();
        if (!sensor->enabled.getValue() || active.contains(sensor) || !(size[0] > 0 && size[1] > 0 && size[2] > 0))
            continue;
        // The viewer is carried into the sensor's space with the inverse, which needs a matrix
        // that is not singular.
        const float det = placed.matrix.det3();
        if (!std::isfinite(det) || std::abs(det) < 1e-30f)
            continue;
        SbVec3f local;
        placed.matrix.inverse().multVecMatrix(viewer.position, local);
        const SbVec3f offset = local - sensor->center.getValue();
        bool inside = true;
        for (int axis = 0; axis < 3; ++axis)
            inside = inside && std::abs(offset[axis]) <= size[axis] / 2;
        if (!inside)
            continue;
        active.insert(sensor);
        SbVec3f translation, scale;
        SbRotation rotation, scaleOrientation;
        placed.matrix.getTransform(translation, rotation, scale, scaleOrientation);
        events.send(sensor, "isActive", valueOf<SoSFBool>(TRUE));
        events.send(sensor, "enterTime", valueOf<SoSFTime>(SbTime(now)));
        events.send(sensor, "position_changed", valueOf<SoSFVec3f>(local));
        // Position and orientation are given in the sensor's space: the viewer's rotation with the
        // sensor's rotation in the scene taken back out.
        events.send(sensor, "orientation_changed", valueOf<SoSFRotation>(viewer.orientation * rotation.inverse()));
    }
}

// A VisibilitySensor senses when its box, placed in the scene, meets the viewer's first view
// volume.
void senseVisibility(EventCascade &events, const FileNodes &nodes, const Viewer &viewer, double now)
{
    // What the viewer sees at first: VRML's field of view is the smaller side's, the wider one
    // taken as that of a 4:3 view.
    SbViewVolume volume;
    // Near and far planes are set wide so that distance alone hides no box.
    volume.perspective(viewer.fieldOfView, 4.0f / 3.0f, 0.001f, 1e9f);
    // Rotate before translate, so the camera turns about its own place and then moves to the
    // viewer's position.
    volume.rotateCamera(viewer.orientation);
    volume.translateCamera(viewer.position);
    QSet<SoNode *> active;
    for (const PlacedSensor &placed : nodes.visibility) {
        auto *sensor = static_cast<SoVRMLVisibilitySensor *>(placed.node);
        const SbVec3f size = sensor->size.getValue();
        if (!sensor->enabled.getValue() || active.contains(sensor) || !(size[0] > 0 && size[1] > 0 && size[2] > 0))
            continue;
        const SbBox3f box = sceneBox(sensor->center.getValue(), size, placed.matrix);
        // A box that became empty, or lies outside the view, sends nothing.
        if (box.isEmpty() || !volume.intersect(box))
            continue;
        active.insert(sensor);
        events.send(sensor, "isActive", valueOf<SoSFBool>(TRUE));
        events.send(sensor, "enterTime", valueOf<SoSFTime>(SbTime(now)));
    }
}

} // namespace

// Routes must be added before any sensor sends, since send() only queues events for routes already
// known and marks each event out as sent.
void sendStartEvents(SoNode *root, const std::vector<VrmlRoute> &routes, const VrmlEventContext &context,
                     VrmlWarnings &warnings)
{
    // Without a scene there are no nodes and no events.
    if (!root)
        return;
    const FileNodes nodes = walkFile(root);
    EventCascade events(context, warnings);
    for (const VrmlRoute &route : routes)
        events.addRoute(route, nodes);
    // Everything at start-up happens at one time stamp: the sensors that sense something send first,
    // in file order, and the events run through the routes.
    for (SoVRMLTimeSensor *sensor : nodes.timeSensors)
        events.startIfRunning(sensor);
    // Taken from the scene as read, before any event has changed the Viewpoint's fields.
    const Viewer viewer = viewerOf(nodes);
    senseProximity(events, nodes, viewer, context.now);
    senseVisibility(events, nodes, viewer, context.now);
    // Delivers everything queued above and all it leads to, until the queue empties or a limit is
    // passed.
    events.run();
}
