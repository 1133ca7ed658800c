#pragma once

#include "export/componentgraph.h"
#include "export/meshscene.h"

// The triangles of every component, as Coin makes them for drawing (SoCallbackAction), at the
// given complexity (Coin's object-space complexity, 0 to 1; 0.5 is Coin's default). Vertices are in
// world coordinates; shared points of closed shapes are shared exactly. Components without
// triangles are left out, and so are the shapes past maxTriangles (with one warning).
// With share, a component that is one Sphere, Box, Cone or Cylinder of the scene's own (not of an
// inlined file) under a transform of perpendicular axes is placed instead: its triangles are made
// once for every shape of that kind, size and detail, in MeshScene::shapes.
MeshScene tessellate(const ComponentGraph &graph, float complexity, qint64 maxTriangles, bool share = false);
