/*
 * Fills and reads SettingValue slots. Short Latin-1 texts go into the slot's own bytes, and any
 * other text goes into a newly allocated Shared block, which setText alone chooses.
 */
#include "scene/settingvalue.h"

SettingValue SettingValue::fromAscii(const char *bytes, qsizetype size)
{
    SettingValue value;
    value.assignAscii(bytes, size);
    return value;
}

void SettingValue::assignAscii(const char *bytes, qsizetype size)
{
    release();
    // ASCII is already Latin-1, so a short run is copied straight in without building a QString.
    if (size <= kShortCapacity) {
        m_storage = Storage::Short;
        m_size = std::uint8_t(size);
        std::memcpy(m_bytes, bytes, size_t(size));
    } else {
        const QString text = QString::fromLatin1(bytes, size);
        // Passing text as whole lets the Shared block take this QString instead of building a
        // second one from the view.
        setText(text, &text);
    }
}

void SettingValue::setText(QStringView text, const QString *whole)
{
    // A text goes Long when it is over 22 characters or holds a character above U+00FF.
    bool latin1 = text.size() <= kShortCapacity;
    for (qsizetype i = 0; latin1 && i < text.size(); ++i)
        latin1 = text.at(i).unicode() < 0x100;
    if (latin1) {
        m_storage = Storage::Short;
        m_size = std::uint8_t(text.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            m_bytes[i] = char(text.at(i).unicode());
        return;
    }
    m_storage = Storage::Long;
    Shared *s = new Shared;
    s->text = whole ? *whole : text.toString();
    std::memcpy(m_bytes + kPointerOffset, &s, sizeof s);
}

QString SettingValue::text() const
{
    if (m_storage == Storage::Long)
        return shared()->text;
    return textView().toString();
}

QString SettingValue::toText() const
{
    switch (kind()) {
    case Kind::Integer:
        return QString::number(integer());
    case Kind::Text:
        return text();
    case Kind::Empty:
        break;
    }
    return QString();
}
