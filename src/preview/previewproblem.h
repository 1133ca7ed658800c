#pragma once

#include "files/vrmlwriter.h"
#include "preview/shownrecords.h"
#include "scene/geometryrecord.h"
#include "vrml/vrmlwarning.h"

#include <QString>

// A problem of the preview file in the words of the editor: the component (by its name) and the
// property that cannot be shown, as the property list names them, and what is wrong with it, for
// example 「部品 1」の位置: 数値ではありません. The preview file at path was written from scene.
// Empty for a problem that is not the preview file's own (in a file it inlines, say) or that no
// component wrote. lines: where each line of that file comes from.
QString previewProblemText(const ShownRecords &scene, const VrmlLineMap &lines, const QString &path,
                           const VrmlWarning &warning);
