#pragma once

#include <QList>
#include <QString>

// One thing the viewer left out, changed or could not read: the file it is in, the line and column
// where that is known (0 when not), and what happened.
struct VrmlWarning
{
    QString file;
    int line = 0;
    int column = 0;
    QString text;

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
