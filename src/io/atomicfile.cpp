#include "io/atomicfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// POSIX calls rather than QSaveFile: QSaveFile follows links at the name, drops the error of its
// last buffered write in commit() and ignores a failed sync, and its errors carry no code. A Windows
// build would write this file with CreateFile, FlushFileBuffers and ReplaceFile.

namespace {

constexpr int kMaxLinks = 40; // as the kernel's own limit for a path

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

FileWriteResult failed(int error, QString detail = QString())
{
    FileWriteResult result;
    result.systemError = error != 0 ? error : EIO;
    result.detail = detail.isEmpty() ? systemErrorText(result.systemError) : detail;
    return result;
}

// The file a name leads to when links are followed; the name itself when it is no link.
bool resolveLinks(QByteArray &path, int *error)
{
    for (int depth = 0; depth < kMaxLinks; ++depth) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : 4096) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n < 0) {
            *error = errno;
            return false;
        }
        target.truncate(n);
        path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
    }
    *error = ELOOP;
    return false;
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

mode_t defaultMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

QString systemErrorText(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("no space left on the device");
    case EDQUOT:
        return QStringLiteral("the disk quota is used up");
    case EACCES:
    case EPERM:
        return QStringLiteral("permission denied");
    case EROFS:
        return QStringLiteral("the file system is read-only");
    case ENOENT:
        return QStringLiteral("the folder does not exist");
    case ENOTDIR:
        return QStringLiteral("a part of the path is not a folder");
    case EISDIR:
        return QStringLiteral("a folder has that name");
    case ENAMETOOLONG:
        return QStringLiteral("the name is too long");
    case ELOOP:
        return QStringLiteral("too many symbolic links");
    case EIO:
        return QStringLiteral("input/output error");
    case EPIPE:
        return QStringLiteral("the reader has gone (broken pipe)");
    case EFBIG:
        return QStringLiteral("the file is too large");
    case ECANCELED:
        return QStringLiteral("cancelled");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

namespace {

class DescriptorSink : public FileSink
{
public:
    explicit DescriptorSink(int fd) : m_fd(fd) {}
    int error = 0;
    bool write(const char *data, qsizetype size) override
    {
        if (error == 0 && !writeAll(m_fd, data, size))
            error = errno != 0 ? errno : EIO;
        if (error != 0)
            errno = error;
        return error == 0;
    }

private:
    int m_fd;
};

} // namespace

FileWriteResult writeFileAtomically(const QString &path, const QByteArray &bytes, LinkPolicy links,
                                    Durability durability)
{
    return writeFileAtomically(
        path, [&bytes](FileSink &sink) { return sink.write(bytes.constData(), bytes.size()); }, links, durability);
}

namespace {

// A file written under a temporary name beside the name it is to take.
struct PendingFile
{
    QByteArray target;    // the name it takes, links resolved as the policy says
    QByteArray temporary; // empty until the new file is made, and again once it took the name or went
};

void dropTemporary(PendingFile &file)
{
    if (!file.temporary.isEmpty())
        ::unlink(file.temporary.constData());
    file.temporary.clear();
}

// Writes the new file of path under a temporary name in its folder: complete, flushed (and synced
// for Durability::Synced), with the permissions of the file it is to replace. On failure nothing
// is left behind and the old file is untouched.
FileWriteResult writeTemporary(const QString &path, const std::function<bool(FileSink &)> &fill, LinkPolicy links,
                               Durability durability, PendingFile &file)
{
    QByteArray target = QFile::encodeName(path);
    if (target.isEmpty())
        return failed(ENOENT);
    if (links == LinkPolicy::Follow) {
        int error = 0;
        if (!resolveLinks(target, &error))
            return failed(error);
    }

    // What is at the name now decides the new file's permissions, or refuses the write.
    mode_t mode = defaultMode();
    struct stat st;
    if (::lstat(target.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return failed(EISDIR);
        if (S_ISREG(st.st_mode)) {
            if (::access(target.constData(), W_OK) != 0)
                return failed(errno);
            mode = st.st_mode & 07777;
        } else if (links == LinkPolicy::Follow) {
            return failed(EINVAL, QStringLiteral("not a regular file"));
        }
    } else if (errno != ENOENT) {
        return failed(errno);
    }

    QByteArray temporary = folderOf(target) + "/." + nameOf(target).left(96) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failed(errno);
    file.target = target;
    file.temporary = temporary;

    DescriptorSink sink(fd);
    int error = 0;
    if (!fill(sink))
        error = sink.error != 0 ? sink.error : ECANCELED;
    else if (durability == Durability::Synced && ::fdatasync(fd) != 0)
        error = errno;
    else if (::fchmod(fd, mode) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    if (error != 0) {
        dropTemporary(file);
        return failed(error);
    }
    return FileWriteResult();
}

// The new file takes its name.
FileWriteResult takeName(PendingFile &file, Durability durability)
{
    if (::rename(file.temporary.constData(), file.target.constData()) != 0) {
        const int error = errno;
        dropTemporary(file);
        return failed(error);
    }
    file.temporary.clear();
    if (durability == Durability::Synced) {
        // The rename itself reaches the disk with the folder's entry.
        const int dir = ::open(folderOf(file.target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return FileWriteResult();
}

} // namespace

FileWriteResult writeFileAtomically(const QString &path, const std::function<bool(FileSink &)> &fill, LinkPolicy links,
                                    Durability durability)
{
    PendingFile file;
    const FileWriteResult written = writeTemporary(path, fill, links, durability, file);
    return written.ok() ? takeName(file, durability) : written;
}

FileWriteResult writeFilesAtomically(const QList<FilePart> &parts, LinkPolicy links, Durability durability)
{
    QList<FileFill> fills;
    fills.reserve(parts.size());
    for (const FilePart &part : parts) {
        const QByteArray &bytes = part.bytes;
        fills.append({part.path, [&bytes](FileSink &sink) { return sink.write(bytes.constData(), bytes.size()); }});
    }
    return writeFilesAtomically(fills, links, durability);
}

FileWriteResult writeFilesAtomically(const QList<FileFill> &parts, LinkPolicy links, Durability durability)
{
    std::vector<PendingFile> files(size_t(parts.size()));
    const auto dropAll = [&files] {
        for (PendingFile &file : files)
            dropTemporary(file);
    };
    for (qsizetype i = 0; i < parts.size(); ++i) {
        FileWriteResult written =
            writeTemporary(parts.at(i).path, parts.at(i).fill, links, durability, files[size_t(i)]);
        if (!written.ok()) {
            dropAll();
            written.path = parts.at(i).path;
            return written;
        }
    }
    // Every part is complete: only renames in their own folders are left, which need no space.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        FileWriteResult taken = takeName(files[size_t(i)], durability);
        if (!taken.ok()) {
            dropAll();
            taken.path = parts.at(i).path;
            return taken;
        }
    }
    return FileWriteResult();
}
