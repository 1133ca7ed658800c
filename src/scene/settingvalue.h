#pragma once

#include <QString>

#include <cstdint>
#include <variant>

// One value slot of a setting group: it holds nothing, a 16-bit integer (the defaults) or a text
// (everything the dialogs store, exactly as typed). The three states never mix: 0 and "0" differ.
class SettingValue
{
public:
    enum class Kind { Empty, Integer, Text };

    SettingValue() = default;
    SettingValue(std::int16_t value) : m_value(value) {}
    SettingValue(const QString &text) : m_value(text) {}

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    std::int16_t integer() const { return std::get<std::int16_t>(m_value); }
    const QString &text() const { return std::get<QString>(m_value); }

    // Integer as its decimal digits, text unchanged, nothing as the empty text.
    QString toText() const;

    friend bool operator==(const SettingValue &, const SettingValue &) = default;

private:
    std::variant<std::monostate, std::int16_t, QString> m_value;
};
