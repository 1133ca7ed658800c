/*
 * Picks the folder for the program's own files: the executable's folder when it is a writable
 * folder, else the per-user application data folder, made if missing; empty when neither works.
 */
#include "platform/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QString programFolderFor(const QString &executableFolder)
{
    const QFileInfo folder(executableFolder);
    if (folder.isDir() && folder.isWritable())
        return folder.absoluteFilePath();
    const QString own = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (own.isEmpty() || !QDir().mkpath(own))
        return QString();
    return own;
}

QString programFolder()
{
    return programFolderFor(QCoreApplication::applicationDirPath());
}
