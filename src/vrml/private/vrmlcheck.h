#pragma once

#include "vrml/vrmlinput.h"
#include "vrml/vrmlwarning.h"
#include "vrmltally.h"

#include <QHash>

#include <QList>

class SoGroup;
class SoNode;
class SoVRMLImageTexture;
class SoVRMLInline;

// What the check of a scene found on its way.
struct SceneFacts
{
    struct InlineAt
    {
        SoVRMLInline *node = nullptr;
        int depth = 0; // levels of nodes above it
        int top = -1;  // the top-level node it is in
    };
    struct TextureAt
    {
        SoVRMLImageTexture *node = nullptr;
        int top = -1;
    };
    QList<InlineAt> inlines;
    QList<TextureAt> textures;
    int depth = 0; // the deepest level of nodes, inlines not counted
};

// Makes a scene that Coin has read safe to traverse and draw, in place: a node that holds itself
// (directly or further down) loses that link; a node field that holds a node of the wrong kind for
// VRML 97 (a Color as a Text's fontStyle) is emptied; faces and lines whose indexes run past their
// points are dropped, and colors, normals or texture coordinates that do not cover what refers to
// them are taken away; an ElevationGrid with too few heights is emptied. Each change is a warning
// for file, telling the top-level node (the root's child) it is in. The walk never recurses, so any
// depth is safe; inlined scenes are not entered.
SceneFacts checkScene(SoNode *root, const QString &file, VrmlWarnings &warnings);

// Leaves out (as an empty group in its place, so the others keep their places) each top-level node
// of root whose bounds or size are not finite numbers, with a warning for file: a scale of 3e38
// makes a shape wider than the largest float, which can neither be framed, drawn nor written.
void leaveOutUnbounded(SoGroup *root, const QString &file, VrmlWarnings &warnings);

// What VRML draws where Coin draws otherwise, put right after a read, in one walk of the graph
// (inlined files are seen to when they are read):
// - a Fog of visibilityRange 0 is no fog (Coin draws all fog): it is left out, an empty group in
//   its place;
// - lines and points are drawn unlit in their material's emissive colour, white without a material
//   (Coin draws them in the diffuse colour, or lit): each such Shape takes an appearance of its own;
// - a Viewpoint that gives no position stands at 0 0 10 (Coin: at the origin);
// - a textured IndexedFaceSet without texture coordinates takes S along the longest side of its
//   bounds and T along the next, ties going to x, then y, then z (Coin breaks ties towards y).
void drawAsVrmlDoes(SoNode *root);
// Counts what root draws (see VrmlTally), each inlined scene by its count in inlined (the scenes the
// loader has counted and bounded already), and keeps it within the limits: the Extrusions and Texts
// past the limits' made triangles are emptied (with one warning for file), and what would be drawn
// past the limits' shapes and triangles (in the order it is drawn) is left out, a top-level node as
// an empty group in its place, with one warning for file. Returns what is drawn after that. Coin makes
// no geometry here: Extrusions and Text make theirs when they are first drawn or measured.
VrmlTally boundScene(SoGroup *root, const QString &file, const VrmlLimits &limits,
                     const QHash<SoNode *, VrmlTally> &inlined, VrmlWarnings &warnings);
