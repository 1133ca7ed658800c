#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class EditorSettings;
class Prompts;
class QWidget;

// The Components menu's Import, and models dropped on the component list: each model (STL, OBJ,
// glTF, 3MF, … through assimp) is written as VRML of its meshes beside the scene, named after it
// and never over a file that is there ("chair.wrl", "chair (2).wrl"); while the scene is untitled
// the user chooses where. Says what could not be read (assimp's reason), and where the files went.
class ModelImportCommand
{
    Q_DECLARE_TR_FUNCTIONS(ModelImportCommand)
public:
    ModelImportCommand(Prompts &prompts, EditorSettings &settings);

    // The file dialog's filter: the models, all files last.
    static QString filter();

    // Asks for a model; the VRML files written for it (none when cancelled or refused).
    QStringList ask(QWidget *parent, const QString &scenePath);

    // Writes the VRML of each model at paths, for the scene whose file is scenePath (empty while
    // untitled). Returns the VRML files written, in the order of paths; says what was not.
    QStringList run(QWidget *parent, const QStringList &paths, const QString &scenePath);

private:
    Prompts &m_prompts;
    EditorSettings &m_settings;
};
