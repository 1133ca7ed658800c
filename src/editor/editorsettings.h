#pragma once

#include "platform/prompts.h"

#include <QString>
#include <QStringList>

#include <memory>

#include <QSettings>

// The user's settings file, checked before anything reads it: a regular file of at most
// kMaxSettingsBytes, or none yet. Anything else (a named pipe, a link to a device, a file grown
// huge) is left alone and unread, and the editor runs without remembering.
struct SettingsFile
{
    static constexpr qint64 kMaxSettingsBytes = 1 << 20;

    std::unique_ptr<QSettings> settings; // null when the file cannot be used
    QString problem;                     // why not: "PATH: a named pipe, not read"
};
SettingsFile openSettingsFile(const QString &path);
// Where the editor keeps its settings: Plovera/Plovera.conf in the user's configuration folder.
QString settingsFilePath();

// What the editor remembers between runs: the scenes opened or saved last, newest first, and the
// folder the file dialogs used last. Kept in the settings given (read afresh each time, so that
// editors running side by side share them), or only while the window lives when there are none.
class EditorSettings : public FolderMemory
{
public:
    static constexpr int kMaxRecentFiles = 8;
    // Longer entries are no path of this system; they are passed over.
    static constexpr int kMaxPathLength = 4096;

    explicit EditorSettings(QSettings *settings);

    QStringList recentFiles() const;
    // Puts the file first, once; the ninth and later drop off.
    void addRecentFile(const QString &path);
    void removeRecentFile(const QString &path);

    QString lastFolder() const override;
    // The folder of a file chosen in a file dialog.
    void setLastFolderOf(const QString &path) override;

private:
    void storeRecentFiles(const QStringList &files);

    QSettings *m_settings;
    QStringList m_recentFiles;
    QString m_lastFolder;
};
