#include "editor/editorsettings.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString kRecentFiles = QStringLiteral("recentFiles");
const QString kLastFolder = QStringLiteral("lastFolder");

} // namespace

EditorSettings::EditorSettings(QSettings *settings) : m_settings(settings) {}

QStringList EditorSettings::recentFiles() const
{
    if (!m_settings)
        return m_recentFiles;
    m_settings->sync();
    QStringList files = m_settings->value(kRecentFiles).toStringList();
    files.removeAll(QString());
    return files.mid(0, kMaxRecentFiles);
}

void EditorSettings::storeRecentFiles(const QStringList &files)
{
    if (!m_settings) {
        m_recentFiles = files;
        return;
    }
    m_settings->setValue(kRecentFiles, files);
    m_settings->sync();
}

void EditorSettings::addRecentFile(const QString &path)
{
    const QString file = QFileInfo(path).absoluteFilePath();
    QStringList files = recentFiles();
    files.removeAll(file);
    files.prepend(file);
    storeRecentFiles(files.mid(0, kMaxRecentFiles));
}

void EditorSettings::removeRecentFile(const QString &path)
{
    QStringList files = recentFiles();
    if (files.removeAll(path) > 0)
        storeRecentFiles(files);
}

QString EditorSettings::lastFolder() const
{
    if (!m_settings)
        return m_lastFolder;
    m_settings->sync();
    return m_settings->value(kLastFolder).toString();
}

void EditorSettings::setLastFolderOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!m_settings) {
        m_lastFolder = folder;
        return;
    }
    m_settings->setValue(kLastFolder, folder);
    m_settings->sync();
}
