/*
 * Walks a Coin graph depth-first with an explicit stack instead of recursion, recording each place
 * whose node matches one of the types. The single-type overload forwards to the list form.
 */
#include "nodesearch.h"

#include <Inventor/VRMLnodes/SoVRMLInline.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/nodes/SoGroup.h>
#include <Inventor/nodes/SoNode.h>

#include <algorithm>
#include <unordered_set>

std::vector<FoundNode> nodesOfType(SoNode *root, SoType type)
{
    return nodesOfType(root, {type});
}

std::vector<FoundNode> nodesOfType(SoNode *root, std::initializer_list<SoType> types)
{
    std::vector<FoundNode> found;
    if (!root)
        return found;
    std::unordered_set<SoNode *> seen;
    std::vector<FoundNode> stack{{root}};
    while (!stack.empty()) {
        const FoundNode place = stack.back();
        stack.pop_back();
        // The match comes before the seen check, so every place holding a shared node is listed,
        // though its children are pushed only once.
        if (std::any_of(types.begin(), types.end(), [&](SoType type) { return place.node->isOfType(type); }))
            found.push_back(place);
        // An inlined file was seen to when it was read.
        if (!seen.insert(place.node).second || place.node->isOfType(SoVRMLInline::getClassTypeId()))
            continue;
        const SoChildList *children = place.node->getChildren();
        if (!children)
            continue;
        SoGroup *group = place.node->isOfType(SoGroup::getClassTypeId()) ? static_cast<SoGroup *>(place.node) : nullptr;
        // Children are pushed last to first so the first child is popped next, which keeps the
        // children's order.
        for (int i = children->getLength() - 1; i >= 0; --i)
            stack.push_back({(*children)[i], group, i});
    }
    return found;
}
