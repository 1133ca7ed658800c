/*
 * Lexical helpers for VRML text: a lexer that splits text into brace, bracket, string and word
 * tokens with their line and column, then checks on field-type names, number literals, identifiers
 * and DEF names, string quoting and unquoting, and word tables for statements and file-naming
 * fields. The lexer keeps its position, line and line start in m_state, and each column is taken
 * from that line start. A counter shared by the whole process gives every name made by uniqueName
 * a suffix of its own.
 */
#include "vrmlsyntax.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace VrmlSyntax {

namespace {

// Atomic, so calls to uniqueName on different threads still each get a fresh number.
std::atomic<quint64> g_serial{0};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}

bool endsWord(char c)
{
    return isBlank(c) || c == '{' || c == '}' || c == '[' || c == ']' || c == '"' || c == '#';
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tokens

Token Lexer::scan()
{
    // A reference into m_state, so each step here moves the lexer's saved position.
    qsizetype &pos = m_state.pos;
    for (;;) {
        if (pos >= m_size) {
            Token t;
            t.start = t.end = m_size;
            t.line = m_state.line;
            return t;
        }
        const char c = m_data[pos];
        // Columns count from lineStart, starting at 1: a token four bytes after a newline's
        // successor has column 5.
        if (c == '\n') {
            ++m_state.line;
            m_state.lineStart = ++pos;
        } else if (isBlank(c)) {
            ++pos;
        } else if (c == '#') {
            // As for Coin's reader, a carriage return ends a comment too.
            while (pos < m_size && m_data[pos] != '\n' && m_data[pos] != '\r')
                ++pos;
        } else {
            break;
        }
    }
    Token t;
    t.start = pos;
    t.line = m_state.line;
    t.column = int(pos - m_state.lineStart) + 1;
    const char c = m_data[pos];
    switch (c) {
    case '{':
    case '}':
    case '[':
    case ']':
        t.type = c == '{'   ? Token::OpenBrace
                 : c == '}' ? Token::CloseBrace
                 : c == '[' ? Token::OpenBracket
                            : Token::CloseBracket;
        ++pos;
        break;
    case '"':
        t.type = Token::String;
        // Stays false when the text ends before the closing quote, so the caller can tell an
        // unterminated string apart.
        t.closed = false;
        for (++pos; pos < m_size; ++pos) {
            // The bound check keeps a backslash at the very end from stepping past the text; an
            // escaped newline still counts as a new line.
            if (m_data[pos] == '\\' && pos + 1 < m_size) {
                ++pos;
                if (m_data[pos] == '\n') {
                    ++m_state.line;
                    m_state.lineStart = pos + 1;
                }
            } else if (m_data[pos] == '\n') {
                ++m_state.line;
                m_state.lineStart = pos + 1;
            } else if (m_data[pos] == '"') {
                ++pos;
                t.closed = true;
                break;
            }
        }
        break;
    default:
        // Anything else is a word up to the next blank or delimiter, so "Transform", "-2" and
        // "1.5e3" all come out as words.
        t.type = Token::Word;
        while (pos < m_size && !endsWord(m_data[pos]))
            ++pos;
        break;
    }
    t.end = pos;
    return t;
}

// Rejoins the token texts with single spaces, dropping comments and folding runs of blanks and
// commas: "Shape{ appearance  # x\n NULL }" gives "Shape { appearance NULL }".
QByteArray flattened(const QByteArray &text)
{
    Lexer lex(text);
    QByteArray out;
    for (Token t = lex.next(); t.type != Token::End; t = lex.next()) {
        if (!out.isEmpty())
            out += ' ';
        out += lex.text(t);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Values

std::optional<ValueShape> shapeOf(QByteArrayView type)
{
    // arity is how many numbers make one value: 3 for a Color, 4 for a Rotation.
    struct Entry
    {
        const char *name;
        Scalar scalar;
        int arity;
    };
    static const Entry entries[] = {
        {"Bool", Scalar::Bool, 1},      {"Color", Scalar::Float, 3},   {"Float", Scalar::Float, 1},
        {"Image", Scalar::Image, 1},    {"Int32", Scalar::Int, 1},     {"Node", Scalar::Node, 1},
        {"Rotation", Scalar::Float, 4}, {"String", Scalar::String, 1}, {"Time", Scalar::Float, 1},
        {"Vec2f", Scalar::Float, 2},    {"Vec3f", Scalar::Float, 3},
    };
    // Accepts names of the form SF or MF plus a base: "MFVec3f" gives Float, arity 3, multi; "SF"
    // alone is too short.
    if (type.size() < 3 || (type[0] != 'S' && type[0] != 'M') || type[1] != 'F')
        return std::nullopt;
    const bool multi = type[0] == 'M';
    const QByteArrayView rest = type.sliced(2);
    for (const Entry &e : entries) {
        if (rest == e.name) {
            // VRML 97 has neither MFBool nor MFImage.
            if (multi && (e.scalar == Scalar::Bool || e.scalar == Scalar::Image))
                return std::nullopt;
            return ValueShape{e.scalar, e.arity, multi};
        }
    }
    return std::nullopt;
}

// The sign is stripped first because from_chars takes no "+"; requiring a digit or "." next
// refuses "inf", "nan" and a second sign. The whole text must be read and finite, and unless wide
// it must fit a float: "3e38" passes, "3.5e38" does not.
bool isFloat(QByteArrayView text, bool wide)
{
    if (text.startsWith('+') || text.startsWith('-'))
        text = text.sliced(1);
    if (text.isEmpty() || !(std::isdigit(uchar(text[0])) || text[0] == '.'))
        return false;
    double value = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return false;
    return wide || std::fabs(value) <= double(std::numeric_limits<float>::max());
}

// Optional sign, optional "0x" prefix, then digits in that base with a magnitude up to 0xFFFFFFFF:
// "-0x10" gives -16, "0xFFFFFFFF" gives 4294967295, "0x" alone gives nothing.
std::optional<qint64> intValue(QByteArrayView text)
{
    bool negative = false;
    if (text.startsWith('+') || text.startsWith('-')) {
        negative = text[0] == '-';
        text = text.sliced(1);
    }
    int base = 10;
    if (text.startsWith("0x") || text.startsWith("0X")) {
        base = 16;
        text = text.sliced(2);
    }
    if (text.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || value > 0xFFFFFFFFull)
        return std::nullopt;
    return negative ? -qint64(value) : qint64(value);
}

// Admits -2147483648 up to 4294967295, so a hex value with its top bit set passes while
// "-4294967295" does not.
bool isInt32(QByteArrayView text)
{
    const std::optional<qint64> v = intValue(text);
    return v && *v >= std::numeric_limits<qint32>::min() && *v <= qint64(0xFFFFFFFFll);
}

// The checks against bytes from 0x80 up keep locale-dependent isalpha and isalnum from admitting
// non-ASCII letters.
bool isIdentifier(QByteArrayView name)
{
    if (name.isEmpty() || !(std::isalpha(uchar(name[0])) || name[0] == '_') || uchar(name[0]) >= 0x80)
        return false;
    for (const char c : name) {
        if (uchar(c) >= 0x80 || !(std::isalnum(uchar(c)) || c == '_'))
            return false;
    }
    return true;
}

// Looser than isIdentifier: after an ASCII letter or underscore, any printable ASCII except the
// listed characters, so "a-b" and "x[1]" pass.
bool isDefName(QByteArrayView name)
{
    if (name.isEmpty() || uchar(name[0]) >= 0x80 || !(std::isalpha(uchar(name[0])) || name[0] == '_'))
        return false;
    for (const char c : name) {
        if (uchar(c) <= 0x20 || uchar(c) >= 0x7f || std::strchr("\"'+.\\{}", c))
            return false;
    }
    return true;
}

// Each byte outside ASCII letters, digits and "_" becomes "_", and a leading digit gets "_" before
// it: "1 box" with the counter at 6 gives "_1_box_plv7".
QByteArray uniqueName(QByteArrayView name)
{
    QByteArray safe;
    for (const char c : name)
        safe += (uchar(c) < 0x80 && (std::isalnum(uchar(c)) || c == '_')) ? c : '_';
    if (safe.isEmpty() || std::isdigit(uchar(safe[0])))
        safe.prepend('_');
    return safe + "_plv" + QByteArray::number(++g_serial);
}

// Only quote and backslash are escaped, on the UTF-8 bytes: say "hi" becomes "say \"hi\"" in
// quotes.
QByteArray quoted(const QString &text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// Drops the first and last character and keeps whatever follows each backslash; a token shorter
// than two characters gives the empty text.
QString unquoted(QByteArrayView token)
{
    QByteArray out;
    const QByteArrayView inner = token.size() >= 2 ? token.sliced(1, token.size() - 2) : QByteArrayView();
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == '\\' && i + 1 < inner.size())
            ++i;
        out += inner[i];
    }
    return QString::fromUtf8(out);
}

// Keeps the first 40 bytes and marks the cut with an ellipsis.
QString shown(QByteArrayView text)
{
    QString s = QString::fromUtf8(text.first(std::min<qsizetype>(text.size(), 40)));
    if (text.size() > 40)
        s += QStringLiteral("…");
    return s;
}

bool loadsUrl(const QByteArray &type)
{
    return type == "ImageTexture" || type == "Inline" || type == "MovieTexture" || type == "AudioClip";
}

bool isUnopenedAddress(QByteArrayView type, QByteArrayView field)
{
    if (type == "Background")
        return field == "backUrl" || field == "bottomUrl" || field == "frontUrl" || field == "leftUrl" ||
               field == "rightUrl" || field == "topUrl";
    return (type == "MovieTexture" || type == "Anchor") && field == "url";
}

bool isStatementKeyword(QByteArrayView word)
{
    return word == "DEF" || word == "USE" || word == "PROTO" || word == "EXTERNPROTO" || word == "ROUTE";
}

// How many tokens after the keyword belong to the statement: "PROFILE Immersive" has 1, META its
// name and content, UNIT its category, name and factor; 0 for any other word.
int x3dStatementLength(QByteArrayView word)
{
    if (word == "PROFILE" || word == "COMPONENT")
        return 1;
    if (word == "META")
        return 2;
    if (word == "UNIT")
        return 3;
    if (word == "EXPORT" || word == "IMPORT")
        return 1; // and "AS name" when it follows
    return 0;
}

bool isInterfaceKeyword(QByteArrayView word)
{
    return word == "field" || word == "exposedField" || word == "eventIn" || word == "eventOut";
}

} // namespace VrmlSyntax
