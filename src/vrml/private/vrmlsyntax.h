#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The words of VRML text as the preparing pass reads them, and the values they spell.
namespace VrmlSyntax {

// ---------------------------------------------------------------------------------------------
// Tokens

struct Token
{
    enum Type { End, Word, String, OpenBrace, CloseBrace, OpenBracket, CloseBracket };
    Type type = End;
    qsizetype start = 0;
    qsizetype end = 0;
    int line = 1;
    int column = 1;
    bool closed = true; // a string that has its closing quote
};

// Reads tokens off text that outlives it, one ahead. Copies read on independently.
class Lexer
{
public:
    explicit Lexer(const QByteArray &text) : m_data(text.constData()), m_size(text.size()) {}

    const Token &peek();
    Token next();
    // Where the last token taken ends.
    qsizetype lastEnd() const { return m_lastEnd; }

    QByteArrayView text(const Token &t) const { return QByteArrayView(m_data + t.start, t.end - t.start); }
    bool is(const Token &t, const char *word) const { return t.type == Token::Word && text(t) == word; }

private:
    Token scan();

    struct State
    {
        qsizetype pos = 0;
        int line = 1;
        qsizetype lineStart = 0;
    };

    const char *m_data;
    qsizetype m_size;
    State m_state;
    Token m_peek;
    bool m_hasPeek = false;
    qsizetype m_lastEnd = 0;
};

inline const Token &Lexer::peek()
{
    if (!m_hasPeek) {
        m_peek = scan();
        m_hasPeek = true;
    }
    return m_peek;
}

inline Token Lexer::next()
{
    const Token t = peek();
    m_hasPeek = false;
    if (t.type != Token::End)
        m_lastEnd = t.end;
    return t;
}

// The tokens of text on one line, a space between each.
QByteArray flattened(const QByteArray &text);

// ---------------------------------------------------------------------------------------------
// Values

enum class Scalar { Bool, Float, Int, String, Image, Node };

// What a field type holds: SFVec3f is three floats, MFString a list of strings.
struct ValueShape
{
    Scalar scalar = Scalar::Float;
    int arity = 1;
    bool multi = false;
};

// The shape of a VRML 97 field type ("SFVec3f"); nothing for a type that VRML 97 does not know.
std::optional<ValueShape> shapeOf(QByteArrayView type);

// A number Coin reads as a float (wide: as a double).
bool isFloat(QByteArrayView text, bool wide);
// A decimal or hexadecimal integer of at most 32 bits, with its sign.
std::optional<qint64> intValue(QByteArrayView text);
bool isInt32(QByteArrayView text);

// Coin reads names of types, prototypes and fields as identifiers of this form.
bool isIdentifier(QByteArrayView name);
// Coin reads names after DEF and USE in this form.
bool isDefName(QByteArrayView name);
// A name no other has: name made an identifier, with a number of its own.
QByteArray uniqueName(QByteArrayView name);

// A string token for text, and the text of a string token.
QByteArray quoted(const QString &text);
QString unquoted(QByteArrayView token);
// Text as a message shows it: at most 40 bytes of it.
QString shown(QByteArrayView text);

// Node types whose url field the viewer itself loads from the disk.
bool loadsUrl(const QByteArray &type);
// Address fields of VRML 97 node types that nothing opens: Coin would open Background images and
// movies by itself (from the current folder, without looking at what the file is), and an Anchor's
// link is never followed. They are left out before Coin reads the text.
bool isUnopenedAddress(QByteArrayView type, QByteArrayView field);

bool isStatementKeyword(QByteArrayView word);
// Statements of X3D that a VRML 97 reader does not know, with the number of tokens that follow them.
int x3dStatementLength(QByteArrayView word);
bool isInterfaceKeyword(QByteArrayView word);

} // namespace VrmlSyntax
