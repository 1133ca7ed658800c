/*
 * Compresses bytes to gzip in one deflate call, giving the .wrz and .wrl.gz test inputs.
 */
#pragma once

#include <QByteArray>

#include <zlib.h>

// The bytes as one gzip member, as `gzip -9` writes them.
inline QByteArray gzip(const QByteArray &bytes)
{
    QByteArray out(qsizetype(compressBound(uLong(bytes.size()))) + 32, Qt::Uninitialized);
    z_stream s{};
    // 16 + MAX_WBITS asks zlib for a gzip header and trailer, which the 32 spare bytes of out
    // leave room for.
    deflateInit2(&s, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    s.avail_in = uInt(bytes.size());
    s.next_out = reinterpret_cast<Bytef *>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.truncate(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}
