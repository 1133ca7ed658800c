#pragma once

#include <QByteArray>
#include <QStringView>

#include <cstring>

// An append-only byte buffer for the file writers: appends are a bounds check and a memcpy.
class ByteBuffer
{
public:
    explicit ByteBuffer(qsizetype capacity = 4096) { grow(capacity); }

    // Room for n more bytes at the end; commit what was written there.
    char *room(qsizetype n)
    {
        if (m_size + n > m_capacity)
            grow(n);
        return m_ptr + m_size;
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
        char *dst = room(text.size());
        const char16_t *src = text.utf16();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (src[i] >= 0x80) {
                const QByteArray utf8 = text.mid(i).toUtf8();
                m_size += i;
                append(utf8.constData(), utf8.size());
                return;
            }
            dst[i] = char(src[i]);
        }
        m_size += text.size();
    }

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
    }

    QByteArray m_data;
    char *m_ptr = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};
