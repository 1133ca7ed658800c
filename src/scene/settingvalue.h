#pragma once

#include <QAnyStringView>
#include <QString>

#include <cstdint>
#include <cstring>

// One value slot of a setting group: it holds nothing, a 16-bit integer (the defaults) or a text
// (everything the dialogs store, exactly as typed). The three states never mix: 0 and "0" differ.
//
// A slot takes 24 bytes and allocates nothing for the texts slots nearly always hold (numbers as
// typed, up to 22 Latin-1 characters): a scene of 32,768 components holds 655,360 slots, and one
// allocation each would be most of the time spent loading it. A longer text, or one beyond Latin-1,
// is kept in one shared block that copies of the slot share.
class alignas(8) SettingValue
{
public:
    enum class Kind { Empty, Integer, Text };

    SettingValue() = default;
    SettingValue(std::int16_t value) : m_storage(Storage::Integer) { std::memcpy(m_bytes, &value, sizeof value); }
    SettingValue(const QString &text) { setText(text, &text); }
    explicit SettingValue(QStringView text) { setText(text); }
    // A text of ASCII bytes (every byte below 0x80).
    static SettingValue fromAscii(const char *bytes, qsizetype size);

    // The same in place, with no temporary slot to copy (a reader fills hundreds of thousands).
    void clear()
    {
        release();
        m_storage = Storage::Empty;
    }
    void assignInteger(std::int16_t value)
    {
        release();
        m_storage = Storage::Integer;
        std::memcpy(m_bytes, &value, sizeof value);
    }
    void assignAscii(const char *bytes, qsizetype size);

    SettingValue(const SettingValue &other) { copyFrom(other); }
    SettingValue(SettingValue &&other) noexcept { stealFrom(other); }
    SettingValue &operator=(const SettingValue &other)
    {
        if (this != &other) {
            release();
            copyFrom(other);
        }
        return *this;
    }
    SettingValue &operator=(SettingValue &&other) noexcept
    {
        if (this != &other) {
            release();
            stealFrom(other);
        }
        return *this;
    }
    ~SettingValue() { release(); }

    Kind kind() const
    {
        return m_storage == Storage::Empty ? Kind::Empty : m_storage == Storage::Integer ? Kind::Integer : Kind::Text;
    }
    bool isEmpty() const { return m_storage == Storage::Empty; }
    std::int16_t integer() const
    {
        std::int16_t value;
        std::memcpy(&value, m_bytes, sizeof value);
        return value;
    }
    // The text of a Text slot.
    QString text() const;
    // The text of a Text slot without a copy (Latin-1 or UTF-16), valid while the slot is unchanged.
    QAnyStringView textView() const
    {
        if (m_storage == Storage::Short)
            return QLatin1StringView(m_bytes, m_size);
        return m_storage == Storage::Long ? QAnyStringView(shared()->text) : QAnyStringView();
    }

    // Integer as its decimal digits, text unchanged, nothing as the empty text.
    QString toText() const;

    friend bool operator==(const SettingValue &a, const SettingValue &b)
    {
        if (a.kind() != b.kind())
            return false;
        if (a.kind() == Kind::Integer)
            return a.integer() == b.integer();
        return a.kind() == Kind::Empty || QAnyStringView::equal(a.textView(), b.textView());
    }

private:
    enum class Storage : std::uint8_t { Empty, Integer, Short, Long };
    static constexpr qsizetype kShortCapacity = 22;

    struct Shared
    {
        QAtomicInt refs{1};
        QString text;
    };

    Shared *shared() const
    {
        Shared *s;
        std::memcpy(&s, m_bytes + kPointerOffset, sizeof s);
        return s;
    }
    void setText(QStringView text, const QString *whole = nullptr);
    void copyFrom(const SettingValue &other)
    {
        std::memcpy(static_cast<void *>(this), &other, sizeof *this);
        if (m_storage == Storage::Long)
            shared()->refs.ref();
    }
    void stealFrom(SettingValue &other)
    {
        std::memcpy(static_cast<void *>(this), &other, sizeof *this);
        other.m_storage = Storage::Empty;
    }
    void release()
    {
        if (m_storage == Storage::Long && !shared()->refs.deref())
            delete shared();
    }

    // The pointer of a Long text sits at byte 8 of the slot, aligned.
    static constexpr size_t kPointerOffset = 6;
    Storage m_storage = Storage::Empty;
    std::uint8_t m_size = 0; // characters of a Short text
    alignas(2) char m_bytes[kShortCapacity] = {};
};

static_assert(sizeof(SettingValue) == 24);
