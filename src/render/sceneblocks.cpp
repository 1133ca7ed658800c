/*
 * Hangs a scene's top-level nodes in blocks. BlockLayout leaves every node that affects state
 * directly at the root. Between those nodes, it splits each run into opaque and transparent nodes
 * and cuts each part into groups of at most kTopLevelBlock. hang turns opaque groups into
 * OpaqueBlocks and the others into plain Separators. An OpaqueBlock draws its merged shapes
 * through MergedGeometry and traverses the remaining children. setBlockCaching switches render
 * caching on the opaque blocks.
 */
#include "render/sceneblocks.h"

#include "render/mergeddrawing.h"

#include "vrml/vrmlsetup.h"

#include <Inventor/VRMLnodes/SoVRMLAppearance.h>
#include <Inventor/VRMLnodes/SoVRMLMaterial.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>
#include <Inventor/actions/SoGLRenderAction.h>
#include <Inventor/misc/SoChildList.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/nodes/SoShape.h>
#include <Inventor/nodes/SoSubNode.h>

#include <unordered_set>

// A block of nodes that draw nothing transparent: the only separators setBlockCaching touches, and
// the ones whose plain shapes are drawn merged (see mergeddrawing.h).
class OpaqueBlock : public SoSeparator
{
    SO_NODE_HEADER(OpaqueBlock);

public:
    // The state push and pop around all children keep the block a separator. draw gives one flag
    // per child, and only unflagged children are traversed, with the path kept for them.
    void GLRenderBelowPath(SoGLRenderAction *action) override
    {
        if (!mergedDrawing()) {
            SoSeparator::GLRenderBelowPath(action);
            return;
        }
        SoState *state = action->getState();
        state->push();
        const std::vector<bool> &merged = m_geometry.draw(this, action);
        for (int i = 0, n = getNumChildren(); i < n && !action->hasTerminated(); ++i) {
            if (merged[size_t(i)])
                continue;
            action->pushCurPath(i, getChild(i));
            action->traverse(getChild(i));
            action->popCurPath();
        }
        state->pop();
    }

    static void initClass() { SO_NODE_INIT_CLASS(OpaqueBlock, SoSeparator, "Separator"); }
    OpaqueBlock()
    {
        SO_NODE_CONSTRUCTOR(OpaqueBlock);
        renderCaching = OFF; // until the view says it stands still
    }

private:
    ~OpaqueBlock() override = default;

    MergedGeometry m_geometry;
};

SO_NODE_SOURCE(OpaqueBlock)

namespace {

SoSeparator *newOpaqueBlock()
{
    // Runs once: Coin must be initialised before the class is registered under SoSeparator.
    static const bool ready = [] {
        initCoin();
        OpaqueBlock::initClass();
        return true;
    }();
    (void)ready;
    return new OpaqueBlock;
}

} // namespace

// Example: A opaque, B transparent, C affecting state, D opaque. The groups are {A}, {B}, {C} at
// the root (slot −1) and {D}, so m_groupStart ends as [0,1,2,3,4].
BlockLayout::BlockLayout(const std::vector<SoNode *> &nodes, const std::vector<bool> &transparent)
{
    m_places.resize(nodes.size());
    m_byPlace.reserve(nodes.size());
    // Each startGroup appends the current end, so the last entry always marks where the last group
    // ends.
    m_groupStart.push_back(0);
    std::vector<int> opaque, seeThrough; // of the run since the last node hung at the root
    const auto startGroup = [this](bool opaqueBlock) {
        m_opaque.push_back(opaqueBlock);
        m_groupStart.push_back(m_groupStart.back());
    };
    const auto add = [this](int node, int slot) {
        m_places[size_t(node)] = {groupCount() - 1, slot};
        m_byPlace.push_back(node);
        ++m_groupStart.back();
    };
    const auto hangRun = [&] {
        // Opaque nodes are hung before transparent ones, so transparent shapes draw after opaque
        // ones; moving them is possible because no node in a run affects state.
        for (std::vector<int> *run : {&opaque, &seeThrough}) {
            for (size_t i = 0; i < run->size(); ++i) {
                if (i % kTopLevelBlock == 0)
                    startGroup(run == &opaque);
                add((*run)[i], int(i % kTopLevelBlock));
            }
            run->clear();
        }
    };
    for (size_t i = 0; i < nodes.size(); ++i) {
        // Coin's own test, the one its path traversal uses to pass a sibling by.
        if (nodes[i]->affectsState()) {
            hangRun();
            startGroup(false);
            add(int(i), -1);
        } else {
            // A non-empty transparent holds one flag per node; otherwise each node is tested.
            const bool clear = transparent.empty() ? drawsOnlyTransparent(nodes[i]) : bool(transparent[i]);
            (clear ? seeThrough : opaque).push_back(int(i));
        }
    }
    hangRun();
}

// A group hung at the root answers only slot −1; a block answers slots within its size; anything
// else gives −1.
int BlockLayout::nodeAt(int group, int slot) const
{
    if (group < 0 || group >= groupCount())
        return -1;
    const int start = m_groupStart[size_t(group)], end = m_groupStart[size_t(group) + 1];
    const int first = m_byPlace[size_t(start)];
    if (m_places[size_t(first)].slot < 0)
        return slot < 0 ? first : -1;
    return slot >= 0 && slot < end - start ? m_byPlace[size_t(start + slot)] : -1;
}

void BlockLayout::hang(SoGroup *root, const std::vector<SoNode *> &nodes) const
{
    root->removeAllChildren();
    for (int group = 0; group < groupCount(); ++group) {
        const int start = m_groupStart[size_t(group)], end = m_groupStart[size_t(group) + 1];
        if (m_places[size_t(m_byPlace[size_t(start)])].slot < 0) {
            root->addChild(nodes[size_t(m_byPlace[size_t(start)])]);
            continue;
        }
        SoSeparator *block = m_opaque[size_t(group)] ? newOpaqueBlock() : new SoSeparator;
        if (!m_opaque[size_t(group)])
            block->renderCaching = SoSeparator::OFF; // Coin would try, and fail at the first transparent shape
        root->addChild(block);
        for (int at = start; at < end; ++at)
            block->addChild(nodes[size_t(m_byPlace[size_t(at)])]);
    }
}

// The new root shares the scene's children, which stay children of scene as well.
CoinRef<SoSeparator> inBlocks(SoGroup *scene)
{
    std::vector<SoNode *> nodes(size_t(scene->getNumChildren()));
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = scene->getChild(int(i));
    CoinRef<SoSeparator> root(new SoSeparator);
    BlockLayout(nodes).hang(root.get(), nodes);
    return root;
}

BlockCaching setBlockCaching(SoGroup *root, bool on)
{
    BlockCaching result;
    if (!root)
        return result;
    // Merged blocks are drawn from their arrays, which outlast a moving camera; a display list would
    // only be built again for them.
    const bool merged = mergedDrawing();
    // Caching is on only when asked for and merged drawing is off.
    const int caching = on && !merged ? SoSeparator::ON : SoSeparator::OFF;
    for (int i = 0, n = root->getNumChildren(); i < n; ++i) {
        SoNode *child = root->getChild(i);
        if (!child->isOfType(OpaqueBlock::getClassTypeId()))
            continue;
        auto *block = static_cast<SoSeparator *>(child);
        // With merged drawing, no block counts, since none can cache.
        result.blocks += merged ? 0 : 1;
        if (block->renderCaching.getValue() != caching) {
            block->renderCaching = caching;
            ++result.switched;
        }
    }
    return result;
}

// True only when there is at least one shape and every shape is a VRML Shape whose Material has
// transparency above 0; any other shape, or an appearance without such a Material, makes it false.
bool drawsOnlyTransparent(SoNode *node)
{
    std::vector<SoNode *> next{node};
    std::unordered_set<SoNode *> seen;
    bool shapes = false;
    while (!next.empty()) {
        SoNode *at = next.back();
        next.pop_back();
        // Only a node held more than once can be met twice.
        if (!at || (at->getRefCount() > 1 && !seen.insert(at).second))
            continue;
        if (at->isOfType(SoVRMLShape::getClassTypeId())) {
            auto *appearance = static_cast<SoVRMLShape *>(at)->appearance.getValue();
            auto *material = appearance && appearance->isOfType(SoVRMLAppearance::getClassTypeId())
                                 ? static_cast<SoVRMLAppearance *>(appearance)->material.getValue()
                                 : nullptr;
            if (!material || !material->isOfType(SoVRMLMaterial::getClassTypeId()) ||
                !(static_cast<SoVRMLMaterial *>(material)->transparency.getValue() > 0.0f))
                return false;
            shapes = true;
            continue;
        }
        if (at->isOfType(SoShape::getClassTypeId()))
            return false;
        if (const SoChildList *children = at->getChildren()) {
            // Children are pushed in reverse, so they are visited in order.
            for (int i = children->getLength() - 1; i >= 0; --i)
                next.push_back((*children)[i]);
        }
    }
    // With no shapes at all, the node does not count as transparent.
    return shapes;
}
