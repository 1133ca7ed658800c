#pragma once

#include "io/atomicfile.h"
#include "io/hugepages.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>

#include <algorithm>
#include <charconv>

#include <cstring>

// An append-only byte buffer for the file writers: appends are a bounds check and a memcpy. Given a
// sink, it hands its bytes on whenever it is full, so it never grows past its capacity (unless
// one piece is larger).
class ByteBuffer
{
public:
    explicit ByteBuffer(qsizetype capacity = 4096, FileSink *sink = nullptr) : m_sink(sink) { grow(capacity); }

    // Room for n more bytes at the end; commit what was written there.
    char *room(qsizetype n)
    {
        if (m_size + n > m_capacity) {
            if (m_sink)
                flush();
            if (m_size + n > m_capacity)
                grow(n);
        }
        return m_ptr + m_size;
    }

    // Hands the bytes to the sink. False once the sink has refused any.
    bool flush()
    {
        if (m_sink && m_size > 0) {
            m_sinkFailed = m_sinkFailed || !m_sink->write(m_ptr, m_size);
            m_size = 0;
        }
        return !m_sinkFailed;
    }
    void commit(qsizetype n) { m_size += n; }

    void append(const char *bytes, qsizetype n)
    {
        std::memcpy(room(n), bytes, size_t(n));
        m_size += n;
    }
    void append(char c)
    {
        *room(1) = c;
        ++m_size;
    }
    template <qsizetype N>
    void append(const char (&literal)[N])
    {
        append(literal, N - 1);
    }

    // The text in UTF-8.
    void appendUtf8(QStringView text)
    {
        const char16_t *src = text.utf16();
        char *dst = room(3 * text.size());
        qsizetype n = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = src[i];
            if (u < 0x80) {
                dst[n++] = char(u);
            } else if (u < 0x800) {
                dst[n++] = char(0xC0 | (u >> 6));
                dst[n++] = char(0x80 | (u & 0x3F));
            } else if (!QChar::isSurrogate(u)) {
                dst[n++] = char(0xE0 | (u >> 12));
                dst[n++] = char(0x80 | ((u >> 6) & 0x3F));
                dst[n++] = char(0x80 | (u & 0x3F));
            } else {
                // Pairs and lone halves as Qt writes them.
                m_size += n;
                const QByteArray rest = text.mid(i).toUtf8();
                append(rest.constData(), rest.size());
                return;
            }
        }
        m_size += n;
    }

    // A number in the fewest digits that read back to it exactly ("0.1", "1e-07", "-0").
    template <typename Number>
    void appendNumber(Number value)
    {
        char *at = room(32);
        m_size += std::to_chars(at, at + 32, value).ptr - at;
    }

    // Latin-1 text in UTF-8.
    void appendLatin1(QLatin1StringView text)
    {
        const char *src = text.data();
        char *dst = room(2 * text.size());
        qsizetype n = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(src[i]);
            if (c < 0x80) {
                dst[n++] = char(c);
            } else {
                dst[n++] = char(0xC0 | (c >> 6));
                dst[n++] = char(0x80 | (c & 0x3F));
            }
        }
        m_size += n;
    }

    // The bytes written, without a copy: the buffer's spare room stays allocated with them.
    QByteArray take()
    {
        m_data.resize(m_size);
        m_ptr = nullptr;
        m_size = m_capacity = 0;
        return std::move(m_data);
    }

private:
    void grow(qsizetype n)
    {
        m_capacity = std::max(m_capacity * 2, m_size + n);
        m_data.resize(m_capacity);
        m_ptr = m_data.data();
        preferHugePages(m_ptr + m_size, size_t(m_capacity - m_size));
    }

    FileSink *m_sink;
    bool m_sinkFailed = false;
    QByteArray m_data;
    char *m_ptr = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};
