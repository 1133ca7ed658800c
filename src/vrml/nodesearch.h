#pragma once

#include <Inventor/SoType.h>

#include <initializer_list>
#include <vector>

class SoGroup;
class SoNode;

// A node found in a graph, with the group that holds it and its place there (no group: the root, or
// a node field holds it).
struct FoundNode
{
    SoNode *node = nullptr;
    SoGroup *parent = nullptr;
    int index = 0;
};

// Every place below root (root included) that holds a node of the type, in unchosen choices too but
// not in inlined files, in depth-first order. A node that is shared (DEF/USE) is looked into once:
// each place that holds it is listed, but what lies below it is not searched again, so a graph that
// doubles a group at every level costs its nodes, not its paths.
std::vector<FoundNode> nodesOfType(SoNode *root, SoType type);
// The same in one walk for nodes of any of the types.
std::vector<FoundNode> nodesOfType(SoNode *root, std::initializer_list<SoType> types);
