#pragma once

#include "files/atomicfile.h"
#include "files/bytebuffer.h"
#include "scene/geometryrecord.h"

#include <QByteArray>
#include <QString>

// The VRML 2.0 text of a scene: a header line and one Transform per component, tab indentation,
// CR LF after every line, UTF-8. Values are written as their slots hold them, never reformatted.
// Components of kind -1, and external files without an address, are left out.
QByteArray VrmlText(const Scene &scene);

// Builds the same text one record at a time, for a caller that has one record at a time (the
// converter, as it reads a scene file). Writes the header line when made.
class VrmlWriter
{
public:
    // capacity: the bytes to reserve; the text grows past it when it must. With a sink, the text
    // is handed on a capacity at a time, and finish() hands on the rest.
    explicit VrmlWriter(qsizetype capacity, FileSink *sink = nullptr);
    void append(const GeometryRecord &record);
    QByteArray take();
    // False when the sink refused bytes.
    bool finish();

    // The most bytes the VRML of a scene file of fileSize bytes and the given records can take.
    static qsizetype boundForSceneFile(qsizetype fileSize, int records);

private:
    ByteBuffer m_out;
};

// Writes the scene's VRML text (UTF-8) to path, creating or replacing the file through a new file
// that takes the name only when complete (see writeFileAtomically), so a failure leaves the old
// file whole.
FileWriteResult WriteVrml(const QString &path, const Scene &scene, LinkPolicy links = LinkPolicy::Follow,
                          Durability durability = Durability::Synced);
