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

struct DecodeTables
{
    std::array<char16_t, 128> single{}; // bytes 0x80..0xFF standing alone
    std::array<char16_t, 65536> pair{}; // lead byte << 8 | trail byte
    std::array<bool, 256> lead{};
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

const DecodeTables &decodeTables()
{
    static std::unique_ptr<DecodeTables> tables;
    static std::once_flag once;
    std::call_once(once, [] {
        tables = std::make_unique<DecodeTables>();
        IconvHandle h("UTF-16LE", "CP932");
        Q_ASSERT(h.cd != iconv_t(-1));
        for (int b = 0x80; b <= 0xFF; ++b) {
            const char byte = char(b);
            char16_t c = kInvalid;
            if (decodeOne(h, &byte, 1, &c))
                tables->single[b - 0x80] = c;
            for (int t = 0x40; t <= 0xFF; ++t) {
                const char pair[2] = {byte, char(t)};
                if (decodeOne(h, pair, 2, &c)) {
                    tables->pair[(b << 8) | t] = c;
                    tables->lead[b] = true;
                }
            }
        }
    });
    return *tables;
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

DecodeResult decode(const char *data, qsizetype size)
{
    DecodeResult result;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size && bytes[i] < 0x80)
        ++i;
    if (i == size) {
        result.text = QString::fromLatin1(data, size);
        return result;
    }
    const DecodeTables &t = decodeTables();
    QString text;
    text.reserve(size);
    text.append(QLatin1StringView(data, i));
    while (i < size) {
        const unsigned char b = bytes[i];
        if (b < 0x80) {
            text.append(QChar(b));
            ++i;
        } else if (t.lead[b]) {
            const char16_t c = i + 1 < size ? t.pair[(b << 8) | bytes[i + 1]] : kInvalid;
            if (c == kInvalid) {
                result.badOffset = i;
                return result;
            }
            text.append(QChar(c));
            i += 2;
        } else if (const char16_t c = t.single[b - 0x80]; c != kInvalid) {
            text.append(QChar(c));
            ++i;
        } else {
            result.badOffset = i;
            return result;
        }
    }
    result.text = std::move(text);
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
