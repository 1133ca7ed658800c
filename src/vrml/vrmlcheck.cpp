#include "vrmlcheck.h"

#include "nodesearch.h"
#include "vrmlnodes.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/VRMLnodes/SoVRMLAppearance.h>
#include <Inventor/VRMLnodes/SoVRMLCoordinate.h>
#include <Inventor/VRMLnodes/SoVRMLFog.h>
#include <Inventor/VRMLnodes/SoVRMLGroup.h>
#include <Inventor/VRMLnodes/SoVRMLImageTexture.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedLineSet.h>
#include <Inventor/VRMLnodes/SoVRMLInline.h>
#include <Inventor/VRMLnodes/SoVRMLLOD.h>
#include <Inventor/VRMLnodes/SoVRMLMaterial.h>
#include <Inventor/VRMLnodes/SoVRMLPointSet.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/VRMLnodes/SoVRMLSwitch.h>
#include <Inventor/VRMLnodes/SoVRMLTextureCoordinate.h>
#include <Inventor/VRMLnodes/SoVRMLViewpoint.h>
#include <Inventor/actions/SoGetBoundingBoxAction.h>
#include <Inventor/fields/SoFieldData.h>
#include <Inventor/fields/SoMFFloat.h>
#include <Inventor/fields/SoMFInt32.h>
#include <Inventor/fields/SoMFNode.h>
#include <Inventor/fields/SoMFString.h>
#include <Inventor/fields/SoMFVec2f.h>
#include <Inventor/fields/SoMFVec3f.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/fields/SoSFInt32.h>
#include <Inventor/fields/SoSFNode.h>
#include <Inventor/nodes/SoGroup.h>

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// "VRMLTransform" → "Transform"; the empty text for nodes that are not VRML 97 ones.
QByteArray vrmlName(const SoNode *node)
{
    const QByteArray name = node->getTypeId().getName().getString();
    return name.startsWith("VRML") ? name.mid(4) : QByteArray();
}

QString nodeLabel(const SoNode *node)
{
    QString label = QString::fromLatin1(vrmlName(node));
    // Without the number the reader adds to a name it had to write anew (a name defined twice).
    static const QRegularExpression renamed(QStringLiteral("(\\w)_plv\\d+$"));
    QString name = QString::fromUtf8(node->getName().getString());
    name.replace(renamed, QStringLiteral("\\1"));
    if (!name.isEmpty())
        label += QStringLiteral(" \"%1\"").arg(name);
    return label;
}

template <typename Field>
Field *fieldOf(SoNode *node, const char *name)
{
    SoField *field = node->getField(SbName(name));
    return field && field->isOfType(Field::getClassTypeId()) ? static_cast<Field *>(field) : nullptr;
}

// How many values the node in a node field offers (points, colors, normals, texture coordinates);
// -1 when the field is empty.
int valuesOf(SoNode *node, const char *nodeField)
{
    const SoSFNode *field = fieldOf<SoSFNode>(node, nodeField);
    SoNode *value = field ? field->getValue() : nullptr;
    if (!value)
        return -1;
    for (const char *name : {"point", "color", "vector"}) {
        if (const SoMField *values = fieldOf<SoMField>(value, name))
            return values->getNum();
    }
    return 0;
}

// A link from a node to a node below it: a value of a node field, or a child of a plain group.
struct Link
{
    SoField *field = nullptr; // SoSFNode or SoMFNode; null for a group's child
    int index = 0;
    SoNode *child = nullptr;
    unsigned accepts = VrmlKind::Any;
    QByteArray fieldName;
};

// A node field of a VRML 97 node type: its place in the type's fields, its name and what it takes.
struct NodeField
{
    int index = 0;
    bool multi = false;
    unsigned accepts = VrmlKind::Any;
    QByteArray name;
};

// The node fields of a node's type that hold nodes below it (no events), found once a type: the
// walks meet every node of a scene, and a type's fields are the same for all its nodes.
const std::vector<NodeField> &nodeFieldsOf(const SoNode *node)
{
    thread_local QHash<const SoFieldData *, std::vector<NodeField>> known;
    const SoFieldData *data = node->getFieldData();
    if (const auto it = known.constFind(data); it != known.constEnd())
        return *it;
    std::vector<NodeField> fields;
    const QByteArray type = vrmlName(node);
    for (int i = 0; data && i < data->getNumFields(); ++i) {
        const SoField *field = data->getField(node, i);
        if (field->getFieldType() == SoField::EVENTIN_FIELD || field->getFieldType() == SoField::EVENTOUT_FIELD)
            continue;
        const bool single = field->isOfType(SoSFNode::getClassTypeId());
        if (!single && !field->isOfType(SoMFNode::getClassTypeId()))
            continue;
        const QByteArray name = data->getFieldName(i).getString();
        fields.push_back({i, !single, vrml97FieldAccepts(type, name), name});
    }
    return *known.insert(data, std::move(fields));
}

std::vector<Link> linksOf(SoNode *node)
{
    std::vector<Link> links;
    if (std::strncmp(node->getTypeId().getName().getString(), "VRML", 4) == 0) {
        const SoFieldData *data = node->getFieldData();
        for (const NodeField &f : nodeFieldsOf(node)) {
            SoField *field = data->getField(node, f.index);
            if (!f.multi) {
                links.push_back({field, 0, static_cast<SoSFNode *>(field)->getValue(), f.accepts, f.name});
            } else {
                const auto *values = static_cast<SoMFNode *>(field);
                for (int k = 0; k < values->getNum(); ++k)
                    links.push_back({field, k, (*values)[k], f.accepts, f.name});
            }
        }
    } else if (node->isOfType(SoGroup::getClassTypeId())) {
        // The groups of the document's own making: the file's top level.
        const auto *group = static_cast<SoGroup *>(node);
        for (int k = 0; k < group->getNumChildren(); ++k)
            links.push_back({nullptr, k, group->getChild(k), VrmlKind::Child, QByteArray()});
    }
    return links;
}

void unlink(SoNode *parent, const Link &link)
{
    if (!link.field)
        static_cast<SoGroup *>(parent)->removeChild(link.index);
    else if (link.field->isOfType(SoSFNode::getClassTypeId()))
        static_cast<SoSFNode *>(link.field)->setValue(nullptr);
    else
        static_cast<SoMFNode *>(link.field)->deleteValues(link.index, 1);
}

class Checker
{
public:
    Checker(const QString &file, VrmlWarnings &warnings) : m_file(file), m_warnings(warnings) {}

    SceneFacts run(SoNode *root)
    {
        struct Frame
        {
            SoNode *node;
            int depth;
            std::vector<Link> links;
            size_t next = 0;
            std::vector<Link> cut;
        };
        QHash<SoNode *, bool> state; // false while on the path, true when done
        std::vector<Frame> stack;
        const auto enter = [&](SoNode *node, int depth) {
            state.insert(node, false);
            stack.push_back({node, depth, linksOf(node), 0, {}});
            m_facts.depth = std::max(m_facts.depth, depth);
            if (node->isOfType(SoVRMLInline::getClassTypeId()))
                m_facts.inlines.append({static_cast<SoVRMLInline *>(node), depth, m_top});
            else if (node->isOfType(SoVRMLImageTexture::getClassTypeId()))
                m_facts.textures.append({static_cast<SoVRMLImageTexture *>(node), m_top});
        };
        enter(root, 0);
        while (!stack.empty()) {
            Frame &frame = stack.back();
            if (frame.next < frame.links.size()) {
                const Link link = frame.links[frame.next++];
                if (!link.child)
                    continue;
                if (stack.size() == 1)
                    m_top = link.index;
                const auto seen = state.constFind(link.child);
                if (seen != state.constEnd() && !*seen) {
                    warn(QStringLiteral("%1 holds itself; that link left out").arg(nodeLabel(link.child)));
                    frame.cut.push_back(link);
                    continue;
                }
                const unsigned kind = vrml97KindOf(vrmlName(link.child));
                if (kind && !(kind & link.accepts)) {
                    if (link.field)
                        warn(QStringLiteral("%1 cannot be the %2 of %3, left out")
                                 .arg(withArticle(nodeLabel(link.child).toUtf8()), QString::fromLatin1(link.fieldName),
                                      withArticle(nodeLabel(frame.node).toUtf8())));
                    else
                        warn(QStringLiteral("%1 cannot stand at the top level, left out")
                                 .arg(withArticle(nodeLabel(link.child).toUtf8())));
                    frame.cut.push_back(link);
                    continue;
                }
                if (seen == state.constEnd())
                    enter(link.child, frame.depth + 1);
                continue;
            }
            // Last links first, so that the indexes of the others hold.
            std::sort(frame.cut.begin(), frame.cut.end(),
                      [](const Link &a, const Link &b) { return a.index > b.index; });
            for (const Link &link : frame.cut)
                unlink(frame.node, link);
            checkValues(frame.node);
            state.insert(frame.node, true);
            stack.pop_back();
        }
        return m_facts;
    }

private:
    void warn(const QString &text)
    {
        VrmlWarning warning{m_file, 0, 0, text};
        warning.topLevel = m_top;
        m_warnings.append(warning);
    }

    // Checks what a geometry node's indexes and counts promise against the arrays it has.
    void checkValues(SoNode *node)
    {
        const QByteArray type = vrmlName(node);
        if (type == "IndexedFaceSet" || type == "IndexedLineSet")
            checkIndexed(node, type == "IndexedFaceSet");
        else if (type == "PointSet")
            checkPointSet(node);
        else if (type == "ElevationGrid")
            checkElevationGrid(node);
    }

    void takeAway(SoNode *node, const char *nodeField, const char *indexField, const QString &why)
    {
        warn(QStringLiteral("%1: %2, left out").arg(nodeLabel(node), why));
        fieldOf<SoSFNode>(node, nodeField)->setValue(nullptr);
        if (indexField)
            fieldOf<SoMFInt32>(node, indexField)->setNum(0);
    }

    void checkIndexed(SoNode *node, bool faces)
    {
        SoMFInt32 *coordIndex = fieldOf<SoMFInt32>(node, "coordIndex");
        if (!coordIndex)
            return;
        const int points = std::max(0, valuesOf(node, "coord"));
        // Runs of indexes between negative ones are the faces (or polylines).
        std::vector<std::pair<int, int>> runs;
        std::vector<bool> bad;
        const int n = coordIndex->getNum();
        const int32_t *ci = coordIndex->getValues(0);
        for (int i = 0; i < n;) {
            if (ci[i] < 0) {
                ++i;
                continue;
            }
            const int start = i;
            bool past = false;
            while (i < n && ci[i] >= 0)
                past |= ci[i++] >= points;
            runs.emplace_back(start, i);
            bad.push_back(past);
        }
        struct Attribute
        {
            const char *nodeField;
            const char *indexField;
            const char *perVertexField; // null: always per vertex
            const char *what;
        };
        std::vector<Attribute> attributes{{"color", "colorIndex", "colorPerVertex", "colors"}};
        if (faces) {
            attributes.push_back({"normal", "normalIndex", "normalPerVertex", "normals"});
            attributes.push_back({"texCoord", "texCoordIndex", nullptr, "texture coordinates"});
        }
        const auto perVertex = [&](const Attribute &a) {
            return !a.perVertexField || fieldOf<SoSFBool>(node, a.perVertexField)->getValue();
        };

        const int dropped = int(std::count(bad.begin(), bad.end(), true));
        if (dropped > 0) {
            const QString what = faces ? QStringLiteral("faces") : QStringLiteral("lines");
            warn(QStringLiteral("%1: %2 of %3 %4 refer to points past the %5 given, left out")
                     .arg(nodeLabel(node))
                     .arg(dropped)
                     .arg(runs.size())
                     .arg(what)
                     .arg(points));
            // The same faces go from the index lists that run beside coordIndex.
            std::vector<std::pair<SoMFInt32 *, bool>> lists{{coordIndex, true}};
            for (const Attribute &a : attributes) {
                SoMFInt32 *index = fieldOf<SoMFInt32>(node, a.indexField);
                if (index->getNum() > 0)
                    lists.emplace_back(index, perVertex(a));
            }
            for (const auto &[list, vertexWise] : lists) {
                std::vector<int32_t> kept;
                const int32_t *values = list->getValues(0);
                const int size = list->getNum();
                for (size_t f = 0; f < runs.size(); ++f) {
                    if (bad[f])
                        continue;
                    if (vertexWise) {
                        for (int i = runs[f].first; i < runs[f].second && i < size; ++i)
                            kept.push_back(values[i]);
                        kept.push_back(-1);
                    } else if (int(f) < size) {
                        kept.push_back(values[f]);
                    }
                }
                if (list == coordIndex || (vertexWise ? size >= n : size >= int(runs.size()))) {
                    list->setNum(int(kept.size()));
                    list->setValues(0, int(kept.size()), kept.data());
                }
            }
            std::vector<std::pair<int, int>> goodRuns;
            for (size_t f = 0; f < runs.size(); ++f) {
                if (!bad[f])
                    goodRuns.push_back(runs[f]);
            }
            runs = goodRuns;
        }

        const int count = coordIndex->getNum();
        const int32_t *coords = coordIndex->getValues(0);
        for (const Attribute &a : attributes) {
            const int available = valuesOf(node, a.nodeField);
            if (available < 0)
                continue;
            const SoMFInt32 *index = fieldOf<SoMFInt32>(node, a.indexField);
            const int32_t *values = index->getValues(0);
            const int size = index->getNum();
            bool covered = true;
            if (perVertex(a)) {
                const int32_t *used = size > 0 ? values : coords;
                if (size > 0 && size < count)
                    covered = false;
                for (int i = 0; covered && i < count; ++i)
                    covered = coords[i] < 0 || (used[i] >= 0 && used[i] < available);
            } else if (size > 0) {
                covered = size >= int(runs.size());
                for (size_t f = 0; covered && f < runs.size(); ++f)
                    covered = values[f] >= 0 && values[f] < available;
            } else {
                covered = int(runs.size()) <= available;
            }
            if (!covered)
                takeAway(node, a.nodeField, a.indexField,
                         QStringLiteral("its %1 (%2) do not cover what refers to them")
                             .arg(QString::fromLatin1(a.what))
                             .arg(available));
        }
    }

    void checkPointSet(SoNode *node)
    {
        const int points = std::max(0, valuesOf(node, "coord"));
        const int colors = valuesOf(node, "color");
        if (colors >= 0 && colors < points)
            takeAway(node, "color", nullptr, QStringLiteral("%1 colors for %2 points").arg(colors).arg(points));
    }

    void checkElevationGrid(SoNode *node)
    {
        SoSFInt32 *xDimension = fieldOf<SoSFInt32>(node, "xDimension");
        SoSFInt32 *zDimension = fieldOf<SoSFInt32>(node, "zDimension");
        const qint64 x = xDimension->getValue();
        const qint64 z = zDimension->getValue();
        const qint64 heights = fieldOf<SoMFFloat>(node, "height")->getNum();
        if (x < 0 || z < 0 || x * z > heights) {
            warn(QStringLiteral("%1: %2 heights for a grid of %3 x %4, not drawn")
                     .arg(nodeLabel(node))
                     .arg(heights)
                     .arg(x)
                     .arg(z));
            xDimension->setValue(0);
            zDimension->setValue(0);
            return;
        }
        const qint64 vertices = x * z;
        const qint64 cells = std::max<qint64>(0, x - 1) * std::max<qint64>(0, z - 1);
        struct Attribute
        {
            const char *nodeField;
            const char *perVertexField;
            const char *what;
        };
        for (const Attribute &a :
             {Attribute{"color", "colorPerVertex", "colors"}, Attribute{"normal", "normalPerVertex", "normals"},
              Attribute{"texCoord", nullptr, "texture coordinates"}}) {
            const int available = valuesOf(node, a.nodeField);
            if (available < 0)
                continue;
            const bool vertexWise = !a.perVertexField || fieldOf<SoSFBool>(node, a.perVertexField)->getValue();
            const qint64 needed = vertexWise ? vertices : cells;
            if (available < needed)
                takeAway(
                    node, a.nodeField, nullptr,
                    QStringLiteral("%1 %2 for %3 needed").arg(available).arg(QString::fromLatin1(a.what)).arg(needed));
        }
    }

    QString m_file;
    VrmlWarnings &m_warnings;
    SceneFacts m_facts;
    int m_top = -1; // the root's child the walk is in
};

// Counts what a scene draws and leaves out what passes the limits (see boundScene).
class Bounder
{
public:
    Bounder(const QString &file, const VrmlLimits &limits, const QHash<SoNode *, VrmlTally> &inlined,
            VrmlWarnings &warnings)
        : m_file(file), m_limits(limits), m_inlined(inlined), m_warnings(warnings)
    {
    }

    VrmlTally run(SoGroup *root)
    {
        count(root);
        const VrmlTally total = m_tally.value(root);
        m_room = {m_limits.maxShapes, m_limits.maxTriangles};
        if (total.fitsIn(m_room))
            return total;
        countPaths(root);
        const VrmlTally kept = cut(root, true);
        VrmlWarning warning{m_file, 0, 0,
                            QStringLiteral("the scene would draw %1 shapes of %2 triangles, more than the %3 shapes "
                                           "and %4 triangles that are drawn; the rest is left out")
                                .arg(total.shapes)
                                .arg(total.triangles)
                                .arg(m_limits.maxShapes)
                                .arg(m_limits.maxTriangles)};
        warning.topLevel = m_firstCut;
        m_warnings.append(warning);
        return kept;
    }

private:
    // The links below a node along which something is drawn: a Switch draws its chosen node, a
    // Shape and an Inline are counted whole.
    static std::vector<Link> drawnLinks(SoNode *node)
    {
        const SoType type = node->getTypeId();
        if (type == SoVRMLShape::getClassTypeId() || type == SoVRMLInline::getClassTypeId())
            return {};
        std::vector<Link> links = linksOf(node);
        if (type == SoVRMLSwitch::getClassTypeId()) {
            const SoField *choice = node->getField(SbName("choice"));
            const int chosen = static_cast<SoVRMLSwitch *>(node)->whichChoice.getValue();
            std::erase_if(links, [&](const Link &l) { return l.field != choice || l.index != chosen; });
        }
        return links;
    }

    // The triangles a geometry node makes; made: those of an Extrusion or a Text.
    static qint64 trianglesOf(SoNode *geometry, qint64 *made)
    {
        *made = 0;
        const QByteArray type = vrmlName(geometry);
        if (type == "Box")
            return VrmlTriangles::kBox;
        if (type == "Sphere" || type == "Cone" || type == "Cylinder")
            return VrmlTriangles::kRound;
        if (type == "IndexedFaceSet" || type == "IndexedLineSet") {
            const SoMFInt32 *coordIndex = fieldOf<SoMFInt32>(geometry, "coordIndex");
            return coordIndex ? coordIndex->getNum() : 0;
        }
        if (type == "PointSet")
            return std::max(0, valuesOf(geometry, "coord"));
        if (type == "ElevationGrid") {
            const SoSFInt32 *x = fieldOf<SoSFInt32>(geometry, "xDimension");
            const SoSFInt32 *z = fieldOf<SoSFInt32>(geometry, "zDimension");
            return x && z ? VrmlTriangles::elevationGrid(x->getValue(), z->getValue()) : 0;
        }
        if (type == "Extrusion") {
            const SoMFVec2f *crossSection = fieldOf<SoMFVec2f>(geometry, "crossSection");
            const SoMFVec3f *spine = fieldOf<SoMFVec3f>(geometry, "spine");
            *made = crossSection && spine ? VrmlTriangles::extrusion(crossSection->getNum(), spine->getNum()) : 0;
            return *made;
        }
        if (type == "Text") {
            qint64 letters = 0;
            if (const SoMFString *strings = fieldOf<SoMFString>(geometry, "string")) {
                for (int i = 0; i < strings->getNum(); ++i) {
                    for (const char *c = (*strings)[i].getString(); *c; ++c)
                        letters += (uchar(*c) & 0xC0) != 0x80;
                }
            }
            *made = VrmlTriangles::text(letters);
            return *made;
        }
        return 0;
    }

    // What the node draws by itself.
    VrmlTally own(SoNode *node)
    {
        if (node->isOfType(SoVRMLInline::getClassTypeId()))
            return m_inlined.value(static_cast<SoVRMLInline *>(node)->getChildData());
        if (node->getTypeId() != SoVRMLShape::getClassTypeId())
            return {};
        SoSFNode *geometry = fieldOf<SoSFNode>(node, "geometry");
        if (!geometry || !geometry->getValue())
            return {1, 0};
        SoNode *value = geometry->getValue();
        qint64 made = 0;
        const qint64 triangles = trianglesOf(value, &made);
        if (made == 0)
            return {1, triangles};
        // An Extrusion or a Text counts once, however often it is drawn: Coin makes its triangles
        // once. Those of prototype instances (each a copy of its own, its values given only now) and
        // of IS fields were not known in the text.
        auto kept = m_made.constFind(value);
        if (kept == m_made.constEnd()) {
            const bool fits = VrmlTally::sum(m_madeTotal, made) <= m_limits.maxMadeTriangles;
            if (fits) {
                m_madeTotal += made;
            } else if (!std::exchange(m_toldMade, true)) {
                VrmlWarning warning{m_file, 0, 0,
                                    QStringLiteral("%1 of %2 triangles, past the %3 that Extrusion and Text nodes may "
                                                   "make together; left out")
                                        .arg(withArticle(nodeLabel(value).toUtf8()))
                                        .arg(made)
                                        .arg(m_limits.maxMadeTriangles)};
                warning.topLevel = m_top;
                m_warnings.append(warning);
            }
            kept = m_made.insert(value, fits);
        }
        if (*kept)
            return {1, triangles};
        geometry->setValue(nullptr);
        return {1, 0};
    }

    // Every node's count, below before above; m_order lists them so.
    void count(SoNode *root)
    {
        struct Frame
        {
            SoNode *node;
            std::vector<Link> links;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        // A node on the way down is counted as nothing until it is done: a link back up to it (which
        // the checks have cut already) adds nothing.
        const auto enter = [&](SoNode *node) {
            m_tally.insert(node, {});
            stack.push_back({node, drawnLinks(node), 0});
        };
        enter(root);
        while (!stack.empty()) {
            Frame &frame = stack.back();
            if (frame.next < frame.links.size()) {
                const Link link = frame.links[frame.next++];
                if (stack.size() == 1)
                    m_top = link.index;
                if (link.child && !m_tally.contains(link.child))
                    enter(link.child);
                continue;
            }
            VrmlTally tally = own(frame.node);
            // One of the levels is drawn at a time.
            const bool levels = frame.node->getTypeId() == SoVRMLLOD::getClassTypeId();
            for (const Link &link : frame.links) {
                const VrmlTally below = link.child ? m_tally.value(link.child) : VrmlTally();
                if (!levels) {
                    tally += below;
                } else {
                    tally.shapes = std::max(tally.shapes, below.shapes);
                    tally.triangles = std::max(tally.triangles, below.triangles);
                }
            }
            m_tally.insert(frame.node, tally);
            m_order.push_back(frame.node);
            stack.pop_back();
        }
    }

    // How many ways down from the root each node is drawn, up to two.
    void countPaths(SoNode *root)
    {
        m_paths.insert(root, 1);
        for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
            const int paths = m_paths.value(*it);
            for (const Link &link : drawnLinks(*it)) {
                if (link.child)
                    m_paths[link.child] = std::min(2, m_paths.value(link.child) + paths);
            }
        }
    }

    // Keeps what fits of a node that does not fit whole, in the order it is drawn, and returns what
    // it keeps: a node below it is entered in turn, a shape or an inlined file that does not fit
    // goes. A node drawn elsewhere too is entered as a copy of its own (its links shared), so that
    // it stays whole where it is drawn whole.
    VrmlTally cut(SoNode *node, bool top)
    {
        VrmlTally kept;
        std::vector<Link> gone;
        for (const Link &link : drawnLinks(node)) {
            if (!link.child)
                continue;
            if (top)
                m_top = link.index;
            const VrmlTally tally = m_tally.value(link.child);
            if (tally.fitsIn(m_room)) {
                m_room.shapes -= tally.shapes;
                m_room.triangles -= tally.triangles;
                kept += tally;
                continue;
            }
            if (m_firstCut < 0)
                m_firstCut = m_top;
            const QByteArray type = vrmlName(link.child);
            const bool whole = type == "Shape" || type == "Inline" || type == "LOD";
            // Once the room is used up, or after many copies, what does not fit simply goes.
            const bool room = m_room.shapes > 0 && m_room.triangles > 0 && m_copies < kMaxCopies;
            if (whole || !room || drawnLinks(link.child).empty()) {
                gone.push_back(link);
                continue;
            }
            SoNode *inside = link.child;
            if (m_paths.value(inside) > 1) {
                inside = static_cast<SoNode *>(inside->getTypeId().createInstance());
                inside->copyFieldValues(link.child);
                relink(node, link, inside);
                ++m_copies;
            }
            kept += cut(inside, false);
        }
        std::sort(gone.begin(), gone.end(), [](const Link &a, const Link &b) { return a.index > b.index; });
        for (const Link &link : gone) {
            // A top-level node leaves an empty group in its place, so that the others keep theirs.
            if (top)
                static_cast<SoGroup *>(node)->replaceChild(link.index, new SoVRMLGroup);
            else
                unlink(node, link);
        }
        return kept;
    }

    static void relink(SoNode *parent, const Link &link, SoNode *to)
    {
        if (!link.field)
            static_cast<SoGroup *>(parent)->replaceChild(link.index, to);
        else if (link.field->isOfType(SoSFNode::getClassTypeId()))
            static_cast<SoSFNode *>(link.field)->setValue(to);
        else
            static_cast<SoMFNode *>(link.field)->set1Value(link.index, to);
    }

    static constexpr int kMaxCopies = 10'000;

    QString m_file;
    const VrmlLimits &m_limits;
    const QHash<SoNode *, VrmlTally> &m_inlined;
    VrmlWarnings &m_warnings;
    QHash<SoNode *, VrmlTally> m_tally;
    std::vector<SoNode *> m_order;
    QHash<SoNode *, bool> m_made; // each Extrusion and Text met: whether it is kept
    qint64 m_madeTotal = 0;
    bool m_toldMade = false;
    QHash<SoNode *, int> m_paths;
    int m_copies = 0;
    VrmlTally m_room;
    int m_top = -1;
    int m_firstCut = -1;
};

} // namespace

SceneFacts checkScene(SoNode *root, const QString &file, VrmlWarnings &warnings)
{
    if (!root)
        return {};
    return Checker(file, warnings).run(root);
}

void leaveOutUnbounded(SoGroup *root, const QString &file, VrmlWarnings &warnings)
{
    const SbViewportRegion viewport;
    const auto finite = [&viewport](SoNode *node) {
        SoGetBoundingBoxAction action(viewport);
        action.apply(node);
        const SbBox3f box = action.getBoundingBox();
        const SbVec3f &low = box.getMin();
        const SbVec3f &high = box.getMax();
        // An empty box runs from the largest float to the lowest: no size to take.
        if (box.isEmpty())
            return true;
        for (int i = 0; i < 3; ++i) {
            if (!std::isfinite(low[i]) || !std::isfinite(high[i]) || !std::isfinite(high[i] - low[i]))
                return false;
        }
        return true;
    };
    if (finite(root))
        return;
    for (int i = 0; i < root->getNumChildren(); ++i) {
        SoNode *child = root->getChild(i);
        if (finite(child))
            continue;
        VrmlWarning warning{file, 0, 0,
                            QStringLiteral("%1 lies beyond the range of numbers (a position, size or scale too "
                                           "large), left out")
                                .arg(nodeLabel(child)),
                            VrmlProblem::OutOfRange};
        warning.topLevel = i;
        warnings << warning;
        root->replaceChild(i, new SoVRMLGroup);
    }
}

VrmlTally boundScene(SoGroup *root, const QString &file, const VrmlLimits &limits,
                     const QHash<SoNode *, VrmlTally> &inlined, VrmlWarnings &warnings)
{
    if (!root)
        return {};
    return Bounder(file, limits, inlined, warnings).run(root);
}

namespace {

// A Fog of visibilityRange 0 is no fog in VRML, but all fog to Coin: it is left out (an empty group
// in its place).
void leaveOutFogOfNoRange(const std::vector<FoundNode> &fogs)
{
    for (const FoundNode &f : fogs) {
        if (f.parent && static_cast<const SoVRMLFog *>(f.node)->visibilityRange.getValue() <= 0)
            f.parent->replaceChild(f.index, new SoVRMLGroup);
    }
}

// Lines and points are drawn in their material's emissive colour, unlit, and white without a
// material, as VRML has it (Coin draws them in the diffuse colour, or lit): each such Shape takes
// an appearance of its own that says so.
void colourLinesAndPoints(const std::vector<SoVRMLShape *> &shapes)
{
    QHash<SoNode *, SoNode *> made; // an appearance (or none) → the one lines and points take instead
    for (SoVRMLShape *shape : shapes) {
        const SoNode *geometry = shape->geometry.getValue();
        if (!geometry || !(geometry->isOfType(SoVRMLPointSet::getClassTypeId()) ||
                           geometry->isOfType(SoVRMLIndexedLineSet::getClassTypeId())))
            continue;
        SoNode *appearance = shape->appearance.getValue();
        SoNode *replacement = made.value(appearance);
        if (!replacement) {
            // Lines and points are not lit in VRML: they take the material's emissive colour, white
            // without a material. Coin draws them in the diffuse colour.
            auto *lines = new SoVRMLAppearance;
            auto *material = new SoVRMLMaterial;
            SbColor colour(1, 1, 1);
            if (appearance && appearance->isOfType(SoVRMLAppearance::getClassTypeId())) {
                const SoNode *given = static_cast<SoVRMLAppearance *>(appearance)->material.getValue();
                if (given && given->isOfType(SoVRMLMaterial::getClassTypeId())) {
                    const auto *m = static_cast<const SoVRMLMaterial *>(given);
                    colour = m->emissiveColor.getValue();
                    material->transparency = m->transparency.getValue();
                }
            }
            material->diffuseColor = colour;
            material->emissiveColor = colour;
            lines->material = material;
            replacement = lines;
            made.insert(appearance, replacement);
        }
        shape->appearance = replacement;
    }
}

// A textured IndexedFaceSet without texture coordinates takes VRML's.
void giveTexturesTheirDefaultCoordinates(const std::vector<SoVRMLShape *> &shapes)
{
    QSet<SoNode *> done;
    for (SoVRMLShape *shape : shapes) {
        const SoNode *appearance = shape->appearance.getValue();
        SoNode *geometry = shape->geometry.getValue();
        if (!appearance || !appearance->isOfType(SoVRMLAppearance::getClassTypeId()) ||
            !static_cast<const SoVRMLAppearance *>(appearance)->texture.getValue() || !geometry ||
            !geometry->isOfType(SoVRMLIndexedFaceSet::getClassTypeId()) || done.contains(geometry))
            continue;
        done.insert(geometry);
        auto *faces = static_cast<SoVRMLIndexedFaceSet *>(geometry);
        const SoNode *coord = faces->coord.getValue();
        if (faces->texCoord.getValue() || !coord || !coord->isOfType(SoVRMLCoordinate::getClassTypeId()))
            continue;
        const SoMFVec3f &points = static_cast<const SoVRMLCoordinate *>(coord)->point;
        if (points.getNum() == 0)
            continue;
        SbBox3f box;
        for (int i = 0; i < points.getNum(); ++i)
            box.extendBy(points[i]);
        const SbVec3f size = box.getMax() - box.getMin();
        // S along the longest side of the bounding box, T along the next; ties go to x, then y, then z
        // (Coin breaks them the other way, and a square turns its image over).
        std::array<int, 3> sides{0, 1, 2};
        std::stable_sort(sides.begin(), sides.end(), [&](int a, int b) { return size[a] > size[b]; });
        const int s = sides[0], t = sides[1];
        if (!(size[s] > 0) || !std::isfinite(size[s]))
            continue;
        auto *coordinates = new SoVRMLTextureCoordinate;
        coordinates->point.setNum(points.getNum());
        SbVec2f *out = coordinates->point.startEditing();
        for (int i = 0; i < points.getNum(); ++i) {
            const SbVec3f p = points[i] - box.getMin();
            out[i] = SbVec2f(p[s] / size[s], p[t] / size[s]);
        }
        coordinates->point.finishEditing();
        faces->texCoord = coordinates;
    }
}

} // namespace

void drawAsVrmlDoes(SoNode *root)
{
    std::vector<FoundNode> fogs;
    std::vector<SoVRMLShape *> shapes; // each once, though a shared one stands in several places
    QSet<SoNode *> seen;
    for (const FoundNode &f : nodesOfType(
             root, {SoVRMLFog::getClassTypeId(), SoVRMLShape::getClassTypeId(), SoVRMLViewpoint::getClassTypeId()})) {
        if (f.node->isOfType(SoVRMLFog::getClassTypeId())) {
            fogs.push_back(f);
        } else if (f.node->isOfType(SoVRMLViewpoint::getClassTypeId())) {
            // A Viewpoint stands 10 units along z unless its file says otherwise (Coin puts it at
            // the origin).
            auto *viewpoint = static_cast<SoVRMLViewpoint *>(f.node);
            if (viewpoint->position.isDefault())
                viewpoint->position.setValue(0, 0, 10);
        } else if (!seen.contains(f.node)) {
            seen.insert(f.node);
            shapes.push_back(static_cast<SoVRMLShape *>(f.node));
        }
    }
    leaveOutFogOfNoRange(fogs);
    colourLinesAndPoints(shapes);
    giveTexturesTheirDefaultCoordinates(shapes);
}
