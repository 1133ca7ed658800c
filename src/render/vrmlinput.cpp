/*
 * Reads a file from disk and turns its bytes into VRML 2.0 text that the reader accepts.
 * readRegularFile refuses anything that is not a regular file within the size limit, checking the
 * path with stat before opening it and the open file with fstat after. vrmlTextOf then inflates
 * gzip data (one member or several) under the same limit, drops a UTF-8 byte order mark and
 * rewrites the header line. Each failure comes back as a FileBytes holding only its detail
 * message.
 */
#include "render/vrmlinput.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString sizeText(qint64 bytes)
{
    // Only whole units are used: exactly 3 GiB prints "3 GiB", while 1.5 GiB (1610612736 bytes) is
    // not a multiple of 1 << 30 and prints "1536 MiB".
    if (bytes >= (qint64(1) << 30) && bytes % (qint64(1) << 30) == 0)
        return QStringLiteral("%1 GiB").arg(bytes >> 30);
    if (bytes >= (qint64(1) << 20) && bytes % (qint64(1) << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    return QStringLiteral("%1 bytes").arg(bytes);
}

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

// Closes the descriptor when it leaves scope, so each early return of readRegularFile releases it;
// a negative descriptor from a failed open is not closed.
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

FileBytes failed(const QString &what)
{
    FileBytes result;
    result.detail = what;
    return result;
}

// Inflates one or more gzip members that follow each other.
FileBytes inflateGzip(const QByteArray &bytes, qint64 maxBytes)
{
    z_stream stream{};
    // Adding 16 to MAX_WBITS makes zlib expect a gzip header and trailer rather than a bare zlib
    // stream.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return failed(QStringLiteral("cannot inflate the compressed data"));
    FileBytes result;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    constexpr qsizetype kChunk = 1 << 16;
    for (;;) {
        if (result.bytes.size() >= maxBytes) {
            inflateEnd(&stream);
            return failed(QStringLiteral("larger than %1 when uncompressed").arg(sizeText(maxBytes)));
        }
        const qsizetype had = result.bytes.size();
        // Room for one byte past the limit lets output over it be seen: with maxBytes 100 and
        // nothing inflated yet, room is min(65536, 101) = 101.
        const qsizetype room = qsizetype(std::min<qint64>(kChunk, maxBytes - had + 1));
        result.bytes.resize(had + room);
        stream.next_out = reinterpret_cast<Bytef *>(result.bytes.data() + had);
        stream.avail_out = uInt(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        // Keeps only what inflate wrote, dropping the unused tail of the chunk.
        result.bytes.resize(had + room - qsizetype(stream.avail_out));
        if (status == Z_STREAM_END) {
            // Another member may follow; anything else after the stream is ignored.
            if (stream.avail_in >= 2 && stream.next_in[0] == 0x1f && stream.next_in[1] == 0x8b) {
                // The reset keeps the gzip setting and readies the stream for the next member's
                // header.
                inflateReset(&stream);
                continue;
            }
            break;
        }
        // Z_BUF_ERROR with all input used means that the data stopped before the end of its
        // stream.
        if (status == Z_BUF_ERROR && stream.avail_in == 0) {
            inflateEnd(&stream);
            return failed(QStringLiteral("the compressed data ends too early"));
        }
        if (status != Z_OK) {
            const QString why = stream.msg ? QString::fromLatin1(stream.msg) : QStringLiteral("error %1").arg(status);
            inflateEnd(&stream);
            return failed(QStringLiteral("the compressed data is damaged (%1)").arg(why));
        }
    }
    inflateEnd(&stream);
    // The chunk that ended the stream may have filled the extra byte, which the check at the top
    // of the loop never sees.
    if (result.bytes.size() > maxBytes)
        return failed(QStringLiteral("larger than %1 when uncompressed").arg(sizeText(maxBytes)));
    return result;
}

} // namespace

bool isGzip(const QByteArray &bytes)
{
    // Gzip data always starts with these two bytes, whatever its file name.
    return bytes.size() >= 2 && uchar(bytes[0]) == 0x1f && uchar(bytes[1]) == 0x8b;
}

FileBytes readRegularFile(const QString &path, qint64 maxBytes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat before{};
    // A missing file gets its own wording; every other error uses the system's message.
    if (::stat(native.constData(), &before) != 0)
        return failed(errno == ENOENT ? QStringLiteral("file not found") : systemError(errno));
    if (!S_ISREG(before.st_mode))
        return failed(QStringLiteral("%1, not read").arg(kindOf(before.st_mode)));
    if (before.st_size > maxBytes)
        return failed(QStringLiteral("larger than %1, not read").arg(sizeText(maxBytes)));
    // The file may be swapped for something else between the stat and the open: check again on the
    // open file, which a named pipe or a device opened without blocking cannot hold up.
    const FileDescriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return failed(systemError(errno));
    struct stat opened{};
    if (::fstat(fd.get(), &opened) != 0)
        return failed(systemError(errno));
    // A different device or inode means that the path now names a file other than the one that
    // stat checked.
    if (!S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev || opened.st_ino != before.st_ino)
        return failed(QStringLiteral("changed while it was opened, not read"));
    if (opened.st_size > maxBytes)
        return failed(QStringLiteral("larger than %1, not read").arg(sizeText(maxBytes)));
    FileBytes result;
    // Reads only as much as fstat reported. A file that grows meanwhile is cut at that size, and
    // one that shrinks ends at its new end.
    result.bytes.resize(qsizetype(opened.st_size));
    qsizetype done = 0;
    while (done < result.bytes.size()) {
        const ssize_t n = ::read(fd.get(), result.bytes.data() + done, size_t(result.bytes.size() - done));
        // A read interrupted by a signal is tried again rather than failing the whole file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(systemError(errno));
        if (n == 0)
            break; // the file shrank
        done += n;
    }
    result.bytes.truncate(done);
    return result;
}

FileBytes vrmlTextOf(const QByteArray &bytes, qint64 maxBytes)
{
    FileBytes result;
    if (isGzip(bytes)) {
        result = inflateGzip(bytes, maxBytes);
        if (!result.ok())
            return result;
        // Inflating happens only once, so gzip data inside gzip data is refused rather than left
        // as binary text.
        if (isGzip(result.bytes))
            return failed(QStringLiteral("compressed twice, not read"));
    } else {
        if (bytes.size() > maxBytes)
            return failed(QStringLiteral("larger than %1, not read").arg(sizeText(maxBytes)));
        result.bytes = bytes;
    }
    QByteArray &text = result.bytes;
    // A UTF-8 byte order mark is dropped so that the header check sees '#' first.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    // The header line ends at the first '\n' or '\r', so files with Unix, Windows or old Mac line
    // endings all work.
    qsizetype lineEnd = 0;
    while (lineEnd < text.size() && text[lineEnd] != '\n' && text[lineEnd] != '\r')
        ++lineEnd;
    const QByteArray header = text.left(lineEnd);
    if (!header.startsWith("#VRML V2.0")) {
        if (header.startsWith("#VRML V1.0"))
            return failed(QStringLiteral("a VRML 1.0 file; only VRML 2.0 files can be shown"));
        if (header.startsWith("#X3D"))
            return failed(QStringLiteral("an X3D file; only VRML 2.0 files can be shown"));
        if (header.startsWith("#Inventor"))
            return failed(QStringLiteral("an Open Inventor file; only VRML 2.0 files can be shown"));
        return failed(QStringLiteral("not a VRML 2.0 file (it does not start with \"#VRML V2.0 utf8\")"));
    }
    // The reader knows the header only in this form; what follows it on the line is a comment.
    text.replace(0, lineEnd, "#VRML V2.0 utf8");
    return result;
}
