/*
 * Locates and opens the editor's settings file and keeps the recent files and the last folder in
 * it. openSettingsFile checks an existing file with readRegularFile before QSettings touches it.
 * EditorSettings reads through the QSettings on each call and syncs after each write. When it has
 * no settings, it keeps both values in its own members instead.
 */
#include "editor/editorsettings.h"

#include "io/regularfile.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kRecentFiles = QStringLiteral("recentFiles");
const QString kLastFolder = QStringLiteral("lastFolder");

} // namespace

QString settingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Plovera/Plovera.conf");
}

SettingsFile openSettingsFile(const QString &path)
{
    SettingsFile file;
    const QFileInfo info(path);
    // isSymLink catches a dangling link, for which exists is false, so such a link goes through
    // the check too.
    if (info.exists() || info.isSymLink()) {
        const FileBytes bytes = readRegularFile(path, SettingsFile::kMaxSettingsBytes);
        if (!bytes.ok()) {
            file.problem = QStringLiteral("%1: %2").arg(path, bytes.detail);
            return file;
        }
    }
    // This file alone: no system-wide files are read beside it.
    file.settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    return file;
}

EditorSettings::EditorSettings(QSettings *settings) : m_settings(settings) {}

QStringList EditorSettings::recentFiles() const
{
    if (!m_settings)
        return m_recentFiles;
    // sync first, so that values another editor wrote since are seen.
    m_settings->sync();
    QStringList files = m_settings->value(kRecentFiles).toStringList();
    // Empty and overlong entries are dropped before the cap, so up to eight usable entries remain
    // even when some entries are unusable.
    files.removeIf([](const QString &file) { return file.isEmpty() || file.size() > kMaxPathLength; });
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
    // Removing the absolute path first keeps each file in the list once; a file that is already
    // listed moves to the front.
    files.removeAll(file);
    files.prepend(file);
    storeRecentFiles(files.mid(0, kMaxRecentFiles));
}

void EditorSettings::removeRecentFile(const QString &path)
{
    QStringList files = recentFiles();
    // The path is compared as given, not made absolute, and only a path that was listed causes a
    // write.
    if (files.removeAll(path) > 0)
        storeRecentFiles(files);
}

QString EditorSettings::lastFolder() const
{
    if (!m_settings)
        return m_lastFolder;
    m_settings->sync();
    const QString folder = m_settings->value(kLastFolder).toString();
    return folder.size() > kMaxPathLength ? QString() : folder;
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
