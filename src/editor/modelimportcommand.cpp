/*
 * Turns model files into VRML components, converting each one in a child process through
 * ChildImport. ask gets one path from a dialog and hands it to run. run goes through the paths in
 * order: it picks an output name, runs the child, shows a progress dialog when the child asks for
 * one, and collects the written files and their warnings for a single summary. The importer
 * program and its limits are shared by every command through one static, which setImporter
 * replaces.
 */
#include "editor/modelimportcommand.h"

#include "editor/editorsettings.h"
#include "formats/modelformats.h"
#include "import/modelimport.h"
#include "platform/prompts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QScopeGuard>

#include <memory>

namespace {

// The program and limits that every ChildImport is created with.
struct Importer
{
    QString program;
    ChildImportLimits limits;
};

Importer &importer()
{
    // Built on first use, so a setImporter call made before any import replaces the default before
    // it is used.
    static Importer importer{ChildImport::importerProgram(), {}};
    return importer;
}

} // namespace

void ModelImportCommand::setImporter(const QString &program, const ChildImportLimits &limits)
{
    // Affects only imports started after this call, because each run reads the importer when it
    // creates its child.
    importer() = {program, limits};
}

ModelImportCommand::ModelImportCommand(Prompts &prompts, EditorSettings &settings)
    : m_prompts(prompts), m_settings(settings)
{
}

QString ModelImportCommand::filter()
{
    return tr("3Dモデル(%1);;すべてのファイル(*)").arg(modelFilterPatterns());
}

QStringList ModelImportCommand::ask(QWidget *parent, const QString &scenePath)
{
    const QString path =
        m_prompts.openFileName(parent, {tr("モデルの読み込み"), filter(), QString(), m_settings.lastFolder()});
    if (path.isEmpty())
        return {};
    m_settings.setLastFolderOf(path);
    return run(parent, {path}, scenePath);
}

QStringList ModelImportCommand::run(QWidget *parent, const QStringList &paths, const QString &scenePath)
{
    QStringList written;
    // A second run while one waits for its child, for example a drop during a long import, returns
    // at once with nothing written.
    if (m_running)
        return written;
    m_running = true;
    // The guard clears the flag on every exit from run, including the breaks below.
    const auto done = qScopeGuard([this] { m_running = false; });
    QStringList said;
    QStringList warnings;
    // Beside the scene; for an untitled scene, where the user chooses for the first model.
    QString folder = scenePath.isEmpty() ? QString() : QFileInfo(scenePath).absolutePath();
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).completeBaseName() + QStringLiteral(".wrl");
        QString output;
        if (folder.isEmpty()) {
            const QString start =
                m_settings.lastFolder().isEmpty() ? QFileInfo(path).absolutePath() : m_settings.lastFolder();
            output = m_prompts.saveFileName(parent,
                                            {tr("読み込んだモデルの保存先"), tr("VRMLファイル(*.wrl)"),
                                             QStringLiteral("wrl"), QDir(start).filePath(name)},
                                            nullptr);
            // Cancelling the save dialog stops the remaining models, not only this one.
            if (output.isEmpty())
                break;
            // Later models in the same run are written beside the first one without asking again.
            folder = QFileInfo(output).absolutePath();
        } else {
            // In a known folder the name is made unique there, so no file already present is
            // overwritten.
            output = QDir(folder).filePath(freeFileName(folder, name));
        }
        ChildImport child(importer().program, importer().limits);
        std::unique_ptr<QProgressDialog> progress;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const ModelWriteResult result = child.run(path, output, [&] {
            // A model that takes a while: the window keeps drawing, and the import can be cancelled.
            progress = std::make_unique<QProgressDialog>(tr("%1 を読み込んでいます…").arg(QFileInfo(path).fileName()),
                                                         tr("キャンセル"), 0, 0, parent);
            progress->setWindowTitle(tr("モデルの読み込み"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
            // Its button, and Escape or closing it.
            QObject::connect(progress.get(), &QProgressDialog::canceled, [&child] { child.cancel(); });
            QObject::connect(progress.get(), &QDialog::rejected, [&child] { child.cancel(); });
            progress->show();
            QApplication::changeOverrideCursor(Qt::BusyCursor);
        });
        // The dialog may never have been made, when the callback was not called; reset is harmless
        // either way.
        progress.reset();
        QApplication::restoreOverrideCursor();
        // A cancel ends the whole batch; models already written are still reported below.
        if (child.cancelled())
            break;
        if (!result.ok()) {
            m_prompts.message(parent, tr("モデルを読み込めません。\n%1").arg(result.detail), Prompts::Icon::Critical);
            // An unreadable model is reported on its own and the next one is still tried.
            continue;
        }
        // Only the last file the child wrote is returned and shown for each model.
        written << result.written.last();
        said << tr("%1 → %2").arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(result.written.last()));
        warnings << result.warnings;
    }
    // The summary appears only when something was written, with the warnings as details when there
    // are any.
    if (!written.isEmpty()) {
        const QString text = tr("モデルをVRMLファイルに書き出して部品にしました。\n%1").arg(said.join(u'\n'));
        if (warnings.isEmpty())
            m_prompts.message(parent, text, Prompts::Icon::Information);
        else
            m_prompts.detailedMessage(parent, text, Prompts::Icon::Information, warnings.join(u'\n'));
    }
    return written;
}
