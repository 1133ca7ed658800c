/*
 * Reads a whole regular file of at most a given size, and turns every refusal into short English
 * words in FileBytes::detail. readRegularFile stats the path, refuses anything that is not a
 * regular file or is too large, then opens it without blocking and checks with fstat that the open
 * file is still the same regular file within the limit. Only then are the bytes read, into a
 * buffer sized from that second stat, by a loop that retries on EINTR and stops early if the file
 * shrinks. FileDescriptor closes the file on every return path, and byteSizeText states the limit
 * in the messages.
 */
#include "io/regularfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The system's own words for an errno, in the locale's encoding.
QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Names what a refused entry is; stat follows links, so a link is named by what it leads to, and
// any kind not listed falls to the last text.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// Owns one descriptor and closes it when it goes out of scope, so each early return below closes
// the file; a negative value from a failed open is never closed, and copies are deleted so no
// descriptor is closed twice.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A result with no bytes whose nonempty detail is what makes ok() false, so every caller passes
// words.
FileBytes failed(const QString &what)
{
    FileBytes result;
    result.detail = what;
    return result;
}

} // namespace

// Only whole units are named: 33554432 is 32 << 20 but not a whole GiB, giving "32 MiB"; 70000
// gives "70000 bytes", and 0 gives "0 bytes" since each unit needs bytes of at least one.
QString byteSizeText(qint64 bytes)
{
    if (bytes >= (qint64(1) << 30) && bytes % (qint64(1) << 30) == 0)
        return QStringLiteral("%1 GiB").arg(bytes >> 30);
    if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

FileBytes readRegularFile(const QString &path, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat before
    {
    };
    if (::stat(native.constData(), &before) != 0)
        return failed(errno == ENOENT ? QStringLiteral("file not found") : systemError(errno));
    if (!S_ISREG(before.st_mode))
        return failed(QStringLiteral("%1, not read").arg(kindOf(before.st_mode)));
    // Checked before the open, so a file too large is never opened.
    if (before.st_size > maxBytes)
        return failed(QStringLiteral("larger than %1, not read").arg(byteSizeText(maxBytes)));
    // The file may be swapped for something else between the stat and the open: check again on the
    // open file, which a named pipe or a device opened without blocking cannot hold up.
    const FileDescriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return failed(systemError(errno));
    struct stat opened
    {
    };
    if (::fstat(fd.get(), &opened) != 0)
        return failed(systemError(errno));
    // Device and inode together identify the file; a different pair means another file took the
    // name after the first stat.
    if (!S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev || opened.st_ino != before.st_ino)
        return failed(QStringLiteral("changed while it was opened, not read"));
    // Checked again, since the file may have grown between the two stats.
    if (opened.st_size > maxBytes)
        return failed(QStringLiteral("larger than %1, not read").arg(byteSizeText(maxBytes)));
    FileBytes result;
    // The buffer is never larger than the size fstat gave; bytes added to the file later are not
    // read.
    result.bytes.resize(qsizetype(opened.st_size));
    qsizetype done = 0;
    while (done < result.bytes.size()) {
        const ssize_t n = ::read(fd.get(), result.bytes.data() + done, size_t(result.bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(systemError(errno));
        if (n == 0)
            break; // the file shrank
        done += n;
    }
    // Drops the unused tail when the file shrank while it was read.
    result.bytes.truncate(done);
    return result;
}
