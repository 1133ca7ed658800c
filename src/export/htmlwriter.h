#pragma once

#include "export/meshscene.h"

// Writes the scene as one web page that stands alone: it opens offline in a current browser and
// shows the scene in 3D, to turn, zoom and move, with the components' names in a list beside it and
// under the pointer. The page holds the scene as binary glTF (images inside) and the viewer script
// that ships with Plovera (three.js, bundled; see viewerScriptPath), and loads nothing.
MeshWriteResult writeHtml(MeshScene &&scene, const QString &path);

// Where the viewer script is: in the program's data folder (share/plovera beside the program's
// bin), or in the build for a program run from the build. Empty when it is in neither.
QString viewerScriptPath();
