#include "render/sceneblocks.h"

#include <Inventor/nodes/SoSeparator.h>

std::vector<BlockPlace> blockPlaces(const std::vector<SoNode *> &nodes)
{
    std::vector<BlockPlace> places;
    places.reserve(nodes.size());
    int group = -1;
    int slots = kTopLevelBlock; // in the current block; full: the next node starts a new one
    for (SoNode *node : nodes) {
        // Coin's own test, the one its path traversal uses to pass a sibling by.
        if (node->affectsState()) {
            places.push_back({++group, -1});
            slots = kTopLevelBlock;
            continue;
        }
        if (slots == kTopLevelBlock) {
            ++group;
            slots = 0;
        }
        places.push_back({group, slots++});
    }
    return places;
}

void hangInBlocks(SoGroup *root, const std::vector<SoNode *> &nodes, const std::vector<BlockPlace> &places)
{
    root->removeAllChildren();
    SoGroup *block = nullptr;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (places[i].slot < 0) {
            root->addChild(nodes[i]);
            continue;
        }
        if (places[i].slot == 0) {
            block = new SoSeparator;
            root->addChild(block);
        }
        block->addChild(nodes[i]);
    }
}

CoinRef<SoSeparator> inBlocks(SoGroup *scene)
{
    std::vector<SoNode *> nodes(size_t(scene->getNumChildren()));
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i] = scene->getChild(int(i));
    CoinRef<SoSeparator> root(new SoSeparator);
    hangInBlocks(root.get(), nodes, blockPlaces(nodes));
    return root;
}
