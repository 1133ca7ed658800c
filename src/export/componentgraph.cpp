#include "export/componentgraph.h"

#include "files/vrmlwriter.h"
#include "vrml/vrmlloader.h"
#include "vrml/vrmlsplit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QByteArray kHeader = "#VRML V2.0 utf8\r\n";

QString nodeName(int index)
{
    return QStringLiteral("node %1").arg(index + 1);
}

// The text of a "# name" comment that fills line (1-based) of text; empty when that line is not one.
QString commentOnLine(const QList<QByteArray> &lines, int line)
{
    if (line < 2 || line > lines.size()) // line 1 is the header
        return QString();
    const QByteArray text = lines.at(line - 1).trimmed();
    if (!text.startsWith('#'))
        return QString();
    return QString::fromUtf8(text.mid(1)).trimmed();
}

// The graph of what was read; without a root when it could not be read.
ComponentGraph graphOf(VrmlLoadResult &&loaded, const QString &folder)
{
    ComponentGraph graph;
    graph.folder = folder;
    // A file that was refused is told by its detail (the last of its warnings says the same).
    if (loaded.ok()) {
        for (const VrmlWarning &warning : loaded.warnings)
            graph.warnings << warning.toString();
    }
    graph.detail = std::move(loaded.detail);
    graph.root = std::move(loaded.root);
    return graph;
}

} // namespace

ComponentGraph sceneComponents(const Scene &scene, const QString &name, const QString &folder)
{
    // The text is the writer's, record by record, so that the line where each record starts is known.
    QByteArray text = kHeader;
    std::vector<int> firstLine; // per written record
    QStringList names;
    int line = 2;
    for (size_t i = 0; i < scene.size(); ++i) {
        const QByteArray piece = VrmlText(Scene{scene[i]}).mid(kHeader.size());
        if (piece.isEmpty())
            continue; // a record that writes nothing
        firstLine.push_back(line);
        line += int(piece.count('\n'));
        text += piece;
        // An unnamed component is named as the preview's messages name it, in the program's language.
        names << (scene[i].Name.isEmpty() ? QCoreApplication::translate("ComponentGraph", "部品 %1").arg(i + 1)
                                          : scene[i].Name);
    }

    ComponentGraph graph = graphOf(loadVrmlText(text, name, folder), folder);
    if (!graph.ok())
        return graph;
    const int children = graph.root->getNumChildren();
    graph.componentOf.resize(size_t(children));

    // A record whose texts hold VRML of their own may make no node or several: each top-level node
    // belongs to the record whose lines it starts in.
    if (const auto split = splitTopLevel(text); split && split->size() == children) {
        for (int c = 0; c < children; ++c) {
            const auto after = std::upper_bound(firstLine.begin(), firstLine.end(), split->at(c).line);
            graph.componentOf[size_t(c)] = int(std::max<std::ptrdiff_t>(after - firstLine.begin() - 1, 0));
        }
        graph.names = names;
    } else if (children == names.size()) {
        // Shared nodes (DEF, USE, PROTO) keep the text from being split; one node per record.
        for (int c = 0; c < children; ++c)
            graph.componentOf[size_t(c)] = c;
        graph.names = names;
    } else {
        for (int c = 0; c < children; ++c) {
            graph.componentOf[size_t(c)] = c;
            graph.names << nodeName(c);
        }
    }
    return graph;
}

ComponentGraph vrmlComponents(const QString &path)
{
    ComponentGraph graph = graphOf(loadVrml(path), QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath());
    if (!graph.ok())
        return graph;
    const int children = graph.root->getNumChildren();

    // Comments are names only where the file is a plain list of nodes, one per child.
    std::optional<QList<TopLevelNode>> split;
    QList<QByteArray> lines;
    if (QFile file(path); file.open(QIODevice::ReadOnly)) {
        const QByteArray text = file.readAll();
        split = splitTopLevel(text);
        if (split && split->size() == children)
            lines = text.split('\n');
        else
            split.reset();
    }
    for (int c = 0; c < children; ++c) {
        QString name = QString::fromUtf8(graph.root->getChild(c)->getName().getString());
        if (name.isEmpty() && split)
            name = commentOnLine(lines, split->at(c).line - 1);
        if (name.isEmpty())
            name = nodeName(c);
        graph.componentOf.push_back(c);
        graph.names << name;
    }
    return graph;
}
