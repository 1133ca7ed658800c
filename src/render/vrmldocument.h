#pragma once

#include "render/sceneblocks.h"
#include "vrml/vrmlloader.h"

#include "vrml/vrmlsplit.h"

#include <QHash>

#include <atomic>
#include <optional>
#include <vector>

// The scene of one VRML file, read again and again (a live preview rewrites the file on every
// step). When the file splits into independent top-level nodes, a read builds only the nodes whose
// text changed and keeps the others (with their warnings, each telling the line its node starts on);
// a node that cannot be read is left out and named. Other files are read whole, and a failed whole
// read keeps the last scene.
class VrmlDocument
{
public:
    VrmlDocument();

    struct Status
    {
        QString detail;        // the whole file could not be read; the scene is the last good one
        VrmlWarnings warnings; // what was left out, and why the file was refused when it was
        bool ok() const { return detail.isEmpty(); }
    };

    Status read(const QString &path);

    // A read in two halves: prepare builds what the file holds, changing nothing of the document
    // (on any thread, while no other thread uses Coin: it shares nodes with the scene on view), and
    // commit puts it on view (on the thread that draws). A read prepared and never committed is
    // as if it had not been. progress, when given, goes from 0 to 100 as the read goes on.
    struct Prepared;
    Prepared prepare(const QString &path, std::atomic<int> *progress = nullptr) const;
    Status commit(Prepared ready);

    // The scene: the same node for the document's whole life, its children replaced by reads
    // (the file's top-level nodes hang below it in blocks, see sceneblocks.h).
    const CoinRef<SoSeparator> &root() const { return m_root; }

    // The file's top-level nodes, in file order, as the last good read left them.
    int topLevelCount() const;
    SoNode *topLevel(int index) const;
    // The line a top-level node starts on; 0 where the read does not tell (a file read whole).
    int topLevelLine(int index) const;
    // The top-level node a path through the scene passes (a path from the root or from above it,
    // such as a pick's); -1 when it passes none.
    int topLevelOf(const SoPath *path) const;

    // How many nodes have been built from text so far (a whole read counts each top-level node).
    int nodesBuilt() const { return m_built; }

    // Off: every read is a whole read (for comparison).
    void setIncremental(bool on) { m_incremental = on; }

    struct Node
    {
        QByteArray text;
        CoinRef<SoNode> node;
        VrmlWarnings warnings;    // what building it met
        int line = 0;             // where it stood when it was built
        bool transparent = false; // it draws only transparent shapes (see sceneblocks.h)
    };

    struct Prepared
    {
        enum Kind { Refused, WholeFailed, Whole, Nodes };
        Kind kind = Refused;
        QString path;
        Status status;
        CoinRef<SoSeparator> root; // Whole: the file's nodes below it
        std::vector<Node> nodes;   // Nodes: the file's top-level nodes
        std::vector<bool> changed; // which of them differ from those on view
        std::vector<int> lines;    // where each starts
        int built = 0;             // nodes built from text
    };

private:
    static Node build(const TopLevelNode &top, const QString &path, const QString &folder);
    // Every node from one read of the whole text; nothing when that read fails, or leaves a warning
    // that belongs to no node.
    static std::optional<std::vector<Node>> readAtOnce(const QList<TopLevelNode> &split, const QString &path,
                                                       const QByteArray &text, const QString &folder);
    static void report(const Node &node, int line, const QString &path, Status &status);
    void setChildren(const std::vector<Node> &nodes, const std::vector<bool> &changed);

    CoinRef<SoSeparator> m_root;
    std::vector<Node> m_nodes; // empty unless the last read was split
    std::vector<int> m_lines;  // where each of them starts now
    BlockLayout m_layout;      // where the top-level nodes hang below m_root
    QString m_path;
    int m_built = 0;
    bool m_incremental = true;
};
