/*
 * Runs the File menu's export from start to finish. It asks the prompts for a file name, and
 * settles the mesh format from that name or from the chosen filter. It then writes the scene while
 * holding the Coin lock, and reports a failure or the warnings. The settings' last folder is where
 * the dialog starts, and it is updated to the chosen file's folder before anything is written.
 */
#include "editor/meshexportcommand.h"

#include "editor/editorsettings.h"
#include "editor/errortext.h"
#include "export/meshexport.h"
#include "platform/programfolder.h"
#include "platform/prompts.h"
#include "scene/paths.h"
#include "vrml/vrmlsetup.h"

#include <QApplication>

MeshExportCommand::MeshExportCommand(Prompts &prompts, EditorSettings &settings)
    : m_prompts(prompts), m_settings(settings)
{
}

void MeshExportCommand::run(QWidget *parent, const Scene &scene, const QString &scenePath)
{
    QString filter;
    QString path = m_prompts.saveFileName(
        parent, {tr("エクスポート"), meshFormatFilters(), QString(), m_settings.lastFolder()}, &filter);
    // An empty name means the dialog was cancelled: the settings are left as they were.
    if (path.isEmpty())
        return;
    m_settings.setLastFolderOf(path);
    // The name's suffix chooses the format; a name without a known one takes the chosen filter's.
    std::optional<MeshFormat> format = meshFormatOfPath(path);
    if (!format) {
        format = meshFormatOfFilter(filter);
        if (!format) {
            QStringList suffixes;
            for (const MeshFormatInfo &info : meshFormats())
                suffixes << QLatin1Char('.') + info.suffix;
            m_prompts.message(parent, unknownMeshFormatText(suffixes), Prompts::Icon::Warning);
            return;
        }
        // The suffix is added only when the name had no known one, so a name that already has one
        // is kept as typed.
        path += QLatin1Char('.') + QLatin1StringView(outputFormatOf(*format).suffix);
    }
    MeshExportResult exported;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // For an untitled scene, relative textures and inlined files are found from the program's
        // folder.
        const QString folder = scenePath.isEmpty() ? programFolder() : FolderOf(scenePath);
        const QString name = scenePath.isEmpty() ? tr("(無題)") : scenePath;
        // The preview may be reading a file with Coin meanwhile.
        const std::lock_guard lock(coinLock());
        // The lock is held for the whole export and released at the end of the block, after the
        // cursor is restored.
        exported = exportScene(scene, name, folder, path, *format, {MeshDetail::Normal});
        QApplication::restoreOverrideCursor();
    }
    // A failed export is reported as critical; warnings are shown only for a file that was
    // written.
    if (!exported.ok())
        m_prompts.message(parent, meshExportFailedText(exported.detail), Prompts::Icon::Critical);
    else if (!exported.warnings.isEmpty())
        m_prompts.message(parent, meshExportWarningsText(exported.warnings), Prompts::Icon::Warning);
}
