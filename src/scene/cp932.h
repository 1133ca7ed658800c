#pragma once

#include <QByteArray>
#include <QString>

// Code page 932 (Microsoft's Shift_JIS, byte 0x5C is a backslash), the code page in which scene files
// store their texts. Conversion goes through iconv; ASCII takes a fast path.
namespace Cp932 {

struct DecodeResult
{
    QString text;
    qsizetype badOffset = -1; // offset inside the bytes of the first invalid sequence, -1 when valid
    bool ok() const { return badOffset < 0; }
};

struct EncodeResult
{
    QByteArray bytes;
    qsizetype badIndex = -1; // index in the text of the first character CP932 cannot hold, -1 if none
    bool ok() const { return badIndex < 0; }
};

DecodeResult decode(const char *data, qsizetype size);
inline DecodeResult decode(const QByteArray &bytes)
{
    return decode(bytes.constData(), bytes.size());
}

// As decode, writing to dst, which has room for one UTF-16 unit per byte. Returns the number of
// units written, or -1 with *badOffset set to the offset of the first invalid sequence.
qsizetype decodeTo(const char *data, qsizetype size, char16_t *dst, qsizetype *badOffset);

// Encodes the text. A character that CP932 cannot hold exactly (one that would not read back as
// itself) is reported by its index; with replace set it becomes "?" instead and the result is ok.
EncodeResult encode(const QString &text, bool replace = false);

// As encode, writing to dst, which has room for two bytes per UTF-16 unit of the text. Returns the
// number of bytes written, or -1 with *badIndex set to the first character CP932 cannot hold.
qsizetype encodeTo(QStringView text, char *dst, bool replace, qsizetype *badIndex);

} // namespace Cp932
