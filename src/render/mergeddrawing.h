#pragma once

#include <Inventor/SbBasic.h>
#include <Inventor/SbMatrix.h>
#include <Inventor/SbVec3f.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class SoGLRenderAction;
class SoGroup;
class SoNode;

// Whether a node is drawn as merged geometry: lit, opaque, untextured primitive shapes (Box,
// Sphere, Cone, Cylinder) below Transforms and Groups, and nothing else. Everything else (textures,
// transparency, inlined files, lights, faces, lines, text) is left to Coin.
bool drawsMerged(SoNode *node);

// Merged drawing of many small shapes: instead of Coin's state pushes and a draw per shape, the
// shapes of a group's children that drawsMerged takes are tessellated as Coin tessellates them for
// the frame (its complexity by size on screen included) and gathered into shared vertex arrays, one
// draw per material class (the colours of the components go with their vertices). The arrays are
// built again when anything below the group changes, and when the group's size on screen has
// changed enough that Coin would choose another detail; a change of nothing but the own fields of
// the Transforms at the top of some children (a drag of components) builds nothing: their share of
// the arrays is drawn through the matrix that takes them from where they were built to where their
// transforms put them now. Off, groups are drawn as Coin draws them
// (for comparison). Process-wide; on by default.
void setMergedDrawing(bool on);
bool mergedDrawing();

// What merged drawing has done in this process so far: how many times arrays were built, how
// many shapes went into them, and the bytes the arrays hold now.
struct MergedDrawingCounts
{
    long long builds = 0;
    long long shapes = 0;
    long long bytes = 0;
};
MergedDrawingCounts mergedDrawingCounts();

// One corner of the merged triangles, in the group's space.
struct MergedVertex
{
    float position[3];
    float normal[3];
    std::uint8_t colour[4]; // the diffuse colour
};
static_assert(sizeof(MergedVertex) == 28, "drawn from one interleaved array");

class MergedGeometry
{
public:
    MergedGeometry() = default;
    ~MergedGeometry();
    MergedGeometry(const MergedGeometry &) = delete;
    MergedGeometry &operator=(const MergedGeometry &) = delete;

    // Draws the merged shapes of group's children, as part of a frame that action is drawing with
    // the group's state in place, building the arrays first where needed. Returns which children it
    // drew; the others are the caller's to draw.
    const std::vector<bool> &draw(SoGroup *group, SoGLRenderAction *action);

    // How many times the arrays were built, and the bytes they hold.
    int builds() const { return m_builds; }
    std::size_t bytes() const;

private:
    void build(SoGroup *group, SoGLRenderAction *action, float scale);
    // Whether the changes below the group since the build are moves of children by their top
    // Transforms alone, finding each one's matrix if so.
    bool findMoves(SoGroup *group);

    // The vertices of one material class: the specular and emissive colour, the shininess and the
    // ambient intensity (VRML's ambient colour is that share of the diffuse colour). The diffuse
    // colours go with the vertices.
    struct Class
    {
        float key[8] = {};
        std::uint32_t first = 0; // into m_indices
        std::uint32_t count = 0;
        std::uint32_t firstSegment = 0; // into m_segments
        std::uint32_t segments = 0;
    };
    // One merged child's indices in a class, one after another; a class's segments cover its
    // indices in order.
    struct Segment
    {
        std::uint32_t child = 0;
        std::uint32_t first = 0; // into m_indices
        std::uint32_t count = 0;
    };
    // A child of the group as it was at the build.
    struct Child
    {
        SoNode *node = nullptr;
        SbUniqueId id = 0;
        // A merged Transform whose own fields may change without a build: the inverse of its
        // matrix then, and its children then (in m_below).
        bool movable = false;
        SbMatrix unplaced;
        std::uint32_t firstBelow = 0;
        std::uint32_t below = 0;
    };
    struct Below
    {
        SoNode *node = nullptr;
        SbUniqueId id = 0;
    };
    std::vector<MergedVertex> m_vertices;
    std::vector<std::uint32_t> m_indices;
    std::vector<Class> m_classes;
    std::vector<Segment> m_segments;
    std::vector<bool> m_merged; // by child
    std::vector<Child> m_children;
    std::vector<Below> m_below;
    // Since the build, by child: the matrix from where its vertices were built to where they are
    // now, and whether it differs from none.
    std::vector<SbMatrix> m_moves;
    std::vector<bool> m_moved;
    bool m_anyMoved = false;
    SbUniqueId m_checkedId = 0; // the group's id when the moves were found
    SbUniqueId m_builtId = 0;
    bool m_built = false;
    float m_builtScale = 0; // pixels a unit of the group's space covers at its centre
    float m_builtComplexity = -1;
    int m_builtComplexityType = -1;
    SbVec3f m_centre{0, 0, 0}; // of what is merged, in the group's space
    int m_builds = 0;
};
