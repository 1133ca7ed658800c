#pragma once

#include "render/vrmlloader.h"

#include "render/vrmlsplit.h"

#include <QHash>

#include <vector>

// The scene of one VRML file, read again and again (a live preview rewrites the file on every
// step). When the file splits into independent top-level nodes, a read builds only the nodes whose
// text changed and keeps the others; a node that cannot be read is left out and named. Other files
// are read whole, and a failed whole read keeps the last scene.
class VrmlDocument
{
public:
    VrmlDocument();

    struct Status
    {
        QString detail;       // the whole file could not be read; the scene is the last good one
        QStringList warnings; // what was left out
        bool ok() const { return detail.isEmpty(); }
    };

    Status read(const QString &path);

    // The scene: the same node for the document's whole life, its children replaced by reads
    // (the top-level nodes of a split file hang below it in blocks).
    const CoinRef<SoSeparator> &root() const { return m_root; }

    // How many nodes have been built from text so far (a whole read counts each top-level node).
    int nodesBuilt() const { return m_built; }

    // Off: every read is a whole read (for comparison).
    void setIncremental(bool on) { m_incremental = on; }

private:
    struct Node
    {
        QByteArray text;
        CoinRef<SoNode> node;
    };

    Status readWhole(const QString &path, const QByteArray &bytes, const QString &folder);
    CoinRef<SoNode> build(const TopLevelNode &node, const QString &path, const QString &folder, Status &status);
    void setChildren(const std::vector<Node> &nodes, const std::vector<bool> &changed);

    CoinRef<SoSeparator> m_root;
    std::vector<Node> m_nodes; // empty unless the last read was split
    QString m_folder;
    int m_built = 0;
    bool m_incremental = true;
};
