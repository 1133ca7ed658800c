#pragma once

#include "render/coinref.h"

#include <vector>

class SoGroup;
class SoNode;
class SoSeparator;

// The top-level nodes of a scene hang below its root in blocks (SoSeparators) of up to kTopLevelBlock.
// Coin draws each sorted transparent shape through its path from the root, scanning every earlier
// sibling on each level: in blocks that scan stays short, and an unchanged block keeps its caches.
// A node that changes the traversal state for the nodes after it (a light at the top of a file, a
// node of unknown kind) hangs at the root itself and ends the block before it, so that it still
// reaches every node after it: the scene draws as it does with its nodes side by side.
constexpr int kTopLevelBlock = 128;

// Where a top-level node hangs: in the root's child `group`, at `slot`; a slot of -1 means the node
// is that child itself.
struct BlockPlace
{
    int group = 0;
    int slot = -1;
    friend bool operator==(const BlockPlace &, const BlockPlace &) = default;
};

// Where each of the nodes hangs, in order.
std::vector<BlockPlace> blockPlaces(const std::vector<SoNode *> &nodes);

// Replaces the children of root with the nodes hung at their places (from blockPlaces).
void hangInBlocks(SoGroup *root, const std::vector<SoNode *> &nodes, const std::vector<BlockPlace> &places);

// A new root holding the children of scene in blocks; the nodes are shared with scene, not copied.
CoinRef<SoSeparator> inBlocks(SoGroup *scene);
