#pragma once

#include "vrml/coinref.h"

#include <cstddef>
#include <vector>

class SoGroup;
class SoNode;
class SoSeparator;

// The top-level nodes of a scene hang below its root in blocks (SoSeparators) of up to kTopLevelBlock.
// Coin draws each sorted transparent shape through its path from the root, scanning every earlier
// sibling on each level: in blocks that scan stays short, and an unchanged block keeps its caches.
// A node that changes the traversal state for the nodes after it (a light at the top of a file, a
// node of unknown kind) hangs at the root itself and ends the blocks before it, so that it still
// reaches every node after it: the scene draws as it does with its nodes side by side.
//
// Between two such nodes, the nodes that draw only transparent shapes go into blocks of their own,
// after the others. Coin draws every transparent shape after all opaque ones, sorted by distance, and
// each kind keeps its order, so the picture is the same; but a block that draws only opaque shapes
// can be kept as a display list (a transparent shape inside a block keeps Coin from caching it).
constexpr int kTopLevelBlock = 128;

// Where a top-level node hangs: in the root's child `group`, at `slot`; a slot of -1 means the node
// is that child itself.
struct BlockPlace
{
    int group = 0;
    int slot = -1;
    friend bool operator==(const BlockPlace &, const BlockPlace &) = default;
};

// Where each of a scene's top-level nodes hangs, and which node hangs at each place.
class BlockLayout
{
public:
    BlockLayout() = default;
    // transparent: whether each node draws only transparent shapes (drawsOnlyTransparent), when the
    // caller knows; empty, it is found here.
    explicit BlockLayout(const std::vector<SoNode *> &nodes, const std::vector<bool> &transparent = {});

    int nodeCount() const { return int(m_places.size()); }
    int groupCount() const { return int(m_groupStart.size()) - 1; }
    const BlockPlace &place(int node) const { return m_places[std::size_t(node)]; }
    // The node at a place, -1 for none.
    int nodeAt(int group, int slot) const;

    // Replaces the children of root with the nodes (the ones the layout was made of) at their places.
    void hang(SoGroup *root, const std::vector<SoNode *> &nodes) const;

    friend bool operator==(const BlockLayout &a, const BlockLayout &b)
    {
        return a.m_places == b.m_places && a.m_opaque == b.m_opaque;
    }

private:
    std::vector<BlockPlace> m_places; // by node, in file order
    std::vector<int> m_byPlace;       // the nodes by group and slot
    std::vector<int> m_groupStart;    // where each group starts in m_byPlace, and the end
    std::vector<bool> m_opaque;       // by group: a block of nodes that draw nothing transparent
};

// A new root holding the children of scene in blocks; the nodes are shared with scene, not copied.
CoinRef<SoSeparator> inBlocks(SoGroup *scene);

// Lets Coin keep the opaque blocks below root as display lists, or stops it. Coin's caches of a
// scene tessellated by screen size last only while the camera stands still: while it moves, building
// them again for every frame would cost more than drawing. Cheap when nothing changes.
struct BlockCaching
{
    int blocks = 0;   // the opaque blocks below root
    int switched = 0; // how many of them this call switched
};
BlockCaching setBlockCaching(SoGroup *root, bool on);

// Whether every shape the node draws is transparent (and it draws at least one), as far as its
// materials tell.
bool drawsOnlyTransparent(SoNode *node);
