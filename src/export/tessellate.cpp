#include "export/tessellate.h"

#include "vrml/vrmlsetup.h"

#include <Inventor/SbImage.h>
#include <Inventor/SoFullPath.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/VRMLnodes/SoVRMLAppearance.h>
#include <Inventor/VRMLnodes/SoVRMLBox.h>
#include <Inventor/VRMLnodes/SoVRMLCone.h>
#include <Inventor/VRMLnodes/SoVRMLCylinder.h>
#include <Inventor/VRMLnodes/SoVRMLImageTexture.h>
#include <Inventor/VRMLnodes/SoVRMLInline.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/VRMLnodes/SoVRMLSphere.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/elements/SoComplexityElement.h>
#include <Inventor/fields/SoSFBool.h>
#include <Inventor/nodes/SoComplexity.h>
#include <Inventor/nodes/SoShape.h>

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

namespace {

// Room for more elements, growing by doubling: one component can gather the triangles of many
// shapes, and growing by exactly what each shape adds would copy everything so far every time.
template <typename T>
void reserveMore(std::vector<T> &values, size_t more)
{
    const size_t wanted = values.size() + more;
    if (wanted > values.capacity())
        values.reserve(std::max(wanted, values.capacity() * 2));
}

// One corner of a triangle as Coin gives it, in the shape's own coordinates.
struct RawVertex
{
    float p[3];
    float n[3];
    float t[2];
};
static_assert(sizeof(RawVertex) == 8 * sizeof(float), "compared and hashed as plain bytes");

bool samePoint(const RawVertex &a, const RawVertex &b)
{
    return a.p[0] == b.p[0] && a.p[1] == b.p[1] && a.p[2] == b.p[2];
}

bool flagField(const SoNode *node, const char *name, bool otherwise)
{
    const SoField *field = node->getField(name);
    if (!field || !field->isOfType(SoSFBool::getClassTypeId()))
        return otherwise;
    return static_cast<const SoSFBool *>(field)->getValue();
}

// A shape's own triangles: its distinct corners and three indices to them per triangle.
struct Triangles
{
    std::vector<RawVertex> corners;
    std::vector<std::uint32_t> indices;
};

// What the triangles of a primitive shape depend on: the same key, the same triangles.
struct PrimitiveKey
{
    int kind = 0;
    float a = 0, b = 0, c = 0;
    int parts = 0; // side, top, bottom
    float complexity = 0;
    bool textured = false;
    auto operator<=>(const PrimitiveKey &) const = default;
};

std::optional<PrimitiveKey> primitiveKey(const SoNode *geometry, float complexity, bool textured)
{
    PrimitiveKey key;
    key.complexity = complexity;
    key.textured = textured;
    if (geometry->isOfType(SoVRMLSphere::getClassTypeId())) {
        key.kind = 1;
        key.a = static_cast<const SoVRMLSphere *>(geometry)->radius.getValue();
    } else if (geometry->isOfType(SoVRMLBox::getClassTypeId())) {
        const SbVec3f &size = static_cast<const SoVRMLBox *>(geometry)->size.getValue();
        key.kind = 2;
        key.a = size[0];
        key.b = size[1];
        key.c = size[2];
    } else if (geometry->isOfType(SoVRMLCone::getClassTypeId())) {
        const auto *cone = static_cast<const SoVRMLCone *>(geometry);
        key.kind = 3;
        key.a = cone->bottomRadius.getValue();
        key.b = cone->height.getValue();
        key.parts = (cone->side.getValue() ? 1 : 0) | (cone->bottom.getValue() ? 4 : 0);
    } else if (geometry->isOfType(SoVRMLCylinder::getClassTypeId())) {
        const auto *cylinder = static_cast<const SoVRMLCylinder *>(geometry);
        key.kind = 4;
        key.a = cylinder->radius.getValue();
        key.b = cylinder->height.getValue();
        key.parts = (cylinder->side.getValue() ? 1 : 0) | (cylinder->top.getValue() ? 2 : 0) |
                    (cylinder->bottom.getValue() ? 4 : 0);
    } else {
        return std::nullopt;
    }
    return key;
}

// Where a shape stands and how it looks.
struct Placing
{
    MeshMaterial material;
    SbMatrix model;
    SbMatrix normals; // the inverse transpose of the model's linear part, brought to a size
    SbMatrix uvMatrix;
    bool uvIdentity = true;
    bool flip = false; // the triangles turn round (a mirroring model, or a shape drawn clockwise)
};

// Whether a glTF node (or any reader) can take the model matrix as it is: an affine map of
// perpendicular axes (a turn, a scale per axis, a mirror and a move; never a shear, which a node's
// translation, rotation and scale cannot hold), none of them flattened or past what floats hold.
bool similarAxes(const SbMatrix &m)
{
    if (m[0][3] != 0 || m[1][3] != 0 || m[2][3] != 0 || m[3][3] != 1)
        return false;
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(m[3][k]))
            return false;
    double length[3];
    for (int i = 0; i < 3; ++i) {
        const double x = m[i][0], y = m[i][1], z = m[i][2];
        length[i] = std::sqrt(x * x + y * y + z * z);
        if (!(length[i] >= 1e-9 && length[i] <= 1e9))
            return false;
    }
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            const double dot = double(m[i][0]) * m[j][0] + double(m[i][1]) * m[j][1] + double(m[i][2]) * m[j][2];
            if (std::fabs(dot) > 1e-5 * length[i] * length[j])
                return false;
        }
    return true;
}

class Tessellator
{
public:
    Tessellator(const ComponentGraph &graph, MeshScene &out, qint64 maxTriangles, bool share)
        : m_graph(graph), m_out(out), m_room(maxTriangles), m_share(share)
    {
        if (share)
            m_pending.resize(size_t(graph.names.size()));
        m_out.components.resize(size_t(graph.names.size()));
        for (qsizetype i = 0; i < graph.names.size(); ++i)
            m_out.components[size_t(i)].name = graph.names.at(i);
    }

    void run(float complexity)
    {
        // The components hang below a top node that fixes the tessellation, so that the first
        // node of a path below it tells the component.
        CoinRef<SoSeparator> top(new SoSeparator);
        auto *detail = new SoComplexity;
        detail->type = SoComplexity::OBJECT_SPACE;
        detail->value = complexity;
        top->addChild(detail);
        for (int c = 0; c < m_graph.root->getNumChildren(); ++c)
            top->addChild(m_graph.root->getChild(c));

        SoCallbackAction action;
        action.addPreCallback(SoShape::getClassTypeId(), beginShape, this);
        action.addTriangleCallback(SoShape::getClassTypeId(), triangle, this);
        action.addPostCallback(SoShape::getClassTypeId(), endShape, this);
        action.apply(top.get());

        placeShared();
        std::erase_if(m_out.components, [](const MeshComponent &c) { return c.parts.empty() && !c.isPlaced(); });
    }

private:
    static SoCallbackAction::Response beginShape(void *self, SoCallbackAction *action, const SoNode *node)
    {
        return static_cast<Tessellator *>(self)->begin(action, node);
    }

    static void triangle(void *self, SoCallbackAction *, const SoPrimitiveVertex *a, const SoPrimitiveVertex *b,
                         const SoPrimitiveVertex *c)
    {
        auto *t = static_cast<Tessellator *>(self);
        for (const SoPrimitiveVertex *v : {a, b, c}) {
            const SbVec3f &p = v->getPoint();
            const SbVec3f &n = v->getNormal();
            const SbVec4f &uv = v->getTextureCoords();
            t->m_raw.push_back({{p[0], p[1], p[2]}, {n[0], n[1], n[2]}, {uv[0], uv[1]}});
        }
    }

    static SoCallbackAction::Response endShape(void *self, SoCallbackAction *, const SoNode *)
    {
        static_cast<Tessellator *>(self)->end();
        return SoCallbackAction::CONTINUE;
    }

    // Returns PRUNE when the shape's triangles are known already: Coin need not make them again, or
    // when no more are written.
    SoCallbackAction::Response begin(SoCallbackAction *action, const SoNode *geometry)
    {
        m_raw.clear();
        m_known = nullptr;
        if (m_full) {
            m_component = -1;
            return SoCallbackAction::PRUNE;
        }
        const auto *path = static_cast<const SoFullPath *>(action->getCurPath());
        const int child = path->getLength() > 1 ? path->getIndex(1) - 1 : -1;
        m_component =
            child >= 0 && size_t(child) < m_graph.componentOf.size() ? m_graph.componentOf[size_t(child)] : -1;
        if (m_component < 0)
            return SoCallbackAction::CONTINUE;

        MeshMaterial &m = m_at.material;
        m = MeshMaterial();
        SbColor ambient, diffuse, specular, emission;
        float shininess = 0;
        float transparency = 0;
        action->getMaterial(ambient, diffuse, specular, emission, shininess, transparency);
        for (int i = 0; i < 3; ++i) {
            m.diffuse[i] = diffuse[i];
            m.emissive[i] = emission[i];
            m.specular[i] = specular[i];
        }
        m.shininess = shininess;
        m.alpha = 1 - transparency;
        m.lit = action->getLightModel() != SoLightModel::BASE_COLOR;
        m.twoSided = !flagField(geometry, "solid", true);
        readTexture(path, m);

        const SbMatrix &model = m_at.model = action->getModelMatrix();
        // Normals turn by the inverse transpose of the model's linear part; only their direction
        // counts, so the part is brought to a size whose inverse no float can overflow first.
        SbMatrix linear = SbMatrix::identity();
        float largest = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                largest = std::max(largest, std::fabs(model[i][j]));
        const float unit = largest > 0 && std::isfinite(largest) ? 1 / largest : 1;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                linear[i][j] = model[i][j] * unit;
        const float det = linear.det3();
        m_at.normals = std::fabs(det) > 1e-30f ? linear.inverse().transpose() : linear;
        m_at.flip = (det < 0) != !flagField(geometry, "ccw", true);
        m_at.uvMatrix = action->getTextureMatrix();
        m_at.uvIdentity = m_at.uvMatrix == SbMatrix::identity();

        m_key = primitiveKey(geometry, SoComplexityElement::get(action->getState()), !m.texture.isEmpty());
        // A shape of an inlined file belongs with the file's other shapes.
        m_shareable = m_share && m_key && m_at.uvIdentity && similarAxes(model);
        for (int i = 0; m_shareable && i < path->getLength(); ++i)
            m_shareable = !path->getNode(i)->isOfType(SoVRMLInline::getClassTypeId());
        if (m_key) {
            if (const auto found = m_primitives.find(*m_key); found != m_primitives.end()) {
                m_known = &found->second;
                return SoCallbackAction::PRUNE;
            }
        }
        return SoCallbackAction::CONTINUE;
    }

    // The image of the shape's appearance, when it was loaded: its file, resolved as the loader
    // resolved it (against the folder of the file that names it, through the inlines on the path).
    void readTexture(const SoFullPath *path, MeshMaterial &m) const
    {
        const int length = path->getLength();
        if (length < 2 || !path->getNode(length - 2)->isOfType(SoVRMLShape::getClassTypeId()))
            return;
        const auto *shape = static_cast<const SoVRMLShape *>(path->getNode(length - 2));
        const SoNode *appearance = shape->appearance.getValue();
        if (!appearance || !appearance->isOfType(SoVRMLAppearance::getClassTypeId()))
            return;
        const SoNode *texture = static_cast<const SoVRMLAppearance *>(appearance)->texture.getValue();
        if (!texture || !texture->isOfType(SoVRMLImageTexture::getClassTypeId()))
            return;
        const auto *image = static_cast<const SoVRMLImageTexture *>(texture);
        if (image->url.getNum() == 0 || !image->getImage() || !image->getImage()->hasData())
            return; // the loader has said why
        QString folder = m_graph.folder;
        for (int i = 0; i < length - 2; ++i) {
            const SoNode *node = path->getNode(i);
            if (!node->isOfType(SoVRMLInline::getClassTypeId()))
                continue;
            const auto *inlined = static_cast<const SoVRMLInline *>(node);
            if (inlined->url.getNum() == 0)
                return;
            const QString file = resolveAddress(QString::fromUtf8(inlined->url[0].getString()), folder);
            folder = QFileInfo(QFileInfo(file).canonicalFilePath()).absolutePath();
        }
        m.texture = resolveAddress(QString::fromUtf8(image->url[0].getString()), folder);
        m.repeatS = image->repeatS.getValue();
        m.repeatT = image->repeatT.getValue();
    }

    void end()
    {
        if (m_component < 0)
            return;
        if (m_known) {
            place(*m_known);
            return;
        }
        if (m_raw.empty())
            return;
        if (!std::all_of(m_raw.begin(), m_raw.end(), [](const RawVertex &v) {
                return std::isfinite(v.p[0]) && std::isfinite(v.p[1]) && std::isfinite(v.p[2]);
            })) {
            m_raw.clear();
            warnNotFinite();
            return;
        }
        if (m_at.material.texture.isEmpty()) {
            for (RawVertex &v : m_raw)
                v.t[0] = v.t[1] = 0;
        }
        weld();
        joinNearPoints();

        Triangles made;
        made.corners.reserve(m_unique.size());
        for (const std::uint32_t index : m_unique)
            made.corners.push_back(m_raw[index]);
        made.indices.reserve(m_raw.size());
        for (size_t i = 0; i + 2 < m_raw.size(); i += 3) {
            const std::uint32_t a = m_indexOf[i];
            const std::uint32_t b = m_indexOf[i + 1];
            const std::uint32_t c = m_indexOf[i + 2];
            const RawVertex &pa = made.corners[a];
            const RawVertex &pb = made.corners[b];
            const RawVertex &pc = made.corners[c];
            if (samePoint(pa, pb) || samePoint(pb, pc) || samePoint(pa, pc))
                continue; // a triangle without area: it would open the surface at a shared edge
            made.indices.insert(made.indices.end(), {a, b, c});
        }
        m_raw.clear();
        if (m_key)
            place(m_primitives.emplace(*m_key, std::move(made)).first->second);
        else
            place(made);
    }

    // The shape where it stands: a placement of it when it may be shared and is its component's
    // only shape so far, else triangles in the part of its material (and so are those of the
    // placement made before, when a second shape comes).
    void place(const Triangles &shape)
    {
        if (shape.indices.empty())
            return; // no triangle with an area: nothing to write (a mesh of no triangles is invalid)
        const qint64 triangles = qint64(shape.indices.size() / 3);
        if (triangles > m_room) {
            m_full = true;
            m_out.warnings << QStringLiteral(
                                  "%1: more triangles than the %2 that are written; the shapes past them "
                                  "are left out")
                                  .arg(m_out.components[size_t(m_component)].name)
                                  .arg(m_room + m_written);
            return;
        }
        m_room -= triangles;
        m_written += triangles;
        MeshComponent &component = m_out.components[size_t(m_component)];
        if (!placedFinitely(shape)) {
            warnNotFinite();
            return;
        }
        if (m_share) {
            std::optional<Pending> &pending = m_pending[size_t(m_component)];
            if (m_shareable && component.parts.empty() && !pending) {
                pending = Pending{&shape, m_at};
                return;
            }
            if (pending) {
                add(component, *pending->shape, pending->at);
                pending.reset();
            }
        }
        add(component, shape, m_at);
    }

    // The triangles of shape, placed at, into the component's part of its material.
    void add(MeshComponent &component, const Triangles &shape, const Placing &at)
    {
        MeshPart &part = partFor(component, at.material);
        const bool textured = !at.material.texture.isEmpty();
        const auto base = std::uint32_t(part.vertexCount());
        reserveMore(part.positions, shape.corners.size() * 3);
        reserveMore(part.normals, shape.corners.size() * 3);
        if (textured)
            reserveMore(part.uvs, shape.corners.size() * 2);
        for (const RawVertex &v : shape.corners) {
            SbVec3f p;
            at.model.multVecMatrix(SbVec3f(v.p[0], v.p[1], v.p[2]), p);
            SbVec3f n;
            at.normals.multDirMatrix(SbVec3f(v.n[0], v.n[1], v.n[2]), n);
            if (n.normalize() == 0)
                n.setValue(v.n[0], v.n[1], v.n[2]);
            part.positions.insert(part.positions.end(), {p[0], p[1], p[2]});
            part.normals.insert(part.normals.end(), {n[0], n[1], n[2]});
            if (textured) {
                SbVec3f uv(v.t[0], v.t[1], 0);
                if (!at.uvIdentity)
                    at.uvMatrix.multVecMatrix(uv, uv);
                part.uvs.insert(part.uvs.end(), {uv[0], uv[1]});
            }
        }
        reserveMore(part.indices, shape.indices.size());
        for (size_t i = 0; i + 2 < shape.indices.size(); i += 3) {
            const std::uint32_t b = shape.indices[i + (at.flip ? 2 : 1)];
            const std::uint32_t c = shape.indices[i + (at.flip ? 1 : 2)];
            part.indices.insert(part.indices.end(), {base + shape.indices[i], base + b, base + c});
        }
    }

    void warnNotFinite()
    {
        m_out.warnings << QStringLiteral(
                              "%1: a shape lies beyond the range of numbers (a position, size or scale "
                              "too large), left out")
                              .arg(m_out.components[size_t(m_component)].name);
    }

    // Whether every corner of the shape, placed where the shape stands, is a finite point: a scale
    // of 3e38 makes points past the largest float, which no format can hold.
    bool placedFinitely(const Triangles &shape) const
    {
        for (const RawVertex &v : shape.corners) {
            SbVec3f p;
            m_at.model.multVecMatrix(SbVec3f(v.p[0], v.p[1], v.p[2]), p);
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                return false;
        }
        return true;
    }

    // Coin computes the closing seam of a round shape a hair away from where the shape opened
    // (its angle adds up step by step): points closer than 1/65536 of the shape's size are one point,
    // so that a closed shape closes exactly. Taken in the order of x, each point joins the first
    // one before it that is that close. Cells as wide as that distance hold the points met so far,
    // so a point looks only at the 27 cells around it: lines of Text start at the same x, and
    // looking at every point of a close x made an export of many lines take hours.
    void joinNearPoints()
    {
        float largest = 0;
        for (const std::uint32_t index : m_unique)
            for (const float c : m_raw[index].p)
                largest = std::max(largest, std::fabs(c));
        const float tolerance = largest * 0x1p-16f;
        if (!(tolerance > 0))
            return; // every point at the origin: nothing to join
        m_order = m_unique;
        auto x = [this](std::uint32_t index) { return m_raw[index].p[0]; };
        std::sort(m_order.begin(), m_order.end(), [&x](std::uint32_t a, std::uint32_t b) { return x(a) < x(b); });
        // A cell's coordinates lie within ±65537 (a point's largest coordinate over the width): 21
        // bits each.
        const auto cellOf = [tolerance](const float *p, int dx, int dy, int dz) {
            std::uint64_t key = 0;
            const int d[3] = {dx, dy, dz};
            for (int axis = 0; axis < 3; ++axis)
                key = key << 21 | std::uint64_t(std::int64_t(std::floor(p[axis] / tolerance)) + d[axis] + (1 << 20));
            return key;
        };
        std::unordered_map<std::uint64_t, std::uint32_t> cells; // the last point kept in a cell
        cells.reserve(m_order.size());
        m_before.assign(m_raw.size(), kNone); // the point kept before it in its cell
        m_rank.assign(m_raw.size(), 0);
        for (std::uint32_t rank = 0; rank < m_order.size(); ++rank) {
            const std::uint32_t index = m_order[rank];
            float *q = m_raw[index].p;
            std::uint32_t first = kNone;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dz = -1; dz <= 1; ++dz) {
                        const auto cell = cells.find(cellOf(q, dx, dy, dz));
                        for (std::uint32_t k = cell == cells.end() ? kNone : cell->second; k != kNone;
                             k = m_before[k]) {
                            const float *p = m_raw[k].p;
                            if (std::fabs(q[0] - p[0]) <= tolerance && std::fabs(q[1] - p[1]) <= tolerance &&
                                std::fabs(q[2] - p[2]) <= tolerance && (first == kNone || m_rank[k] < m_rank[first]))
                                first = k;
                        }
                    }
            if (first != kNone) {
                std::copy(m_raw[first].p, m_raw[first].p + 3, q);
                continue;
            }
            m_rank[index] = rank;
            const auto [cell, made] = cells.try_emplace(cellOf(q, 0, 0, 0), index);
            m_before[index] = made ? kNone : cell->second;
            cell->second = index;
        }
    }

    // Equal corners (point, normal and texture coordinates bit for bit) become one vertex:
    // m_unique lists the first of each, m_indexOf maps every corner to its vertex.
    void weld()
    {
        const size_t count = m_raw.size();
        size_t size = 16;
        while (size < count * 2)
            size *= 2;
        if (m_slots.size() < size) {
            m_slots.assign(size, 0);
            m_stamps.assign(size, 0);
            m_stamp = 0;
        }
        size = m_slots.size();
        if (++m_stamp == 0) { // after 2^32 shapes: start the stamps afresh
            std::fill(m_stamps.begin(), m_stamps.end(), 0);
            m_stamp = 1;
        }
        m_unique.clear();
        m_indexOf.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const RawVertex &v = m_raw[i];
            size_t slot = hash(v) & (size - 1);
            while (true) {
                if (m_stamps[slot] != m_stamp) {
                    m_stamps[slot] = m_stamp;
                    m_slots[slot] = std::uint32_t(m_unique.size());
                    m_indexOf[i] = std::uint32_t(m_unique.size());
                    m_unique.push_back(std::uint32_t(i));
                    break;
                }
                const std::uint32_t known = m_slots[slot];
                if (std::memcmp(&m_raw[m_unique[known]], &v, sizeof(RawVertex)) == 0) {
                    m_indexOf[i] = known;
                    break;
                }
                slot = (slot + 1) & (size - 1);
            }
        }
    }

    static size_t hash(const RawVertex &v)
    {
        std::uint32_t words[sizeof(RawVertex) / 4];
        std::memcpy(words, &v, sizeof words);
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (const std::uint32_t w : words)
            h = (h ^ w) * 0x100000001B3ull;
        return size_t(h ^ (h >> 29));
    }

    MeshPart &partFor(MeshComponent &component, const MeshMaterial &material)
    {
        for (MeshPart &part : component.parts)
            if (part.material == material)
                return part;
        component.parts.emplace_back();
        component.parts.back().material = material;
        return component.parts.back();
    }

    // The placements of the components that stayed one shared shape, and the shapes they place, in
    // the order of their first placement.
    void placeShared()
    {
        std::map<const Triangles *, int> shapes;
        for (size_t c = 0; c < m_pending.size(); ++c) {
            if (!m_pending[c])
                continue;
            const Pending &pending = *m_pending[c];
            const auto [found, made] = shapes.try_emplace(pending.shape, int(m_out.shapes.size()));
            if (made)
                m_out.shapes.push_back(ownCoordinates(*pending.shape, !pending.at.material.texture.isEmpty()));
            MeshPlacement &placed = m_out.components[c].placed;
            placed.shape = found->second;
            std::memcpy(placed.matrix, pending.at.model.getValue(), sizeof placed.matrix);
            placed.material = pending.at.material;
        }
        m_pending.clear();
    }

    // A shape's triangles as a part in its own coordinates, with unit normals.
    static MeshPart ownCoordinates(const Triangles &shape, bool textured)
    {
        MeshPart part;
        part.positions.reserve(shape.corners.size() * 3);
        part.normals.reserve(shape.corners.size() * 3);
        if (textured)
            part.uvs.reserve(shape.corners.size() * 2);
        for (const RawVertex &v : shape.corners) {
            SbVec3f n(v.n[0], v.n[1], v.n[2]);
            if (n.normalize() == 0)
                n.setValue(v.n[0], v.n[1], v.n[2]);
            part.positions.insert(part.positions.end(), {v.p[0], v.p[1], v.p[2]});
            part.normals.insert(part.normals.end(), {n[0], n[1], n[2]});
            if (textured)
                part.uvs.insert(part.uvs.end(), {v.t[0], v.t[1]});
        }
        part.indices = shape.indices;
        return part;
    }

    const ComponentGraph &m_graph;
    MeshScene &m_out;
    qint64 m_room;        // triangles that may still be written
    qint64 m_written = 0; // triangles written
    bool m_full = false;  // a shape did not fit: no more are made
    bool m_share;         // primitive shapes may be placed instead of copied
    int m_component = -1;
    Placing m_at;             // the shape's
    bool m_shareable = false; // the shape may be placed
    // A component's one shape so far, when it may be placed.
    struct Pending
    {
        const Triangles *shape;
        Placing at;
    };
    std::vector<std::optional<Pending>> m_pending;
    std::vector<RawVertex> m_raw;
    std::vector<std::uint32_t> m_unique;
    std::vector<std::uint32_t> m_indexOf;
    std::vector<std::uint32_t> m_order;
    std::vector<std::uint32_t> m_before; // joinNearPoints' cells, see there
    std::vector<std::uint32_t> m_rank;
    static constexpr std::uint32_t kNone = ~std::uint32_t(0);
    std::optional<PrimitiveKey> m_key;
    const Triangles *m_known = nullptr; // the shape's triangles, when made before
    std::map<PrimitiveKey, Triangles> m_primitives;
    std::vector<std::uint32_t> m_slots;
    std::vector<std::uint32_t> m_stamps;
    std::uint32_t m_stamp = 0;
};

} // namespace

MeshScene tessellate(const ComponentGraph &graph, float complexity, qint64 maxTriangles, bool share)
{
    MeshScene scene;
    if (!graph.root)
        return scene;
    Tessellator(graph, scene, maxTriangles, share).run(complexity);
    return scene;
}
