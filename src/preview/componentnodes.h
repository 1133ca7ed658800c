#pragma once

#include "files/vrmlwriter.h"
#include "preview/shownrecords.h"
#include "scene/geometryrecord.h"

#include <QString>

#include <vector>

class VrmlBrowser;

// The component that wrote each top-level node of a preview file written from scene: nodeLines
// holds the line each node starts on (0 where the read does not tell). Components the writer leaves
// out write no node. -1 for a node that no component wrote. lines: where each line of that file
// comes from, as the writer told it.
std::vector<int> componentsOfNodes(const ShownRecords &scene, const std::vector<int> &nodeLines,
                                   const VrmlLineMap &lines);

// After browser has shown the preview file at path written from scene: which component each of its
// nodes comes from, for picks and outlines (a file refused leaves the nodes of the one before on
// view, and their owners), and its first problem told as the component and property the user can
// change.
void attributeShownFile(VrmlBrowser &browser, const QString &path, const ShownRecords &written,
                        const VrmlLineMap &lines);
