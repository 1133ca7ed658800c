#pragma once

#include "scene/geometryrecord.h"

#include <QStringList>

#include <functional>

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMimeData;
class QPoint;
class QWidget;

// Files dropped on the main window: a scene file dropped anywhere opens as Open does; VRML files
// dropped on the component list become external-file components, and so do other programs' models
// (STL, OBJ, glTF, …) through the VRML of their meshes. The window hands its drag events
// here.
class SceneDrop
{
public:
    struct Actions
    {
        std::function<void(const QString &)> openScene;        // after the drag has ended
        std::function<void(const QStringList &)> addVrml;      // after the drag has ended
        std::function<void(const QStringList &)> importModels; // other programs' models, after the drag
    };
    // window: the widget that takes the drops; list: the component list inside it.
    SceneDrop(QWidget *window, QWidget *list, Actions actions);

    void dragEnter(QDragEnterEvent *event) const;
    void dragMove(QDragMoveEvent *event) const;
    void drop(QDropEvent *event) const;

    // The external-file components of the VRML files paths: named after each file, with the
    // address relative to the scene's folder when the file lies in it or below it (scenePath empty:
    // untitled), otherwise its whole path.
    static Scene externalFileRecords(const QStringList &paths, const QString &scenePath, const GeometryRecord &model);

private:
    // What a drop at pos would do: the scene file to open, or the VRML files to add.
    struct Target
    {
        QString scene;
        QStringList vrml;
        QStringList models;
        bool isEmpty() const { return scene.isEmpty() && vrml.isEmpty() && models.isEmpty(); }
    };
    Target targetAt(const QMimeData *data, const QPoint &pos) const;

    QWidget *m_window;
    QWidget *m_list;
    Actions m_actions;
};
