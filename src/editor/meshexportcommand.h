#pragma once

#include "scene/geometryrecord.h"

#include <QCoreApplication>
#include <QString>

class EditorSettings;
class Prompts;
class QWidget;

// The File menu's Export: asks for a file, takes its format from the name's suffix (or, for a name
// without a known one, from the filter chosen, whose suffix it adds), and writes the scene as meshes.
// Says when the format is unknown, when nothing could be written, and what a written file left out.
class MeshExportCommand
{
    Q_DECLARE_TR_FUNCTIONS(MeshExportCommand)
public:
    // settings: the folder the file dialog starts in, and where the chosen folder is kept.
    MeshExportCommand(Prompts &prompts, EditorSettings &settings);

    // Exports scene, whose file is scenePath (empty while untitled: its textures and inlined files
    // are then found from the program's folder); parent owns the dialogs and messages.
    void run(QWidget *parent, const Scene &scene, const QString &scenePath);

private:
    Prompts &m_prompts;
    EditorSettings &m_settings;
};
