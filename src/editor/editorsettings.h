#pragma once

#include "platform/prompts.h"

#include <QString>
#include <QStringList>

class QSettings;

// What the editor remembers between runs: the scenes opened or saved last, newest first, and the
// folder the file dialogs used last. Kept in the settings given (read afresh each time, so that
// editors running side by side share them), or only while the window lives when there are none.
class EditorSettings : public FolderMemory
{
public:
    static constexpr int kMaxRecentFiles = 8;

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
