#pragma once

#include "io/atomicfile.h"
#include "io/bytebuffer.h"
#include "scene/geometryrecord.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Where a line of the VRML text comes from.
struct VrmlLineSource
{
    int component = -1;          // the component's index in the scene; -1 for the header
    const char *group = nullptr; // what is written there, named as the field table names it: a group
                                 // ("position", "color2", "texture"…) or a member ("shapeParams");
                                 // nullptr for the lines that only frame the component
    int paramLine = -1;          // for the shape's fields: the line of ShapeParams, from 0
};

// The source of every line of a VRML text, lines counted from 1 as readers count them (a line
// feed ends a line, so a text value holding one spans several).
class VrmlLineMap
{
public:
    VrmlLineSource at(int line) const;

private:
    friend class VrmlLines;
    struct Mark
    {
        int line = 0; // the first line of what follows
        VrmlLineSource source;
    };
    std::vector<Mark> m_marks;
};

// Whether the record is written at all: components of kind -1, and external files without an
// address, are left out.
bool writesRecord(const GeometryRecord &record);

// The VRML 2.0 text of a scene: a header line and one Transform per component, tab indentation,
// CR LF after every line, UTF-8. Values are written as their slots hold them, never reformatted.
// Components of kind -1, and external files without an address, are left out. With lines, it also
// tells where each line comes from.
QByteArray VrmlText(const Scene &scene, VrmlLineMap *lines = nullptr);

// Builds the same text one record at a time, for a caller that has one record at a time (the
// converter, as it reads a scene file). Writes the header line when made.
class VrmlWriter
{
public:
    // capacity: the bytes to reserve; the text grows past it when it must. With a sink, the text
    // is handed on a capacity at a time, and finish() hands on the rest. With lines, the writer
    // also tells where each line comes from, a component being a record's place among those
    // appended.
    explicit VrmlWriter(qsizetype capacity, FileSink *sink = nullptr, VrmlLineMap *lines = nullptr);
    void append(const GeometryRecord &record);
    QByteArray take();
    // False when the sink refused bytes.
    bool finish();

    // The most bytes the VRML of a scene file of fileSize bytes and the given records can take.
    static qsizetype boundForSceneFile(qsizetype fileSize, int records);

private:
    friend class VrmlLines;
    ByteBuffer m_out;
    VrmlLineMap *m_lines;
    int m_line = 1;      // the line being written, counted only for a map
    int m_component = 0; // the next record's place
};

// Writes the scene's VRML text (UTF-8) to path, creating or replacing the file through a new file
// that takes the name only when complete (see writeFileAtomically), so a failure leaves the old
// file whole. With lines, it also tells where each line of the file comes from.
FileWriteResult WriteVrml(const QString &path, const Scene &scene, LinkPolicy links = LinkPolicy::Follow,
                          Durability durability = Durability::Synced, VrmlLineMap *lines = nullptr);
