#pragma once

#include <QList>
#include <QString>

// The kinds of problem a reader of the warnings may want to tell apart.
enum class VrmlProblem {
    Other,
    NotANumber,  // a field of numbers holds something else (or too few of them)
    MissingFile, // a texture or an inlined file that is not there
    BadFile,     // a texture or an inlined file that is there but cannot be used
    OutOfRange,  // a shape placed past the largest numbers (a scale of 3e38)
};

// One thing the viewer left out, changed or could not read: the file it is in, the line and column
// where that is known (0 when not), and what happened.
struct VrmlWarning
{
    QString file;
    int line = 0;
    int column = 0;
    QString text;
    VrmlProblem problem = VrmlProblem::Other;
    // 0: a problem of the file read itself (of its text, or of a texture or a file it names); 1: of a
    // file that it inlines; 2: of a file inlined by that one, and so on.
    int depth = 0;
    // The top-level node of the file read that the warning arose in, where the read tells (for what
    // it meets after reading: textures, inlined files, the checks): its index, from 0; -1 when not
    // known. A warning with a line of that file is placed by its line.
    int topLevel = -1;
    // The line where that node starts, told by a document read node by node; 0 when not known.
    int nodeLine = 0;

    // "FILE:LINE: text", or "FILE: text" without a line.
    QString toString() const
    {
        if (line > 0)
            return QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(text);
        return QStringLiteral("%1: %2").arg(file, text);
    }
    bool operator==(const VrmlWarning &) const = default;
};

using VrmlWarnings = QList<VrmlWarning>;
