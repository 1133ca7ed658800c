#pragma once

#include "io/atomicfile.h"
#include "scene/geometryrecord.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QLockFile;

// Copies of unsaved scenes in a folder of the user's own, so that a run that ends without saving
// (killed, crashed, logged out) loses nothing. Each running editor keeps one copy named after its
// process ("12345.recovery") and holds a lock beside it ("12345.lock") while it runs; a copy whose
// lock nobody holds was left by a run that did not end cleanly.
//
// A copy is a line of JSON with the scene's own path, then the scene in the JSON scene format,
// which holds every text as it was (a scene file cannot hold every character).
class SceneRecovery
{
public:
    // Takes this process's lock in folder, making the folder when needed. A copy left under this
    // process's number by an earlier run keeps its contents under another name.
    explicit SceneRecovery(const QString &folder);
    ~SceneRecovery();
    SceneRecovery(const SceneRecovery &) = delete;
    SceneRecovery &operator=(const SceneRecovery &) = delete;

    // False when the folder cannot be used: nothing is kept then (copies already there are still
    // offered), and problem() says why ("FOLDER: permission denied").
    bool isActive() const;
    QString problem() const { return m_problem; }
    QString folder() const { return m_folder; }
    // This process's copy.
    QString copyPath() const;

    // Writes this process's copy, whole or not at all.
    FileWriteResult write(const Scene &scene, const QString &scenePath);
    // Removes this process's copy (the scene was saved or discarded).
    void discard();

    // A copy left by a run that did not end cleanly, locked for this process while the object lives.
    class LeftCopy
    {
    public:
        LeftCopy(QString path, std::unique_ptr<QLockFile> lock);
        LeftCopy(LeftCopy &&) noexcept;
        LeftCopy &operator=(LeftCopy &&) noexcept;
        ~LeftCopy();
        const QString &path() const { return m_path; }
        // Deletes the copy.
        void remove();

    private:
        QString m_path;
        std::unique_ptr<QLockFile> m_lock;
    };
    // The copies no running editor holds, newest first; in a folder this user cannot write, every
    // copy (none can be locked, or removed).
    std::vector<LeftCopy> leftCopies() const;

    struct Contents
    {
        Scene scene;
        QString scenePath; // empty for an untitled scene
    };
    // Reads a copy; false when it is not one this program can read.
    static bool read(const QString &copyPath, Contents &contents);
    static QByteArray encode(const Scene &scene, const QString &scenePath);

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QString m_problem;
    bool m_written = false;
};
