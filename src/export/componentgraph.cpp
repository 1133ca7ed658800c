#include "export/componentgraph.h"

#include "files/sceneproblem.h"
#include "files/vrmlwriter.h"
#include "scene/recordfields.h"
#include "vrml/vrmlloader.h"
#include "vrml/vrmlsplit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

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

// The graph of what was read; without a root when it could not be read. A file that was refused
// is told by its detail (the last of its warnings says the same): its warnings are not kept.
ComponentGraph graphOf(VrmlLoadResult &&loaded, const QString &folder, const QStringList &warnings)
{
    ComponentGraph graph;
    graph.folder = folder;
    if (loaded.ok())
        graph.warnings = warnings;
    graph.detail = std::move(loaded.detail);
    graph.root = std::move(loaded.root);
    return graph;
}

QStringList warningTexts(const VrmlWarnings &warnings)
{
    QStringList texts;
    for (const VrmlWarning &warning : warnings)
        texts << warning.toString();
    return texts;
}

} // namespace

QStringList sceneWarningTexts(const Scene &scene, const QByteArray &text, const VrmlLineMap &lines, const QString &name,
                              const VrmlWarnings &warnings)
{
    QStringList texts;
    std::optional<QList<TopLevelNode>> split;
    for (const VrmlWarning &warning : warnings) {
        // A warning of what was met after reading tells its top-level node by index.
        int nodeLine = warning.nodeLine;
        if (nodeLine <= 0 && warning.topLevel >= 0) {
            if (!split)
                split = splitTopLevel(text).value_or(QList<TopLevelNode>());
            if (warning.topLevel < split->size())
                nodeLine = split->at(warning.topLevel).line;
        }
        const bool inText = warning.file == name;
        const SceneProblemPlace place =
            sceneProblemPlace(scene, lines,
                              {inText, warning.line, nodeLine, warning.depth,
                               warning.problem == VrmlProblem::MissingFile || warning.problem == VrmlProblem::BadFile});
        if (!place.ok()) {
            texts << (inText ? QStringLiteral("%1: %2").arg(name, warning.text) : warning.toString());
            continue;
        }
        const QString &component = scene[size_t(place.component)].Name;
        QString who = component.isEmpty() ? QStringLiteral("component %1").arg(place.component)
                                          : QStringLiteral("component %1 (%2)").arg(place.component).arg(component);
        who.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!place.group.isEmpty())
            who += QStringLiteral(", ") + recordGroupName(place.group) +
                   (place.paramKey.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(place.paramKey));
        texts << QStringLiteral("%1: %2: %3").arg(name, who, inText ? warning.text : warning.toString());
    }
    return texts;
}

ComponentGraph sceneComponents(const Scene &scene, const QString &name, const QString &folder)
{
    VrmlLineMap lines;
    const QByteArray text = VrmlText(scene, &lines);
    // One name per record that writes anything, in scene order.
    std::vector<int> nameIndex(scene.size(), -1);
    QStringList names;
    for (size_t i = 0; i < scene.size(); ++i) {
        if (!writesRecord(scene[i]))
            continue;
        nameIndex[i] = int(names.size());
        // An unnamed component is named as the preview's messages name it, in the program's language.
        names << (scene[i].Name.isEmpty() ? QCoreApplication::translate("ComponentGraph", "部品 %1").arg(i + 1)
                                          : scene[i].Name);
    }

    VrmlLoadResult loaded = loadVrmlText(text, name, folder);
    const QStringList warnings = sceneWarningTexts(scene, text, lines, name, loaded.warnings);
    ComponentGraph graph = graphOf(std::move(loaded), folder, warnings);
    if (!graph.ok())
        return graph;
    const int children = graph.root->getNumChildren();
    graph.componentOf.resize(size_t(children));

    // A record whose texts hold VRML of their own may make no node or several: each top-level node
    // belongs to the record whose lines it starts in.
    if (const auto split = splitTopLevel(text); split && split->size() == children) {
        for (int c = 0; c < children; ++c) {
            const int record = lines.at(split->at(c).line).component;
            graph.componentOf[size_t(c)] = record >= 0 ? std::max(nameIndex[size_t(record)], 0) : 0;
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
    VrmlLoadResult loaded = loadVrml(path);
    const QStringList warnings = warningTexts(loaded.warnings);
    ComponentGraph graph =
        graphOf(std::move(loaded), QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath(), warnings);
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
