#include "editor/scenedrop.h"

#include "formats/modelformats.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QWidget>

namespace {

bool hasSuffix(const QString &path, QLatin1StringView suffix)
{
    return QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) == 0;
}

// Local files of the drag, in its order.
QStringList localFiles(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    return files;
}

} // namespace

SceneDrop::SceneDrop(QWidget *window, QWidget *list, Actions actions)
    : m_window(window), m_list(list), m_actions(std::move(actions))
{
}

SceneDrop::Target SceneDrop::targetAt(const QMimeData *data, const QPoint &pos) const
{
    Target target;
    const QStringList files = localFiles(data);
    const QRect list(m_list->mapTo(m_window, QPoint(0, 0)), m_list->size());
    if (list.contains(pos)) {
        for (const QString &file : files) {
            if (hasSuffix(file, QLatin1StringView("wrl")))
                target.vrml << file;
            else if (isModelPath(file))
                target.models << file;
        }
        if (!target.vrml.isEmpty() || !target.models.isEmpty())
            return target;
    }
    for (const QString &file : files) {
        if (hasSuffix(file, QLatin1StringView("qln"))) {
            target.scene = file;
            break;
        }
    }
    return target;
}

void SceneDrop::dragEnter(QDragEnterEvent *event) const
{
    // Accepted while a scene file, a VRML file or a model is carried; where it may land is up to each move.
    for (const QString &file : localFiles(event->mimeData())) {
        if (hasSuffix(file, QLatin1StringView("qln")) || hasSuffix(file, QLatin1StringView("wrl")) ||
            isModelPath(file)) {
            event->acceptProposedAction();
            return;
        }
    }
}

void SceneDrop::dragMove(QDragMoveEvent *event) const
{
    if (targetAt(event->mimeData(), event->position().toPoint()).isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
}

void SceneDrop::drop(QDropEvent *event) const
{
    const Target target = targetAt(event->mimeData(), event->position().toPoint());
    if (target.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The questions wait until the drag has ended: the program the files came from is not kept
    // waiting for an answer.
    QMetaObject::invokeMethod(
        m_window,
        [actions = m_actions, target] {
            if (!target.vrml.isEmpty())
                actions.addVrml(target.vrml);
            if (!target.models.isEmpty() && actions.importModels)
                actions.importModels(target.models);
            if (target.vrml.isEmpty() && target.models.isEmpty())
                actions.openScene(target.scene);
        },
        Qt::QueuedConnection);
}

Scene SceneDrop::externalFileRecords(const QStringList &paths, const QString &scenePath, const GeometryRecord &model)
{
    // A file in the scene's folder, or below it, is named relative to it, as the preview and the
    // exported VRML file resolve it; any other by its whole path.
    const QString sceneFolder = scenePath.isEmpty() ? QString() : QFileInfo(scenePath).absolutePath();
    Scene records;
    for (const QString &path : paths) {
        const QFileInfo file(path);
        GeometryRecord record = model;
        record.Name = file.completeBaseName();
        record.ShapeKind = ShapeKind::External;
        const QString relative =
            sceneFolder.isEmpty() ? QString() : QDir(sceneFolder).relativeFilePath(file.absoluteFilePath());
        record.ShapeParams =
            relative.isEmpty() || relative.startsWith(QStringLiteral("../")) ? file.absoluteFilePath() : relative;
        records.push_back(std::move(record));
    }
    return records;
}
