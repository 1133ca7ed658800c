#pragma once

#include "vrml/vrmlinput.h"
#include "vrml/vrmlwarning.h"
#include "vrmltypes.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

// What a file offers to the EXTERNPROTO statements of other files: its prototype declarations as
// text on one line each (their addresses made absolute), in file order, and the types they declare.
struct VrmlLibrary
{
    QString error; // why the file offers nothing
    struct Chunk
    {
        QByteArray id; // the same declaration has the same id wherever it is pasted
        QByteArray text;
    };
    QList<Chunk> chunks;
    struct Export
    {
        std::shared_ptr<const VrmlNodeType> type;
        int lastChunk = -1; // the declaration needs the chunks up to this one
    };
    QHash<QByteArray, Export> exports; // by the name the file gives
    QByteArray firstName;              // the file's first prototype
};

// What the files of one read use up together: the copies their prototype instances make (in the
// bytes Coin roughly takes for them) and the triangles their Extrusion and Text nodes make.
struct VrmlBudget
{
    qint64 expanded = 0;
    qint64 madeTriangles = 0;
    bool toldExpanded = false; // the first instance past the limit is told, the others go quietly
};

struct VrmlPrepareContext
{
    QString name;   // the file, for messages
    QString folder; // relative addresses resolve against it
    int lineOffset = 0;
    int maxDepth = 256;
    VrmlLimits limits;
    bool absoluteAddresses = false; // write relative texture and inline addresses as absolute paths
    VrmlBudget *budget = nullptr;   // shared with the other files of the read; the text's own when unset
    // The prototypes of another file for an EXTERNPROTO, by its local path; none when unset.
    std::function<std::shared_ptr<const VrmlLibrary>(const QString &path)> library;
};

// ROUTE Node.event TO Node.event between nodes of the file (outside prototypes), by the names the
// prepared text gives the nodes: each name there stands for one node of the file.
struct VrmlRoute
{
    QByteArray from; // the names as the file writes them, for messages
    QByteArray fromEvent;
    QByteArray to;
    QByteArray toEvent;
    QByteArray fromNode; // as the prepared text writes them
    QByteArray toNode;
    int line = 0; // in the file, for messages
    int column = 0;
};

// VRML 2.0 text made fit for Coin's reader: everything the reader would refuse or crash on is cut
// out (each cut with a warning naming the line) or rewritten, keeping the line of everything else.
class VrmlPrepared
{
public:
    QByteArray text() const;
    VrmlWarnings warnings;
    std::vector<VrmlRoute> routes;        // in file order
    std::shared_ptr<VrmlLibrary> library; // the file's prototypes, for other files

    // Cuts out the smallest piece of text() that holds offset: a field with its value, a node among
    // others or a statement. False when no such piece holds it. line is that piece's line.
    bool cutAt(qsizetype offset, int *line);

private:
    friend class VrmlPreparer;
    struct Edit
    {
        qsizetype start = 0;
        qsizetype end = 0;
        QByteArray replacement;
        bool blank = false; // spaces in place of everything but line ends
    };
    struct Span
    {
        qsizetype start = 0;
        qsizetype end = 0;
        int line = 0;
    };
    void blank(qsizetype start, qsizetype end);
    void replace(qsizetype start, qsizetype end, const QByteArray &text);
    void substitute(qsizetype start, qsizetype end, const QByteArray &text); // text in place of a span
    QByteArray textOf(qsizetype start, qsizetype end) const;
    qsizetype originalOffset(qsizetype offset) const;

    QByteArray m_original;
    std::vector<Edit> m_edits; // ordered, not overlapping
    std::vector<Span> m_spans; // pieces that can be cut
};

VrmlPrepared prepareVrml(const QByteArray &text, const VrmlPrepareContext &context);
