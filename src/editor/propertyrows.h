#pragma once

#include "scene/geometryrecord.h"

#include <QStringList>

// The rows of the property list, in their order.
enum class PropertyRow {
    Name,
    Position,
    Rotation,
    Scale,
    Color1,
    Color2,
    Color3,
    Transparency,
    Texture,
    Kind,       // shown for a known shape kind only, as are the rows below
    FirstParam, // the radius, the bottom radius, the size or the file's address
    Height,
};

// The rows of the property list for one component: rows 0 to 8 always (name, position, rotation,
// scale, the three colours, transparency, texture), then by shape kind the kind (row 9) and its one
// or two parameters or the file's address (rows 10 and 11). A mark "○" or "×" shows a group's flag.
// Tabs put the "| " of every row in one column of the property list's fixed-pitch font, whatever
// the labels' language.
QStringList propertyRows(const GeometryRecord &record);

// The bare label of property row `row` of the record ("通常色" for row 4, "半径" or "サイズ" for row 10
// by the shape kind), or the empty text for a row the record does not show.
QString propertyRowLabel(const GeometryRecord &record, PropertyRow row);

// The name a component shows in the component list.
QString componentListName(const GeometryRecord &record);
