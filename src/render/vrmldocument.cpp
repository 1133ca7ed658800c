#include "render/vrmldocument.h"

#include "io/regularfile.h"
#include "render/sceneblocks.h"
#include "vrml/vrmlsetup.h"

#include <Inventor/SoPath.h>

#include <QFileInfo>

#include <algorithm>

namespace {
const QByteArray kHeader = "#VRML V2.0 utf8\n";
} // namespace

// Coin is set up before the first node is made.
VrmlDocument::VrmlDocument() : m_root((initCoin(), new SoSeparator)) {}

VrmlDocument::Status VrmlDocument::read(const QString &path)
{
    return commit(prepare(path));
}

VrmlDocument::Prepared VrmlDocument::prepare(const QString &path, std::atomic<int> *progress) const
{
    Prepared ready;
    ready.path = path;
    Status &status = ready.status;
    const auto tell = [progress](int percent) {
        if (progress)
            progress->store(percent, std::memory_order_relaxed);
    };
    const auto refused = [&](const QString &why) {
        const VrmlWarning warning{path, 0, 0, why};
        status.detail = warning.toString();
        status.warnings.append(warning);
        ready.kind = Prepared::Refused;
        return std::move(ready);
    };
    tell(0);
    const VrmlLimits limits;
    const FileBytes file = readRegularFile(path, limits.maxTextBytes);
    if (!file.ok())
        return refused(file.detail);
    const FileBytes text = vrmlTextOf(file.bytes, limits.maxTextBytes);
    if (!text.ok())
        return refused(text.detail);
    const QByteArray &bytes = text.bytes;
    const QString folder = QFileInfo(path).absolutePath();
    // Nodes built for another file may resolve their addresses differently, and their warnings name
    // that file.
    static const std::vector<Node> none;
    const std::vector<Node> &kept = path == m_path ? m_nodes : none;
    tell(5);

    const std::optional<QList<TopLevelNode>> split = m_incremental ? splitTopLevel(bytes) : std::nullopt;
    if (!split) {
        const VrmlLoadResult whole = loadVrmlText(bytes, path, folder);
        status.warnings = whole.warnings;
        if (!whole.ok()) {
            status.detail = whole.detail;
            ready.kind = Prepared::WholeFailed;
            return ready;
        }
        ready.kind = Prepared::Whole;
        ready.root = whole.root;
        ready.built = whole.root->getNumChildren();
        return ready;
    }
    ready.kind = Prepared::Nodes;
    for (const TopLevelNode &top : *split)
        ready.lines.push_back(top.line);

    // First read of a file: one read of the whole text, when it works, gives every node at once.
    if (kept.empty()) {
        if (std::optional<std::vector<Node>> nodes = readAtOnce(*split, path, bytes, folder)) {
            ready.built = int(nodes->size());
            for (const Node &node : std::as_const(*nodes))
                report(node, node.line, path, status);
            ready.nodes = std::move(*nodes);
            ready.changed.assign(ready.nodes.size(), true);
            return ready;
        }
    }

    // Keep every node whose text is unchanged, where it stood or wherever it stood before. When as
    // many nodes come as before, the few that changed (a live step changes one) are built without
    // indexing every earlier node's text; more than a few, and the others are looked for there.
    std::vector<Node> &nodes = ready.nodes;
    nodes.resize(size_t(split->size()));
    ready.changed.assign(nodes.size(), false);
    QHash<QByteArray, qsizetype> earlier;
    bool indexed = false;
    constexpr int kChangedInPlace = 16;
    int unindexed = split->size() == qsizetype(kept.size()) ? kChangedInPlace : 0;
    for (qsizetype i = 0; i < split->size(); ++i) {
        const TopLevelNode &top = split->at(i);
        Node &node = nodes[size_t(i)];
        if (size_t(i) < kept.size() && kept[size_t(i)].text == top.text) {
            node = kept[size_t(i)];
        } else {
            const bool lookUp = unindexed-- <= 0;
            if (lookUp && !indexed) {
                for (size_t k = 0; k < kept.size(); ++k)
                    earlier.insert(kept[k].text, qsizetype(k));
                indexed = true;
            }
            const auto it = lookUp ? earlier.constFind(top.text) : earlier.constEnd();
            if (it != earlier.constEnd()) {
                node = kept[size_t(*it)];
            } else {
                node = build(top, path, folder);
                ++ready.built;
            }
            ready.changed[size_t(i)] = true;
        }
        report(node, top.line, path, status);
        tell(5 + int(95 * (i + 1) / split->size()));
    }
    return ready;
}

VrmlDocument::Status VrmlDocument::commit(Prepared ready)
{
    if (ready.kind == Prepared::Refused)
        return ready.status;
    if (ready.path != m_path) {
        m_nodes.clear();
        m_lines.clear();
    }
    m_path = ready.path;
    m_built += ready.built;
    switch (ready.kind) {
    case Prepared::Refused:
    case Prepared::WholeFailed:
        break;
    case Prepared::Whole: {
        m_nodes.clear();
        m_lines.clear();
        std::vector<SoNode *> nodes(size_t(ready.root->getNumChildren()));
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i] = ready.root->getChild(int(i));
        m_layout = BlockLayout(nodes);
        m_layout.hang(m_root.get(), nodes);
        break;
    }
    case Prepared::Nodes:
        m_nodes = std::move(ready.nodes);
        m_lines = std::move(ready.lines);
        setChildren(m_nodes, ready.changed);
        break;
    }
    return ready.status;
}

std::optional<std::vector<VrmlDocument::Node>> VrmlDocument::readAtOnce(const QList<TopLevelNode> &split,
                                                                        const QString &path, const QByteArray &text,
                                                                        const QString &folder)
{
    const VrmlLoadResult whole = loadVrmlText(text, path, folder);
    if (!whole.ok() || whole.root->getNumChildren() != split.size())
        return std::nullopt;
    std::vector<Node> nodes;
    nodes.reserve(size_t(split.size()));
    for (int i = 0; i < split.size(); ++i)
        nodes.push_back({split[i].text,
                         CoinRef<SoNode>(whole.root->getChild(i)),
                         {},
                         split[i].line,
                         drawsOnlyTransparent(whole.root->getChild(i))});
    // Each warning goes with its node: by its line in this file, or as the read tells.
    for (const VrmlWarning &w : whole.warnings) {
        qsizetype at = w.topLevel;
        if (w.file == path && w.line > 0 && w.depth == 0) {
            const auto after = std::upper_bound(split.begin(), split.end(), w.line,
                                                [](int line, const TopLevelNode &top) { return line < top.line; });
            at = qsizetype(after - split.begin()) - 1;
        }
        if (at < 0 || at >= split.size())
            return std::nullopt; // read node by node instead, which tells
        nodes[size_t(at)].warnings.append(w);
    }
    return nodes;
}

void VrmlDocument::report(const Node &node, int line, const QString &path, Status &status)
{
    // A node kept from an earlier read still has its problems, at the line where it stands now.
    for (VrmlWarning w : node.warnings) {
        if (w.file == path && w.line > 0)
            w.line += line - node.line;
        w.nodeLine = line;
        status.warnings.append(w);
    }
}

VrmlDocument::Node VrmlDocument::build(const TopLevelNode &top, const QString &path, const QString &folder)
{
    // The node is read behind a header line of its own: its line 2 is the file's line top.line.
    const VrmlLoadResult part = loadVrmlText(kHeader + top.text, path, folder, top.line - 2);
    // With why it could not be read, when it could not: then it is left out, an empty node in its place.
    CoinRef<SoNode> node = part.ok() ? CoinRef<SoNode>(part.root.get()) : CoinRef<SoNode>(new SoSeparator);
    const bool transparent = drawsOnlyTransparent(node.get());
    return {top.text, std::move(node), part.warnings, top.line, transparent};
}

void VrmlDocument::setChildren(const std::vector<Node> &nodes, const std::vector<bool> &changed)
{
    std::vector<SoNode *> children(nodes.size());
    std::vector<bool> transparent(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        children[i] = nodes[i].node.get();
        transparent[i] = nodes[i].transparent;
    }
    BlockLayout layout(children, transparent);
    if (!(layout == m_layout)) {
        layout.hang(m_root.get(), children);
        m_layout = std::move(layout);
        return;
    }
    // The same blocks: only the changed nodes are replaced, and the other blocks keep their caches.
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (!changed[i])
            continue;
        const BlockPlace &place = m_layout.place(int(i));
        auto *group = place.slot < 0 ? m_root.get() : static_cast<SoGroup *>(m_root->getChild(place.group));
        const int at = place.slot < 0 ? place.group : place.slot;
        if (group->getChild(at) != children[i])
            group->replaceChild(at, children[i]);
    }
}

int VrmlDocument::topLevelCount() const
{
    return m_layout.nodeCount();
}

SoNode *VrmlDocument::topLevel(int index) const
{
    if (index < 0 || index >= topLevelCount())
        return nullptr;
    const BlockPlace &place = m_layout.place(index);
    SoNode *child = m_root->getChild(place.group);
    return place.slot < 0 ? child : static_cast<SoGroup *>(child)->getChild(place.slot);
}

int VrmlDocument::topLevelLine(int index) const
{
    return index >= 0 && size_t(index) < m_lines.size() ? m_lines[size_t(index)] : 0;
}

int VrmlDocument::topLevelOf(const SoPath *path) const
{
    if (!path)
        return -1;
    for (int i = 0; i + 1 < path->getLength(); ++i) {
        if (path->getNode(i) != m_root.get())
            continue;
        // Below the root: a node hung there itself, or a block and a node in it.
        const int group = path->getIndex(i + 1);
        const int alone = m_layout.nodeAt(group, -1);
        if (alone >= 0 || i + 2 >= path->getLength())
            return alone;
        return m_layout.nodeAt(group, path->getIndex(i + 2));
    }
    return -1;
}
