#include "render/vrmldocument.h"

#include <QFile>
#include <QFileInfo>

namespace {
const QByteArray kHeader = "#VRML V2.0 utf8\n";

// Components hang in blocks of this many below the root. Coin draws each sorted transparent shape
// through its path, scanning every earlier sibling on the way: with blocks that scan stays short,
// and an unchanged block keeps its render cache.
constexpr int kBlock = 128;
} // namespace

VrmlDocument::VrmlDocument() : m_root(new SoSeparator)
{
    initCoin();
}

VrmlDocument::Status VrmlDocument::read(const QString &path)
{
    Status status;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        status.detail = QStringLiteral("%1: %2").arg(path, file.errorString());
        return status;
    }
    const QByteArray bytes = file.readAll();
    const QString folder = QFileInfo(path).absolutePath();
    // Nodes built for another folder may resolve their addresses differently.
    if (folder != m_folder)
        m_nodes.clear();
    m_folder = folder;

    const std::optional<QList<TopLevelNode>> split = m_incremental ? splitTopLevel(bytes) : std::nullopt;
    if (!split)
        return readWhole(path, bytes, folder);

    // First read of a file: one read of the whole text, when it works, gives every node at once.
    if (m_nodes.empty()) {
        const VrmlLoadResult whole = loadVrmlText(bytes, path, folder);
        if (whole.ok() && whole.root->getNumChildren() == split->size()) {
            std::vector<Node> nodes;
            nodes.reserve(size_t(split->size()));
            for (int i = 0; i < split->size(); ++i)
                nodes.push_back({split->at(i).text, CoinRef<SoNode>(whole.root->getChild(i))});
            m_built += int(split->size());
            status.warnings = whole.warnings;
            m_nodes = std::move(nodes);
            setChildren(m_nodes, std::vector<bool>(m_nodes.size(), true));
            return status;
        }
    }

    // Keep every node whose text is unchanged, where it stood or wherever it stood before.
    std::vector<Node> nodes(size_t(split->size()));
    std::vector<bool> changed(nodes.size(), false);
    QHash<QByteArray, qsizetype> earlier;
    bool indexed = false;
    for (qsizetype i = 0; i < split->size(); ++i) {
        const TopLevelNode &top = split->at(i);
        Node &node = nodes[size_t(i)];
        node.text = top.text;
        if (size_t(i) < m_nodes.size() && m_nodes[size_t(i)].text == top.text) {
            node.node = m_nodes[size_t(i)].node;
            continue;
        }
        if (!indexed) {
            for (size_t k = 0; k < m_nodes.size(); ++k)
                earlier.insert(m_nodes[k].text, qsizetype(k));
            indexed = true;
        }
        if (const auto it = earlier.constFind(top.text); it != earlier.constEnd())
            node.node = m_nodes[size_t(*it)].node;
        else
            node.node = build(top, path, folder, status);
        changed[size_t(i)] = true;
    }
    m_nodes = std::move(nodes);
    setChildren(m_nodes, changed);
    return status;
}

VrmlDocument::Status VrmlDocument::readWhole(const QString &path, const QByteArray &bytes, const QString &folder)
{
    Status status;
    const VrmlLoadResult whole = loadVrmlText(bytes, path, folder);
    if (!whole.ok()) {
        status.detail = whole.detail;
        return status;
    }
    m_built += whole.root->getNumChildren();
    m_nodes.clear();
    m_root->removeAllChildren();
    m_root->addChild(whole.root.get());
    status.warnings = whole.warnings;
    return status;
}

CoinRef<SoNode> VrmlDocument::build(const TopLevelNode &node, const QString &path, const QString &folder,
                                    Status &status)
{
    ++m_built;
    // The node is read behind a header line of its own: its line 2 is the file's line node.line.
    const VrmlLoadResult part = loadVrmlText(kHeader + node.text, path, folder, node.line - 2);
    status.warnings << part.warnings;
    if (!part.ok()) {
        status.warnings << part.detail;
        return CoinRef<SoNode>(new SoSeparator); // left out, in its place
    }
    return CoinRef<SoNode>(part.root.get());
}

void VrmlDocument::setChildren(const std::vector<Node> &nodes, const std::vector<bool> &changed)
{
    const int blocks = int((nodes.size() + kBlock - 1) / kBlock);
    bool sameShape = m_root->getNumChildren() == blocks;
    for (int b = 0; sameShape && b < blocks; ++b) {
        SoNode *block = m_root->getChild(b);
        sameShape =
            block->isOfType(SoSeparator::getClassTypeId()) && static_cast<SoSeparator *>(block)->getNumChildren() ==
                                                                  std::min<int>(kBlock, int(nodes.size()) - b * kBlock);
    }
    if (sameShape) {
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (!changed[i])
                continue;
            auto *block = static_cast<SoSeparator *>(m_root->getChild(int(i / kBlock)));
            if (block->getChild(int(i % kBlock)) != nodes[i].node.get())
                block->replaceChild(int(i % kBlock), nodes[i].node.get());
        }
        return;
    }
    m_root->removeAllChildren();
    SoSeparator *block = nullptr;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (i % kBlock == 0) {
            block = new SoSeparator;
            m_root->addChild(block);
        }
        block->addChild(nodes[i].node.get());
    }
}
