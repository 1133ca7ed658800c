#pragma once

#include "files/vrmlwriter.h"
#include "scene/geometryrecord.h"

#include <QString>

// Where a problem that a VRML reader met in text written from a scene (VrmlText) lies in the scene:
// the component, and the property the user can change. The preview's status line and the
// converter's warnings name it so, each in its own words, instead of a line of text the user never
// wrote.

// What the reader tells of a problem (see VrmlWarning).
struct VrmlProblemSite
{
    bool inText = false;      // the reader names the written text as the problem's file
    int line = 0;             // the problem's line there; 0 when it has none
    int nodeLine = 0;         // the line where the top-level node it arose in starts; 0 when not known
    int depth = 0;            // 0: of the written text, or of a texture or file it names; more: of files
                              // inlined by those
    bool fileProblem = false; // a texture or a named file that is missing or cannot be used
};

struct SceneProblemPlace
{
    int component = -1; // the component's index in the scene; -1 when the problem is not one of the
                        // scene's own (it lies in a file a component inlines, or no component wrote it)
    QString group;      // the property as the field table names it: a group ("position", "texture"),
                        // or the member "shapeParams"; empty for the component as a whole
    QString paramKey;   // for "shapeParams": the key of the line at fault ("height"); empty for the
                        // shape as a whole (an external file's address)
    bool ok() const { return component >= 0; }
};

// The place of a problem of the text written from scene, whose lines came from where lines says.
SceneProblemPlace sceneProblemPlace(const Scene &scene, const VrmlLineMap &lines, const VrmlProblemSite &site);
