/*
 * Turns the raw bytes of a .wrl file into VRML 2.0 text for the reader, or into a FileBytes whose
 * detail says why not. vrmlTextOf inflates gzip data through inflateGzip under a byte limit and
 * refuses data that is still gzipped after that. It then drops a byte order mark, checks the
 * header line, naming other formats it recognises, and rewrites that line into the exact header
 * the reader expects.
 */
#include "vrml/vrmlinput.h"

#include "io/regularfile.h"

#include <algorithm>

#include <zlib.h>

namespace {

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
    // 16 + MAX_WBITS makes zlib expect a gzip wrapper and check its trailer.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return failed(QStringLiteral("cannot inflate the compressed data"));
    FileBytes result;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    constexpr qsizetype kChunk = 1 << 16;
    for (;;) {
        if (result.bytes.size() >= maxBytes) {
            inflateEnd(&stream);
            return failed(QStringLiteral("larger than %1 when uncompressed").arg(byteSizeText(maxBytes)));
        }
        const qsizetype had = result.bytes.size();
        // One byte past the limit is allowed so that an overlong output can be told from an exact
        // fit. For example, with maxBytes 100 the first call gets room 101, and 101 bytes out trip
        // the check at the loop's top.
        const qsizetype room = qsizetype(std::min<qint64>(kChunk, maxBytes - had + 1));
        result.bytes.resize(had + room);
        stream.next_out = reinterpret_cast<Bytef *>(result.bytes.data() + had);
        stream.avail_out = uInt(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        result.bytes.resize(had + room - qsizetype(stream.avail_out));
        if (status == Z_STREAM_END) {
            // Another member may follow; anything else after the stream is ignored.
            if (stream.avail_in >= 2 && stream.next_in[0] == 0x1f && stream.next_in[1] == 0x8b) {
                // The reset leaves next_in and the output as they are, so the next member's bytes
                // append after the first's.
                inflateReset(&stream);
                continue;
            }
            break;
        }
        // Z_BUF_ERROR with no input left means inflate needs more bytes than the file holds.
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
    // Catches a stream that ends one byte over the limit, which leaves the loop before its top
    // check.
    if (result.bytes.size() > maxBytes)
        return failed(QStringLiteral("larger than %1 when uncompressed").arg(byteSizeText(maxBytes)));
    return result;
}

} // namespace

bool isGzip(const QByteArray &bytes)
{
    return bytes.size() >= 2 && uchar(bytes[0]) == 0x1f && uchar(bytes[1]) == 0x8b;
}

FileBytes vrmlTextOf(const QByteArray &bytes, qint64 maxBytes)
{
    FileBytes result;
    if (isGzip(bytes)) {
        result = inflateGzip(bytes, maxBytes);
        if (!result.ok())
            return result;
        // Data compressed twice is refused rather than inflated again.
        if (isGzip(result.bytes))
            return failed(QStringLiteral("compressed twice, not read"));
    } else {
        if (bytes.size() > maxBytes)
            return failed(QStringLiteral("larger than %1, not read").arg(byteSizeText(maxBytes)));
        result.bytes = bytes;
    }
    QByteArray &text = result.bytes;
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    qsizetype lineEnd = 0;
    // The header line ends at the first \n or \r, so files with CRLF line ends are handled too.
    while (lineEnd < text.size() && text[lineEnd] != '\n' && text[lineEnd] != '\r')
        ++lineEnd;
    const QByteArray header = text.left(lineEnd);
    // Only the prefix is checked: "#VRML V2.0 utf-8" passes, and its whole line is then replaced.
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
