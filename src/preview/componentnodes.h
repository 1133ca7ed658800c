#pragma once

#include "files/vrmlwriter.h"
#include "scene/geometryrecord.h"

#include <vector>

// The component that wrote each top-level node of a preview file written from scene: nodeLines
// holds the line each node starts on (0 where the read does not tell). Components the writer leaves
// out write no node. -1 for a node that no component wrote. lines: where each line of that file
// comes from, as the writer told it.
std::vector<int> componentsOfNodes(const Scene &scene, const std::vector<int> &nodeLines, const VrmlLineMap &lines);
