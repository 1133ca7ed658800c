#pragma once

#include "import/childimport.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class EditorSettings;
class Prompts;
class QWidget;

// The Components menu's Import, and models dropped on the component list: each model (STL, OBJ,
// glTF, 3MF, … through assimp) is written as VRML of its meshes beside the scene, named after it
// and never over a file that is there ("chair.wrl", "chair (2).wrl"); while the scene is untitled
// the user chooses where. Says what could not be read (assimp's reason, or how the importer
// stopped), and where the files went. Models are read by the converter in a child process
// (import/childimport.h): a model that crashes or hangs assimp is refused like any unreadable one,
// while the window stays responsive and the user may cancel a long import.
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

    // The program that reads the models and its limits: the converter beside the editor by default.
    static void setImporter(const QString &program, const ChildImportLimits &limits = {});

private:
    Prompts &m_prompts;
    EditorSettings &m_settings;
    bool m_running = false; // an import is waiting for its child: another one is not started
};
