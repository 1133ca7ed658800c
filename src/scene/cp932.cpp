#include "scene/cp932.h"

#include <QStringView>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <memory>
#include <mutex>
#include <unordered_map>

// Byte sequences are decoded with tables that iconv fills once; characters are encoded one at a time
// through iconv and remembered. Either way iconv alone decides what code page 932 holds.
namespace {

constexpr char16_t kInvalid = 0;

struct IconvHandle
{
    iconv_t cd;
    IconvHandle(const char *to, const char *from) : cd(iconv_open(to, from)) {}
    ~IconvHandle()
    {
        if (cd != iconv_t(-1))
            iconv_close(cd);
    }
    IconvHandle(const IconvHandle &) = delete;
    IconvHandle &operator=(const IconvHandle &) = delete;

    // Converts one complete sequence; false when iconv refuses any part of it.
    bool convert(const char *in, size_t inSize, char *out, size_t outCapacity, size_t *outSize)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *inPtr = const_cast<char *>(in);
        char *outPtr = out;
        size_t outLeft = outCapacity;
        if (iconv(cd, &inPtr, &inSize, &outPtr, &outLeft) == size_t(-1) || inSize != 0)
            return false;
        *outSize = outCapacity - outLeft;
        return true;
    }
};

bool decodeOne(IconvHandle &h, const char *bytes, size_t size, char16_t *out)
{
    char buffer[8];
    size_t n = 0;
    if (!h.convert(bytes, size, buffer, sizeof buffer, &n) || n != 2)
        return false;
    std::memcpy(out, buffer, 2);
    return *out != 0;
}

// The bytes 0x80 to 0xFF standing alone, and the pairs of each lead byte. A pair row is filled the
// first time its lead byte occurs: a scene uses a few lead bytes, and asking iconv for all 24,576
// pairs at once takes longer than reading a large scene.
class DecodeTables
{
public:
    DecodeTables() : m_iconv("UTF-16LE", "CP932")
    {
        Q_ASSERT(m_iconv.cd != iconv_t(-1));
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char byte = char(b);
            char16_t c = kInvalid;
            if (decodeOne(m_iconv, &byte, 1, &c))
                m_single[b - 0x80] = c;
        }
    }

    char16_t single(unsigned char b) const { return m_single[b - 0x80]; }

    // The pairs that begin with b (indexed by trail byte - 0x40), or nullptr when b begins none.
    const char16_t *pairs(unsigned char b)
    {
        Row &row = m_rows[b - 0x80];
        std::call_once(row.once, [&] {
            const std::lock_guard lock(m_iconvLock);
            bool any = false;
            for (int t = 0x40; t <= 0xFF; ++t) {
                const char pair[2] = {char(b), char(t)};
                any |= decodeOne(m_iconv, pair, 2, &row.trail[t - 0x40]);
            }
            row.lead = any;
        });
        return row.lead ? row.trail.data() : nullptr;
    }

private:
    struct Row
    {
        std::once_flag once;
        bool lead = false;
        std::array<char16_t, 0xC0> trail{};
    };
    IconvHandle m_iconv;
    std::mutex m_iconvLock;
    std::array<char16_t, 128> m_single{};
    std::array<Row, 128> m_rows;
};

DecodeTables &decodeTables()
{
    static DecodeTables tables;
    return tables;
}

// Encoded form of one code point: up to two bytes, or none when code page 932 cannot hold it
// exactly (a best-fit mapping, such as "¥" to a backslash, does not read back as itself).
struct Encoded
{
    std::uint8_t size = 0;
    char bytes[2] = {};
};

Encoded encodeCodePoint(char32_t cp)
{
    thread_local std::unordered_map<char32_t, Encoded> cache;
    if (auto it = cache.find(cp); it != cache.end())
        return it->second;
    Encoded e;
    if (cp <= 0xFFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
        thread_local IconvHandle h("CP932", "UTF-16LE");
        const char16_t unit = char16_t(cp);
        char out[8];
        size_t n = 0;
        if (h.convert(reinterpret_cast<const char *>(&unit), 2, out, sizeof out, &n) && (n == 1 || n == 2)) {
            const auto back = Cp932::decode(out, qsizetype(n));
            if (back.ok() && back.text.size() == 1 && back.text.at(0).unicode() == unit) {
                e.size = std::uint8_t(n);
                std::memcpy(e.bytes, out, n);
            }
        }
    }
    cache.emplace(cp, e);
    return e;
}

} // namespace

namespace Cp932 {

qsizetype decodeTo(const char *data, qsizetype size, char16_t *dst, qsizetype *badOffset)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    char16_t *const start = dst;
    DecodeTables *tables = nullptr;
    qsizetype i = 0;
    while (i < size) {
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            *dst++ = b;
            ++i;
            continue;
        }
        if (!tables)
            tables = &decodeTables();
        if (const char16_t *trail = tables->pairs(b)) {
            const char16_t c = i + 1 < size && bytes[i + 1] >= 0x40 ? trail[bytes[i + 1] - 0x40] : kInvalid;
            if (c == kInvalid) {
                *badOffset = i;
                return -1;
            }
            *dst++ = c;
            i += 2;
        } else if (const char16_t c = tables->single(b); c != kInvalid) {
            *dst++ = c;
            ++i;
        } else {
            *badOffset = i;
            return -1;
        }
    }
    return dst - start;
}

DecodeResult decode(const char *data, qsizetype size)
{
    DecodeResult result;
    qsizetype i = 0;
    while (i < size && static_cast<unsigned char>(data[i]) < 0x80)
        ++i;
    if (i == size) {
        result.text = QString::fromLatin1(data, size);
        return result;
    }
    QString text(size, Qt::Uninitialized);
    const qsizetype n = decodeTo(data, size, reinterpret_cast<char16_t *>(text.data()), &result.badOffset);
    if (n >= 0) {
        text.truncate(n);
        result.text = std::move(text);
    }
    return result;
}

qsizetype encodeTo(QStringView text, char *dst, bool replace, qsizetype *badIndex)
{
    const char16_t *units = text.utf16();
    const qsizetype size = text.size();
    char *const start = dst;
    qsizetype i = 0;
    while (i < size) {
        const char16_t u = units[i];
        if (u < 0x80) {
            *dst++ = char(u);
            ++i;
            continue;
        }
        char32_t cp = u;
        qsizetype width = 1;
        if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            cp = QChar::surrogateToUcs4(u, units[i + 1]);
            width = 2;
        }
        const Encoded e = encodeCodePoint(cp);
        if (e.size == 0) {
            if (!replace) {
                *badIndex = i;
                return -1;
            }
            *dst++ = '?';
        } else {
            std::memcpy(dst, e.bytes, e.size);
            dst += e.size;
        }
        i += width;
    }
    return dst - start;
}

EncodeResult encode(const QString &text, bool replace)
{
    EncodeResult result;
    result.bytes.resize(text.size() * 2);
    const qsizetype n = encodeTo(text, result.bytes.data(), replace, &result.badIndex);
    result.bytes.resize(std::max<qsizetype>(n, 0));
    return result;
}

} // namespace Cp932
