#include "io/atomicfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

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

FileWriteResult writeFileAtomically(const QString &path, const std::function<bool(FileSink &)> &fill, LinkPolicy links,
                                    Durability durability)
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

    const QByteArray folder = folderOf(target);
    QByteArray temporary = folder + "/." + nameOf(target).left(96) + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return failed(errno);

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
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return failed(error);
    }

    if (durability == Durability::Synced) {
        // The rename itself reaches the disk with the folder's entry.
        const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return FileWriteResult();
}
