/*
 * Draws the children of a group that consist only of VRML Transforms, Groups and plain primitive
 * Shapes as a few vertex arrays, instead of letting Coin traverse each shape. build runs a
 * callback traversal over a temporary root whose first node copies the frame's view into the
 * traversal. It collects triangles by material class, reuses one tessellation per primitive key,
 * and places each copy in the group's space with the diffuse colour per vertex. draw rebuilds when
 * the detail, the size on screen or the group's structure has changed; a merged Transform whose
 * own fields changed is drawn through an extra matrix found by findMoves instead. draw returns
 * which children it drew, and process-wide counters keep the number of builds, shapes gathered and
 * bytes held.
 */
#include "render/mergeddrawing.h"

#include "vrml/coinref.h"

#include <Inventor/SbBox3f.h>
#include <Inventor/SbViewVolume.h>
#include <Inventor/SbViewportRegion.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/VRMLnodes/SoVRMLAppearance.h>
#include <Inventor/VRMLnodes/SoVRMLBox.h>
#include <Inventor/VRMLnodes/SoVRMLCone.h>
#include <Inventor/VRMLnodes/SoVRMLCylinder.h>
#include <Inventor/VRMLnodes/SoVRMLGroup.h>
#include <Inventor/VRMLnodes/SoVRMLMaterial.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/VRMLnodes/SoVRMLSphere.h>
#include <Inventor/VRMLnodes/SoVRMLTransform.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/elements/SoComplexityElement.h>
#include <Inventor/elements/SoComplexityTypeElement.h>
#include <Inventor/elements/SoModelMatrixElement.h>
#include <Inventor/elements/SoProjectionMatrixElement.h>
#include <Inventor/elements/SoViewVolumeElement.h>
#include <Inventor/elements/SoViewingMatrixElement.h>
#include <Inventor/elements/SoViewportRegionElement.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/nodes/SoCallback.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>

#include <QtGui/qopengl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace {

// Read by mergedDrawing and written by setMergedDrawing; the three counters below are shared by
// every MergedGeometry: build adds to them, and build and the destructor take out the bytes they
// held.
std::atomic<bool> g_merged{true};
std::atomic<long long> g_builds{0};
std::atomic<long long> g_shapes{0};
std::atomic<long long> g_bytes{0};

// How far the group's size on screen may change before its arrays are tessellated again.
constexpr float kScaleSlack = 1.5f;

// The exact type, so a subclass of any node type named here is refused, not treated as its base.
bool isExactly(const SoNode *node, SoType type)
{
    return node->getTypeId() == type;
}

bool isPrimitive(const SoNode *node)
{
    return isExactly(node, SoVRMLBox::getClassTypeId()) || isExactly(node, SoVRMLSphere::getClassTypeId()) ||
           isExactly(node, SoVRMLCone::getClassTypeId()) || isExactly(node, SoVRMLCylinder::getClassTypeId());
}

// A lit, opaque, untextured Shape of a primitive.
bool isPlainShape(const SoVRMLShape *shape)
{
    // Any missing geometry, appearance or material, a texture, or a transparency above zero makes
    // the shape unmergeable; shapeBegins relies on this when it dereferences appearance and
    // material unchecked.
    const SoNode *geometry = shape->geometry.getValue();
    const SoNode *appearance = shape->appearance.getValue();
    if (!geometry || !isPrimitive(geometry) || !appearance ||
        !isExactly(appearance, SoVRMLAppearance::getClassTypeId()))
        return false;
    const auto *look = static_cast<const SoVRMLAppearance *>(appearance);
    const SoNode *material = look->material.getValue();
    return !look->texture.getValue() && material && isExactly(material, SoVRMLMaterial::getClassTypeId()) &&
           static_cast<const SoVRMLMaterial *>(material)->transparency.getValue() <= 0.0f;
}

// What the gathering traversal sees of the frame: the view, the group's place and the detail.
struct FrameView
{
    SbViewVolume volume;
    SbViewportRegion viewport;
    SbMatrix viewing;
    SbMatrix projection;
    SbMatrix model;
    float complexity = 0.5f;
    SoComplexityTypeElement::Type complexityType = SoComplexityTypeElement::OBJECT_SPACE;
};

// The callback node at the front of the gathering root: it gives the callback action the render
// action's viewport, view, matrices and detail. Coin then picks the same detail it would draw
// with, and getModelMatrix includes the group's place, which toGroup later removes. It does
// nothing for any other action.
void setFrameView(void *data, SoAction *action)
{
    if (!action->isOfType(SoCallbackAction::getClassTypeId()))
        return;
    const auto *view = static_cast<const FrameView *>(data);
    SoState *state = action->getState();
    SoNode *node = action->getCurPathTail();
    SoViewportRegionElement::set(state, view->viewport);
    SoViewVolumeElement::set(state, node, view->volume);
    SoViewingMatrixElement::set(state, node, view->viewing);
    SoProjectionMatrixElement::set(state, node, view->projection);
    SoModelMatrixElement::set(state, node, view->model);
    SoComplexityTypeElement::set(state, view->complexityType);
    SoComplexityElement::set(state, view->complexity);
}

using ClassKey = std::array<float, 8>;

// Compared byte for byte, so two corners are one only when all six floats are bit-identical.
struct CornerKey
{
    float values[6];
    bool operator==(const CornerKey &other) const { return std::memcmp(values, other.values, sizeof values) == 0; }
};

struct CornerHash
{
    // FNV-1a over the same bytes that operator== compares, so equal keys always hash alike.
    size_t operator()(const CornerKey &key) const
    {
        size_t hash = 1469598103934665603ull;
        const auto *bytes = reinterpret_cast<const unsigned char *>(key.values);
        for (size_t i = 0; i < sizeof key.values; ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;
        return hash;
    }
};

} // namespace

void setMergedDrawing(bool on)
{
    g_merged = on;
}

bool mergedDrawing()
{
    return g_merged;
}

// Each counter is read on its own, so the three need not come from the same moment.
MergedDrawingCounts mergedDrawingCounts()
{
    return {g_builds, g_shapes, g_bytes};
}

// Walks the subtree depth first without recursion; children are pushed last to first so they are
// visited in file order. Only nodes with more than one reference can be met twice, so only those
// are remembered. Null children are skipped, any node other than a Transform, Group or plain Shape
// refuses the whole subtree, and a subtree with no Shape at all is refused too. Example: Transform
// { Shape { Box } } is merged, an empty Group is not, and a Transform holding a Shape and a light
// is not.
bool drawsMerged(SoNode *node)
{
    std::vector<SoNode *> next{node};
    std::unordered_set<SoNode *> seen;
    bool shapes = false;
    while (!next.empty()) {
        SoNode *at = next.back();
        next.pop_back();
        if (!at || (at->getRefCount() > 1 && !seen.insert(at).second))
            continue;
        if (isExactly(at, SoVRMLShape::getClassTypeId())) {
            if (!isPlainShape(static_cast<SoVRMLShape *>(at)))
                return false;
            shapes = true;
        } else if (isExactly(at, SoVRMLTransform::getClassTypeId()) || isExactly(at, SoVRMLGroup::getClassTypeId())) {
            const SoChildList *children = at->getChildren();
            // A node without a child list starts the loop at -1 and adds nothing.
            for (int i = children ? children->getLength() - 1 : -1; i >= 0; --i)
                next.push_back((*children)[i]);
        } else {
            return false;
        }
    }
    return shapes;
}

namespace {

// Coin's own choice of detail for a shape, by its size on screen where the view asks for that.
struct DetailOf : SoShape
{
    // Deriving from SoShape gives access to the protected getComplexityValue through a member
    // pointer, which is then called on any shape.
    static float of(SoShape *shape, SoAction *action)
    {
        float (SoShape::*detail)(SoAction *) = &DetailOf::getComplexityValue;
        return (shape->*detail)(action);
    }
};

// What the triangles of a primitive depend on: its kind, its fields and the segments Coin makes of
// its round parts at the detail it chooses. The same key, the same triangles (two keys may still
// stand for the same ones).
struct PrimitiveKey
{
    // The pointer to the type's name string stands for the kind of primitive.
    const void *type = nullptr;
    float a = 0, b = 0, c = 0;
    int parts = 0;
    int segments = 0;
    // The defaulted ordering lets the key index the std::map of tessellations.
    auto operator<=>(const PrimitiveKey &) const = default;
};

PrimitiveKey primitiveKey(SoNode *geometry, SoAction *action)
{
    PrimitiveKey key;
    key.type = geometry->getTypeId().getName().getString();
    // Coin makes 30 * detail segments of a sphere's circles, 40 * detail of a cone's or cylinder's.
    const auto segments = [&](float perDetail) {
        const double detail = DetailOf::of(static_cast<SoShape *>(geometry), action);
        // The product is truncated, and clamped first so a huge detail stays within int. Example:
        // detail 0.5 gives a sphere 15 segments and a cylinder 20.
        return int(std::min(perDetail * detail, 1e6));
    };
    if (geometry->isOfType(SoVRMLSphere::getClassTypeId())) {
        key.a = static_cast<SoVRMLSphere *>(geometry)->radius.getValue();
        key.segments = segments(30.0f);
    } else if (geometry->isOfType(SoVRMLBox::getClassTypeId())) {
        // A box's triangles do not depend on detail, so its key keeps zero segments.
        const SbVec3f &size = static_cast<SoVRMLBox *>(geometry)->size.getValue();
        key.a = size[0];
        key.b = size[1];
        key.c = size[2];
    } else if (geometry->isOfType(SoVRMLCone::getClassTypeId())) {
        const auto *cone = static_cast<SoVRMLCone *>(geometry);
        key.a = cone->bottomRadius.getValue();
        key.b = cone->height.getValue();
        // Bits: 1 side, 2 top, 4 bottom; a cone has no top, so bit 2 stays clear.
        key.parts = (cone->side.getValue() ? 1 : 0) | (cone->bottom.getValue() ? 4 : 0);
        key.segments = segments(40.0f);
    } else if (geometry->isOfType(SoVRMLCylinder::getClassTypeId())) {
        const auto *cylinder = static_cast<SoVRMLCylinder *>(geometry);
        key.a = cylinder->radius.getValue();
        key.b = cylinder->height.getValue();
        key.parts = (cylinder->side.getValue() ? 1 : 0) | (cylinder->top.getValue() ? 2 : 0) |
                    (cylinder->bottom.getValue() ? 4 : 0);
        key.segments = segments(40.0f);
    }
    return key;
}

// A primitive's triangles in its own space, as Coin generates them: distinct corners (point and
// normal) and three indices to them per triangle.
struct Tessellation
{
    std::vector<SbVec3f> points;
    std::vector<SbVec3f> normals;
    std::vector<std::uint32_t> indices;
};

// Gathers the triangles of the shapes a callback traversal meets, by material class. Coin
// tessellates each kind and size of primitive at each detail once; the other shapes like it take
// its triangles through their own matrix.
struct Gathering
{
    struct Segment
    {
        std::uint32_t child = 0; // among the merged children
        std::uint32_t first = 0; // into the part's indices
        std::uint32_t count = 0;
    };
    struct Part
    {
        std::vector<std::uint32_t> indices;
        std::vector<Segment> segments;
    };
    // The inverse of the group's model matrix at build time, taking away what setFrameView put in.
    SbMatrix toGroup; // from the space the callback action reports to the group's
    std::uint8_t colour[4] = {0, 0, 0, 255};
    // The part of the current shape's material class, set by shapeBegins.
    Part *part = nullptr;
    // An index into the merged children only; build maps it back to the child's place in the
    // group.
    std::uint32_t child = 0; // the merged child the shape is drawn by
    SbMatrix shapeToGroup;
    Tessellation *recording = nullptr; // the shape's triangles, when Coin makes them
    // Ordered by key, so build lays out and draw draws the classes in key order.
    std::map<ClassKey, Part> parts;
    std::map<PrimitiveKey, Tessellation> tessellations;
    std::vector<MergedVertex> *vertices = nullptr;
    // Cleared for each new recording, so indices count from that tessellation's first corner.
    std::unordered_map<CornerKey, std::uint32_t, CornerHash> corners; // of the tessellation recorded
    long long shapes = 0;

    // The shape's triangles in the group, from its tessellation.
    void place(const Tessellation &t)
    {
        // Normals go through the inverse transpose so they stay perpendicular under uneven scale,
        // and are normalized afterwards.
        const SbMatrix normalToGroup = shapeToGroup.inverse().transpose();
        // Each placement appends its own copy of the corners. Example: a 24-corner tessellation
        // placed twice fills vertices 0 to 23, then 24 to 47, and the second copy's indices are
        // offset by 24.
        const auto first = std::uint32_t(vertices->size());
        for (size_t i = 0; i < t.points.size(); ++i) {
            MergedVertex vertex;
            SbVec3f position, normal;
            shapeToGroup.multVecMatrix(t.points[i], position);
            normalToGroup.multDirMatrix(t.normals[i], normal);
            normal.normalize();
            for (int k = 0; k < 3; ++k) {
                vertex.position[k] = position[k];
                vertex.normal[k] = normal[k];
            }
            std::memcpy(vertex.colour, colour, sizeof vertex.colour);
            vertices->push_back(vertex);
        }
        const auto start = std::uint32_t(part->indices.size());
        for (const std::uint32_t index : t.indices)
            part->indices.push_back(first + index);
        const auto count = std::uint32_t(t.indices.size());
        // Placements of the same child that follow one another in a part share one segment, so a
        // Transform with three shapes of one class makes one segment.
        if (!part->segments.empty() && part->segments.back().child == child)
            part->segments.back().count += count;
        else
            part->segments.push_back({child, start, count});
    }
};

SoCallbackAction::Response shapeBegins(void *data, SoCallbackAction *action, const SoNode *node)
{
    auto *g = static_cast<Gathering *>(data);
    ++g->shapes;
    const auto *shape = static_cast<const SoVRMLShape *>(node);
    const auto *look = static_cast<const SoVRMLAppearance *>(shape->appearance.getValue());
    // The casts are unchecked: only subtrees accepted by drawsMerged are on the root, so every
    // Shape here is plain.
    const auto *material = static_cast<const SoVRMLMaterial *>(look->material.getValue());
    const SbColor diffuse = material->diffuseColor.getValue();
    const SbColor specular = material->specularColor.getValue();
    const SbColor emissive = material->emissiveColor.getValue();
    // Everything of the material except the diffuse colour, which the vertices carry, so shapes
    // differing only in diffuse colour share one class and one draw.
    const ClassKey key{material->ambientIntensity.getValue(),
                       specular[0],
                       specular[1],
                       specular[2],
                       emissive[0],
                       emissive[1],
                       emissive[2],
                       material->shininess.getValue()};
    g->part = &g->parts[key];
    // The root holds the frame's setup, then the merged children.
    g->child = std::uint32_t(std::max(0, action->getCurPath()->getIndex(1) - 1));
    for (int i = 0; i < 3; ++i)
        g->colour[i] = std::uint8_t(std::lround(std::clamp(diffuse[i], 0.0f, 1.0f) * 255.0f));
    // Row-vector order: the traversal's model matrix is applied first, then toGroup takes the
    // group's place back out.
    g->shapeToGroup = action->getModelMatrix() * g->toGroup;
    const auto [it, added] = g->tessellations.try_emplace(primitiveKey(shape->geometry.getValue(), action));
    // A tessellation already made is placed at once and the shape pruned, so Coin generates no
    // triangles for it; recording stays null, so shapeEnds places nothing more.
    if (!added) {
        g->place(it->second);
        return SoCallbackAction::PRUNE;
    }
    // A new key: the triangle callback records Coin's triangles into it, and shapeEnds places the
    // finished tessellation.
    g->recording = &it->second;
    g->corners.clear();
    return SoCallbackAction::CONTINUE;
}

SoCallbackAction::Response shapeEnds(void *data, SoCallbackAction *, const SoNode *)
{
    auto *g = static_cast<Gathering *>(data);
    if (g->recording)
        g->place(*g->recording);
    g->recording = nullptr;
    return SoCallbackAction::CONTINUE;
}

void triangle(void *data, SoCallbackAction *, const SoPrimitiveVertex *a, const SoPrimitiveVertex *b,
              const SoPrimitiveVertex *c)
{
    auto *g = static_cast<Gathering *>(data);
    Tessellation *t = g->recording;
    // Triangles arrive only while a shape is being recorded; outside that they are ignored.
    if (!t)
        return;
    for (const SoPrimitiveVertex *v : {a, b, c}) {
        const SbVec3f &p = v->getPoint();
        const SbVec3f &n = v->getNormal();
        const CornerKey key{{p[0], p[1], p[2], n[0], n[1], n[2]}};
        // A point that appears with another normal, as on another face, stays a separate corner,
        // while corners shared within one smooth or flat patch are stored once.
        const auto [it, added] = g->corners.try_emplace(key, std::uint32_t(t->points.size()));
        if (added) {
            t->points.push_back(p);
            t->normals.push_back(n);
        }
        t->indices.push_back(it->second);
    }
}

// What a Transform's own fields make of the space of its children.
SbMatrix matrixOf(const SoVRMLTransform *transform)
{
    // Only the Transform's own fields, including center and scaleOrientation, not the matrices of
    // its parents.
    SbMatrix matrix;
    matrix.setTransform(transform->translation.getValue(), transform->rotation.getValue(), transform->scale.getValue(),
                        transform->scaleOrientation.getValue(), transform->center.getValue());
    return matrix;
}

// Two matrices that place vertices the same to far below a pixel.
bool nearlySame(const SbMatrix &a, const SbMatrix &b)
{
    // Starting largest at 1 makes the tolerance absolute (1e-6) for small entries and relative for
    // large ones. Example: entries up to 1000 allow a difference of 1e-3.
    float largest = 1;
    float difference = 0;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            largest = std::max({largest, std::abs(a[i][j]), std::abs(b[i][j])});
            difference = std::max(difference, std::abs(a[i][j] - b[i][j]));
        }
    }
    return difference <= 1e-6f * largest;
}

} // namespace

MergedGeometry::~MergedGeometry()
{
    g_bytes -= static_cast<long long>(bytes());
}

std::size_t MergedGeometry::bytes() const
{
    // Capacity, not size, so reserved memory is counted; build shrinks the vertices so the count
    // is close to what is used.
    return m_vertices.capacity() * sizeof(MergedVertex) + m_indices.capacity() * sizeof(std::uint32_t);
}

// Rebuilds everything from the group as it is now. The frame's state is copied first, because the
// gathering traversal is a separate action that would otherwise see a default view and choose a
// different detail.
void MergedGeometry::build(SoGroup *group, SoGLRenderAction *action, float scale)
{
    SoState *state = action->getState();
    FrameView view;
    view.volume = SoViewVolumeElement::get(state);
    view.viewport = SoViewportRegionElement::get(state);
    view.viewing = SoViewingMatrixElement::get(state);
    view.projection = SoProjectionMatrixElement::get(state);
    view.model = SoModelMatrixElement::get(state);
    view.complexity = SoComplexityElement::get(state);
    view.complexityType = SoComplexityTypeElement::get(state);

    // The old arrays leave the global tally before they are cleared; the new size is added at the
    // end.
    g_bytes -= static_cast<long long>(bytes());
    const int count = group->getNumChildren();
    // Every child, merged or not, gets its node and id recorded so findMoves can tell when any
    // child was replaced or changed.
    m_merged.assign(size_t(count), false);
    m_children.assign(size_t(count), Child());
    m_below.clear();
    std::vector<std::uint32_t> mergedChildren; // their places in the group
    CoinRef<SoSeparator> root(new SoSeparator);
    auto *setup = new SoCallback;
    // The callback holds the address of the local view, which lives only while the root is applied
    // below.
    setup->setCallback(setFrameView, &view);
    root->addChild(setup);
    for (int i = 0; i < count; ++i) {
        SoNode *child = group->getChild(i);
        Child &kept = m_children[size_t(i)];
        kept.node = child;
        kept.id = child->getNodeId();
        // Children refused here are left for the caller to draw.
        if (!drawsMerged(child))
            continue;
        m_merged[size_t(i)] = true;
        mergedChildren.push_back(std::uint32_t(i));
        root->addChild(child);
        // Only a merged Transform gets a matrix to undo and a list of its direct children, so
        // findMoves can move it without a rebuild.
        if (isExactly(child, SoVRMLTransform::getClassTypeId())) {
            const auto *transform = static_cast<SoVRMLTransform *>(child);
            const SbMatrix matrix = matrixOf(transform);
            // A flattening transform cannot be undone: a change of it builds the arrays again.
            kept.movable = std::abs(matrix.det4()) > 1e-12f;
            // Undoes the built place; an unmovable transform keeps identity, since findMoves
            // refuses to move it anyway.
            kept.unplaced = kept.movable ? matrix.inverse() : SbMatrix::identity();
            // The direct children and their ids at build time; findMoves treats any difference in
            // them as a reason to rebuild.
            kept.firstBelow = std::uint32_t(m_below.size());
            kept.below = std::uint32_t(transform->getNumChildren());
            for (int k = 0; k < transform->getNumChildren(); ++k)
                m_below.push_back({transform->getChild(k), transform->getChild(k)->getNodeId()});
        }
    }

    m_vertices.clear();
    m_indices.clear();
    m_classes.clear();
    m_segments.clear();
    Gathering g;
    g.toGroup = view.model.inverse();
    g.vertices = &m_vertices;
    SoCallbackAction gather(view.viewport);
    gather.addPreCallback(SoVRMLShape::getClassTypeId(), shapeBegins, &g);
    gather.addPostCallback(SoVRMLShape::getClassTypeId(), shapeEnds, &g);
    gather.addTriangleCallback(SoShape::getClassTypeId(), triangle, &g);
    gather.apply(root.get());

    // The exact total is reserved, so m_indices needs no shrinking.
    size_t indexCount = 0;
    for (const auto &[key, part] : g.parts)
        indexCount += part.indices.size();
    m_indices.reserve(indexCount);
    // The centre of the merged vertices, in the group's space, is where draw measures the size on
    // screen; with nothing merged it is the origin.
    SbBox3f box;
    for (const MergedVertex &v : m_vertices)
        box.extendBy(SbVec3f(v.position));
    m_centre = box.isEmpty() ? SbVec3f(0, 0, 0) : box.getCenter();
    // Each class's indices are contiguous in m_indices, and its segments, in order, point into
    // that range with the child's place in the group.
    for (const auto &[key, part] : g.parts) {
        Class drawn;
        std::copy(key.begin(), key.end(), drawn.key);
        drawn.first = std::uint32_t(m_indices.size());
        drawn.count = std::uint32_t(part.indices.size());
        drawn.firstSegment = std::uint32_t(m_segments.size());
        drawn.segments = std::uint32_t(part.segments.size());
        for (const Gathering::Segment &segment : part.segments)
            m_segments.push_back({mergedChildren[segment.child], drawn.first + segment.first, segment.count});
        m_indices.insert(m_indices.end(), part.indices.begin(), part.indices.end());
        m_classes.push_back(drawn);
    }
    m_vertices.shrink_to_fit();
    m_moves.clear();
    // No child counts as moved after a build, and m_checkedId equals m_builtId so findMoves runs
    // only once the group's id changes again.
    m_moved.assign(size_t(count), false);
    m_anyMoved = false;
    m_builtId = group->getNodeId();
    m_checkedId = m_builtId;
    m_builtComplexity = view.complexity;
    m_builtComplexityType = int(view.complexityType);
    // Zero when the detail does not follow the size on screen.
    m_builtScale = scale;
    m_built = true;
    ++m_builds;
    ++g_builds;
    g_bytes += static_cast<long long>(bytes());
    g_shapes += g.shapes;
}

// The returned flags tell the caller which children were drawn here; the others are left to Coin.
const std::vector<bool> &MergedGeometry::draw(SoGroup *group, SoGLRenderAction *action)
{
    SoState *state = action->getState();
    const SoComplexityTypeElement::Type complexityType = SoComplexityTypeElement::get(state);
    // Pixels a unit covers at the centre of what is merged: what Coin's detail by size on screen
    // follows.
    float scale = 0;
    if (complexityType == SoComplexityTypeElement::SCREEN_SPACE) {
        SbVec3f centre;
        SoModelMatrixElement::get(state).multVecMatrix(m_centre, centre);
        // The world length that spans the viewport's height at the centre. Example: 800 pixels
        // over 4 units gives 200 pixels per unit.
        const float world = SoViewVolumeElement::get(state).getWorldToScreenScale(centre, 1.0f);
        const float pixels = float(SoViewportRegionElement::get(state).getViewportSizePixels()[1]);
        scale = world > 0 && std::isfinite(world) ? pixels / world : 0;
    }
    // Example: built at 200 pixels per unit, the arrays are tessellated again above 300 or below
    // about 133.
    const bool rescaled =
        scale > 0 && m_builtScale > 0 && (scale > m_builtScale * kScaleSlack || scale * kScaleSlack < m_builtScale);
    // Also stale when the detail, its type or the number of children changed, or when the detail
    // switched to or from following screen size.
    bool stale = !m_built || rescaled || SoComplexityElement::get(state) != m_builtComplexity ||
                 int(complexityType) != m_builtComplexityType || (scale > 0) != (m_builtScale > 0) ||
                 m_merged.size() != size_t(group->getNumChildren());
    // The moves are worked out only when the group's id has changed since the last check; a false
    // result from findMoves forces a rebuild.
    if (!stale && group->getNodeId() != m_checkedId) {
        stale = !findMoves(group);
        m_checkedId = group->getNodeId();
    }
    if (stale) {
        build(group, action, scale);
        // The centre was unknown before the first build.
        if (scale > 0 && m_builds == 1) {
            SbVec3f centre;
            SoModelMatrixElement::get(state).multVecMatrix(m_centre, centre);
            const float world = SoViewVolumeElement::get(state).getWorldToScreenScale(centre, 1.0f);
            if (world > 0 && std::isfinite(world))
                m_builtScale = float(SoViewportRegionElement::get(state).getViewportSizePixels()[1]) / world;
        }
    }
    // Nothing merged draws anything, so the GL state is left untouched.
    if (m_indices.empty())
        return m_merged;

    // Coin keeps its own idea of the GL state: everything set here goes back as it was.
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT | GL_POLYGON_BIT | GL_TRANSFORM_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    // One-sided lighting goes with the back faces culled just below.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    // Primitive shapes are closed: Coin culls their back faces too.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    // A material's ambient colour is its ambient intensity times its diffuse colour, and the
    // vertices carry the diffuse colour: the ambient light is scaled by the intensity instead.
    GLint maxLights = 8;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    GLfloat modelAmbient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, modelAmbient);
    struct LightAmbient
    {
        GLenum light;
        GLfloat ambient[4];
    };
    std::vector<LightAmbient> lights;
    // The ambient of each enabled light is kept unscaled, so each class scales from the original
    // and not from the previous class's value; the pushed lighting bit restores all of it at the
    // end.
    for (GLint i = 0; i < maxLights; ++i) {
        const GLenum light = GLenum(GL_LIGHT0 + i);
        if (glIsEnabled(light)) {
            LightAmbient a{light, {}};
            glGetLightfv(light, GL_AMBIENT, a.ambient);
            lights.push_back(a);
        }
    }
    // Alpha is kept as it is.
    const auto scaled = [](const GLfloat *colour, float by) {
        return std::array<GLfloat, 4>{colour[0] * by, colour[1] * by, colour[2] * by, colour[3]};
    };

    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Interleaved arrays in client memory, one stride of MergedVertex for all three attributes.
    const auto *base = reinterpret_cast<const char *>(m_vertices.data());
    glVertexPointer(3, GL_FLOAT, sizeof(MergedVertex), base + offsetof(MergedVertex, position));
    glNormalPointer(GL_FLOAT, sizeof(MergedVertex), base + offsetof(MergedVertex, normal));
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(MergedVertex), base + offsetof(MergedVertex, colour));
    glMatrixMode(GL_MODELVIEW);
    for (const Class &drawn : m_classes) {
        // Example: an ambient intensity of 0.2 with a model ambient of 0.2 gives 0.04.
        const float ambient = drawn.key[0];
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, scaled(modelAmbient, ambient).data());
        for (const LightAmbient &light : lights)
            glLightfv(light.light, GL_AMBIENT, scaled(light.ambient, ambient).data());
        const GLfloat specular[4] = {drawn.key[1], drawn.key[2], drawn.key[3], 1};
        const GLfloat emissive[4] = {drawn.key[4], drawn.key[5], drawn.key[6], 1};
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
        glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emissive);
        // VRML shininess runs from 0 to 1 and GL's from 0 to 128. Example: 0.2 gives 25.6.
        glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(drawn.key[7], 0.0f, 1.0f) * 128.0f);
        // With no moves, each class is a single draw of its whole index range.
        if (!m_anyMoved) {
            glDrawElements(GL_TRIANGLES, GLsizei(drawn.count), GL_UNSIGNED_INT, m_indices.data() + drawn.first);
            continue;
        }
        // Runs of children left where they were built, or moved alike, each in one draw.
        const Segment *segment = m_segments.data() + drawn.firstSegment;
        const Segment *const end = segment + drawn.segments;
        while (segment != end) {
            const std::uint32_t child = segment->child;
            const bool moved = m_moved[child];
            const std::uint32_t first = segment->first;
            std::uint32_t count = 0;
            for (; segment != end; ++segment) {
                const bool alike =
                    m_moved[segment->child] == moved && (!moved || nearlySame(m_moves[segment->child], m_moves[child]));
                if (!alike)
                    break;
                count += segment->count;
            }
            if (moved) {
                glPushMatrix();
                // The move is applied in the group's space, before the vertices that are already
                // placed there.
                glMultMatrixf(m_moves[child][0]);
            }
            glDrawElements(GL_TRIANGLES, GLsizei(count), GL_UNSIGNED_INT, m_indices.data() + first);
            if (moved)
                glPopMatrix();
        }
    }
    glPopClientAttrib();
    glPopAttrib();
    return m_merged;
}

// Returns false when only a rebuild will do: the number of children changed, a child was replaced,
// a changed merged child cannot be moved, or its direct children differ. Otherwise it fills
// m_moves and m_moved for draw.
bool MergedGeometry::findMoves(SoGroup *group)
{
    const int count = group->getNumChildren();
    if (size_t(count) != m_children.size())
        return false;
    m_moves.resize(size_t(count));
    m_anyMoved = false;
    for (int i = 0; i < count; ++i) {
        const Child &kept = m_children[size_t(i)];
        SoNode *child = group->getChild(i);
        if (child != kept.node)
            return false;
        m_moved[size_t(i)] = false;
        // Coin draws the children not merged, as they are now.
        if (child->getNodeId() == kept.id || !m_merged[size_t(i)])
            continue;
        if (!kept.movable)
            return false;
        const auto *transform = static_cast<SoVRMLTransform *>(child);
        if (transform->getNumChildren() != int(kept.below))
            return false;
        for (std::uint32_t k = 0; k < kept.below; ++k) {
            const Below &below = m_below[kept.firstBelow + k];
            SoNode *now = transform->getChild(int(k));
            if (now != below.node || now->getNodeId() != below.id)
                return false;
        }
        // Coin's matrices act on row vectors: the built place is undone first.
        const SbMatrix move = kept.unplaced * matrixOf(transform);
        // A transform put back where it was built counts as unmoved.
        if (nearlySame(move, SbMatrix::identity()))
            continue;
        m_moves[size_t(i)] = move;
        m_moved[size_t(i)] = true;
        m_anyMoved = true;
    }
    return true;
}
