#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// How a write treats the name it is given.
enum class LinkPolicy {
    // The name was chosen by the user: a symbolic link there is followed, and the file it names is
    // replaced (as a save dialog promises).
    Follow,
    // The name is the program's own (the preview file): whatever is there, a link, a named pipe or a
    // device included, is replaced by a new regular file, never opened or followed.
    Replace,
};

enum class Durability {
    Synced,    // the data reach the disk before the new file takes the name
    Transient, // a file that is rewritten often and matters only while the program runs
};

struct FileWriteResult
{
    int systemError = 0; // the errno of the step that failed; 0 when the file was written
    QString detail;      // why, in English words ("no space left on the device"); empty on success
    QString path{};      // of a write of several files: the one that failed
    bool ok() const { return systemError == 0; }
};

// Writes bytes to path through a new file in the same folder that takes the name only when it is
// complete (flushed, and synced for Durability::Synced). On any failure the file that was there
// stays byte for byte, the temporary file is removed and the result says why. An existing regular
// file keeps its permissions; one that is not writable is refused, as is, with LinkPolicy::Follow,
// a name that leads to something other than a regular file.
FileWriteResult writeFileAtomically(const QString &path, const QByteArray &bytes, LinkPolicy links = LinkPolicy::Follow,
                                    Durability durability = Durability::Synced);

// Where a file's bytes go, a piece at a time.
class FileSink
{
public:
    virtual ~FileSink() = default;
    // False when the bytes cannot be written (errno says why); later writes are refused.
    virtual bool write(const char *data, qsizetype size) = 0;
};

// A good size for the pieces handed to a FileSink: writes large enough to cost little each, a
// buffer small enough to stay in the cache.
constexpr qsizetype kFilePiece = qsizetype(1) << 20;

// As above, for bytes that fill writes a piece at a time, so that a large file needs no buffer
// of its size. When fill returns false the new file is dropped, the old one stays, and the result
// is ECANCELED ("cancelled") unless a write failed first.
FileWriteResult writeFileAtomically(const QString &path, const std::function<bool(FileSink &)> &fill,
                                    LinkPolicy links = LinkPolicy::Follow, Durability durability = Durability::Synced);

// One file of an output made of several.
struct FilePart
{
    QString path;
    QByteArray bytes;
};

// Writes the files of one output (a .gltf and its .bin, an .obj and its .mtl) as
// writeFileAtomically writes one: each is written whole under a new name in its folder first, and
// only when all of them are do they take their names, in the order given. On any failure while
// writing, every file that was there stays byte for byte and no new file is left; the result names
// the file that failed.
FileWriteResult writeFilesAtomically(const QList<FilePart> &parts, LinkPolicy links = LinkPolicy::Follow,
                                     Durability durability = Durability::Synced);

// One file of an output made of several, its bytes made a piece at a time (see writeFileAtomically).
struct FileFill
{
    QString path;
    std::function<bool(FileSink &)> fill;
};

// As above, each file filled in the order given (a fill may count on those before it having run).
FileWriteResult writeFilesAtomically(const QList<FileFill> &parts, LinkPolicy links = LinkPolicy::Follow,
                                     Durability durability = Durability::Synced);

// The English words for a system error code ("no space left on the device").
QString systemErrorText(int error);
