#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// One top-level node of a VRML file: its text, from its type name to its closing brace, and the
// line it starts on.
struct TopLevelNode
{
    QByteArray text;
    int line = 0;
};

// Splits VRML 2.0 text into its top-level nodes, when each can be read on its own: the file starts
// with the VRML 2.0 header and holds only nodes, with no DEF, USE, PROTO, EXTERNPROTO, ROUTE, IMPORT
// or EXPORT anywhere (outside strings and comments) and balanced braces. Otherwise nothing.
std::optional<QList<TopLevelNode>> splitTopLevel(const QByteArray &text);
