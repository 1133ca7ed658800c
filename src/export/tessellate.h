#pragma once

#include "export/componentgraph.h"
#include "export/meshscene.h"

// The triangles of every component, as Coin makes them for drawing (SoCallbackAction), at the
// given complexity (Coin's object-space complexity, 0 to 1; 0.5 is Coin's default). Vertices are in
// world coordinates; shared points of closed shapes are shared exactly. Components without
// triangles are left out, and so are the shapes past maxTriangles (with one warning).
MeshScene tessellate(const ComponentGraph &graph, float complexity, qint64 maxTriangles);
