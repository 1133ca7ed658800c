#include "vrmlprepare.h"

#include "vrml/vrmlsetup.h"
#include "vrmlnodes.h"

#include <Inventor/SbName.h>
#include <Inventor/fields/SoField.h>
#include <Inventor/fields/SoFieldData.h>
#include <Inventor/nodes/SoNode.h>

#include <QSet>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>

namespace {

std::atomic<quint64> g_serial{0};

// What Coin takes for a node and for a value, roughly, in bytes.
constexpr qint64 kNodeCost = 256;
constexpr qint64 kValueCost = 8;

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

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}

bool endsWord(char c)
{
    return isBlank(c) || c == '{' || c == '}' || c == '[' || c == ']' || c == '"' || c == '#';
}

class Lexer
{
public:
    explicit Lexer(const QByteArray &text) : m_data(text.constData()), m_size(text.size()) {}

    const Token &peek()
    {
        if (!m_hasPeek) {
            m_peek = scan();
            m_hasPeek = true;
        }
        return m_peek;
    }
    Token next()
    {
        const Token t = peek();
        m_hasPeek = false;
        if (t.type != Token::End)
            m_lastEnd = t.end;
        return t;
    }
    // Where the last token taken ends.
    qsizetype lastEnd() const { return m_lastEnd; }

    QByteArrayView text(const Token &t) const { return QByteArrayView(m_data + t.start, t.end - t.start); }
    bool is(const Token &t, const char *word) const { return t.type == Token::Word && text(t) == word; }

private:
    Token scan()
    {
        qsizetype &pos = m_state.pos;
        for (;;) {
            if (pos >= m_size) {
                Token t;
                t.start = t.end = m_size;
                t.line = m_state.line;
                return t;
            }
            const char c = m_data[pos];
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
            t.closed = false;
            for (++pos; pos < m_size; ++pos) {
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
            t.type = Token::Word;
            while (pos < m_size && !endsWord(m_data[pos]))
                ++pos;
            break;
        }
        t.end = pos;
        return t;
    }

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

// ---------------------------------------------------------------------------------------------
// Values

enum class Scalar { Bool, Float, Int, String, Image, Node };

struct ValueShape
{
    Scalar scalar = Scalar::Float;
    int arity = 1;
    bool multi = false;
};

std::optional<ValueShape> shapeOf(QByteArrayView type)
{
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

bool isInt32(QByteArrayView text)
{
    const std::optional<qint64> v = intValue(text);
    return v && *v >= std::numeric_limits<qint32>::min() && *v <= qint64(0xFFFFFFFFll);
}

// Coin reads names of types, prototypes and fields as identifiers of this form.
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

// Coin reads names after DEF and USE in this form.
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

QByteArray uniqueName(QByteArrayView name)
{
    QByteArray safe;
    for (const char c : name)
        safe += (uchar(c) < 0x80 && (std::isalnum(uchar(c)) || c == '_')) ? c : '_';
    if (safe.isEmpty() || std::isdigit(uchar(safe[0])))
        safe.prepend('_');
    return safe + "_plv" + QByteArray::number(++g_serial);
}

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

QString shown(QByteArrayView text)
{
    QString s = QString::fromUtf8(text.first(std::min<qsizetype>(text.size(), 40)));
    if (text.size() > 40)
        s += QStringLiteral("…");
    return s;
}

// Node types whose url field the viewer itself loads from the disk.
bool loadsUrl(const QByteArray &type)
{
    return type == "ImageTexture" || type == "Inline" || type == "MovieTexture" || type == "AudioClip";
}

bool isStatementKeyword(QByteArrayView word)
{
    return word == "DEF" || word == "USE" || word == "PROTO" || word == "EXTERNPROTO" || word == "ROUTE";
}

// Statements of X3D that a VRML 97 reader does not know, with the number of tokens that follow them.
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

} // namespace

// ---------------------------------------------------------------------------------------------
// VRML 97 node types with Coin's own field tables

std::shared_ptr<const VrmlNodeType> vrml97Type(const QByteArray &name)
{
    static std::mutex mutex;
    static QHash<QByteArray, std::shared_ptr<const VrmlNodeType>> cache;
    const std::lock_guard lock(mutex);
    if (const auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    std::shared_ptr<const VrmlNodeType> result;
    if (const unsigned kind = vrml97KindOf(name)) {
        initCoin();
        const SoType coinType = SoType::fromName(SbName(("VRML" + name).constData()));
        if (coinType != SoType::badType() && coinType.canCreateInstance()) {
            auto type = std::make_shared<VrmlNodeType>();
            type->name = type->emitName = QByteArray(name.constData(), name.size());
            type->kind = kind;
            type->builtin = true;
            auto *node = static_cast<SoNode *>(coinType.createInstance());
            node->ref();
            const SoFieldData *data = node->getFieldData();
            for (int i = 0; data && i < data->getNumFields(); ++i) {
                const SoField *field = data->getField(node, i);
                const QByteArray fieldType = field->getTypeId().getName().getString();
                if (!shapeOf(fieldType))
                    continue; // Coin's own fields (render caching and such) are not VRML
                VrmlFieldDecl decl;
                decl.type = fieldType;
                switch (field->getFieldType()) {
                case SoField::EVENTIN_FIELD:
                    decl.category = VrmlFieldDecl::EventIn;
                    break;
                case SoField::EVENTOUT_FIELD:
                    decl.category = VrmlFieldDecl::EventOut;
                    break;
                case SoField::EXPOSED_FIELD:
                    decl.category = VrmlFieldDecl::ExposedField;
                    break;
                default:
                    decl.category = VrmlFieldDecl::Field;
                    break;
                }
                type->fields.insert(QByteArray(data->getFieldName(i).getString()), decl);
            }
            node->unref();
            result = type;
        }
    }
    cache.insert(QByteArray(name.constData(), name.size()), result); // a copy: name may be borrowed
    return result;
}

// ---------------------------------------------------------------------------------------------
// Prepared text

void VrmlPrepared::replace(qsizetype start, qsizetype end, const QByteArray &text)
{
    const auto at =
        std::lower_bound(m_edits.begin(), m_edits.end(), start, [](const Edit &e, qsizetype s) { return e.start < s; });
    // Text that is blanked already stays blank.
    if (at != m_edits.begin() && std::prev(at)->end > start)
        return;
    m_edits.insert(at, Edit{start, end, text, false});
}

void VrmlPrepared::substitute(qsizetype start, qsizetype end, const QByteArray &text)
{
    blank(start, end);
    const auto at =
        std::lower_bound(m_edits.begin(), m_edits.end(), start, [](const Edit &e, qsizetype s) { return e.start < s; });
    if (at == m_edits.end() || at->start != start || at->end != end || !at->blank)
        return; // inside text blanked already
    // On as many lines as it took.
    at->replacement = text + QByteArray(m_original.mid(start, end - start).count('\n'), '\n');
    at->blank = false;
}

void VrmlPrepared::blank(qsizetype start, qsizetype end)
{
    if (end <= start)
        return;
    // Edits inside the span go; the span is blanked as a whole.
    auto first =
        std::lower_bound(m_edits.begin(), m_edits.end(), start, [](const Edit &e, qsizetype s) { return e.start < s; });
    auto last = first;
    while (last != m_edits.end() && last->start < end)
        ++last;
    first = m_edits.erase(first, last);
    // An edit that starts before the span and reaches into it swallows it.
    if (first != m_edits.begin() && std::prev(first)->end > start)
        return;
    m_edits.insert(first, Edit{start, end, QByteArray(), true});
}

QByteArray VrmlPrepared::textOf(qsizetype start, qsizetype end) const
{
    QByteArray out;
    qsizetype pos = start;
    auto it =
        std::lower_bound(m_edits.begin(), m_edits.end(), start, [](const Edit &e, qsizetype s) { return e.start < s; });
    for (; it != m_edits.end() && it->start < end; ++it) {
        out += QByteArrayView(m_original.constData() + pos, it->start - pos);
        if (it->blank) {
            for (qsizetype i = it->start; i < it->end; ++i)
                out += m_original[i] == '\n' ? '\n' : ' ';
        } else {
            out += it->replacement;
        }
        pos = it->end;
    }
    out += QByteArrayView(m_original.constData() + pos, end - pos);
    return out;
}

QByteArray VrmlPrepared::text() const
{
    return textOf(0, m_original.size());
}

qsizetype VrmlPrepared::originalOffset(qsizetype offset) const
{
    qsizetype shift = 0; // text offset minus original offset so far
    for (const Edit &e : m_edits) {
        const qsizetype outStart = e.start + shift;
        if (offset < outStart)
            break;
        const qsizetype outLength = e.blank ? e.end - e.start : e.replacement.size();
        if (offset < outStart + outLength)
            return e.start;
        shift += outLength - (e.end - e.start);
    }
    return offset - shift;
}

bool VrmlPrepared::cutAt(qsizetype offset, int *line)
{
    const qsizetype at = originalOffset(offset);
    const Span *best = nullptr;
    for (const Span &s : m_spans) {
        if (s.start <= at && at <= s.end && (!best || s.end - s.start < best->end - best->start))
            best = &s;
    }
    if (!best)
        return false;
    *line = best->line;
    const Span cut = *best;
    blank(cut.start, cut.end);
    // What was cut cannot be cut again.
    std::erase_if(m_spans, [&](const Span &s) { return s.start >= cut.start && s.end <= cut.end; });
    return true;
}

// ---------------------------------------------------------------------------------------------
// The pass

class VrmlPreparer
{
public:
    VrmlPreparer(const QByteArray &text, const VrmlPrepareContext &context) : m_context(context), m_lex(text)
    {
        m_out.m_original = text;
        m_out.library = std::make_shared<VrmlLibrary>();
        m_cost = &m_fileCost;
        m_depthSeen = &m_fileDepth;
    }

    VrmlPrepared run()
    {
        Scope file;
        parseStatements(file, false);
        // Library chunks of this file's own declarations hold their text once every edit is known.
        for (const auto &[index, start, end] : m_ownChunks)
            m_out.library->chunks[index].text = flattened(m_out.textOf(start, end));
        return std::move(m_out);
    }

private:
    struct DefInfo
    {
        unsigned kind = 0;
        QByteArray type;
        QByteArray emitName;
        bool open = false;
    };
    struct Interface
    {
        QHash<QByteArray, VrmlFieldDecl> fields;
        QHash<QByteArray, std::vector<Token>> stringDefaults; // for addresses made absolute
        QSet<QByteArray> addressFields;                       // IS-bound to a url the viewer loads
    };
    struct Scope
    {
        Scope *parent = nullptr;
        Interface *interface = nullptr; // inside a prototype body
        QHash<QByteArray, std::shared_ptr<const VrmlNodeType>> protos;
        QHash<QByteArray, DefInfo> defs;
        QSet<QByteArray> dropped; // names of nodes that were left out
        // Names defined in order, so that those of a node left out can be taken back.
        struct Logged
        {
            QByteArray name;
            std::optional<DefInfo> previous;
            bool proto = false; // a prototype declared inside a node's body
            std::shared_ptr<const VrmlNodeType> previousProto;
        };
        std::vector<Logged> log;
    };
    enum class Outcome { Kept, Dropped, NotANode };
    struct NodeResult
    {
        Outcome outcome = Outcome::NotANode;
        unsigned kind = 0;
        QByteArray type;
    };
    static NodeResult dropped() { return {Outcome::Dropped, 0, QByteArray()}; }

    // --- output

    void warn(const Token &at, const QString &text, VrmlProblem problem = VrmlProblem::Other)
    {
        m_out.warnings.append({m_context.name, at.line + m_context.lineOffset, at.column, text, problem});
    }
    void blank(qsizetype start, qsizetype end) { m_out.blank(start, end); }
    void replace(const Token &t, const QByteArray &text) { m_out.replace(t.start, t.end, text); }
    void addCost(qint64 amount) { *m_cost = std::min(*m_cost + amount, m_context.limits.maxCost + 1); }
    void cuttable(const Token &first, qsizetype end) { m_out.m_spans.push_back({first.start, end, first.line}); }

    static QByteArray flattened(const QByteArray &text)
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

    // The text of a token without a copy, for lookups and messages while the text lives.
    QByteArray raw(const Token &t) const
    {
        const QByteArrayView text = m_lex.text(t);
        return QByteArray::fromRawData(text.data(), text.size());
    }

    std::shared_ptr<const VrmlNodeType> builtin(const QByteArray &name)
    {
        const auto it = m_builtins.constFind(name);
        if (it != m_builtins.constEnd())
            return *it;
        return *m_builtins.insert(QByteArray(name.constData(), name.size()), vrml97Type(name));
    }

    // --- skipping

    // Skips one token, or a whole {…} or […] group when it opens one.
    void skipOne()
    {
        const Token t = m_lex.next();
        if (t.type == Token::OpenBrace || t.type == Token::OpenBracket)
            skipBody();
    }

    // Skips to the end of a group whose opening brace or bracket is taken.
    void skipBody()
    {
        int level = 1;
        while (level > 0) {
            const Token u = m_lex.next();
            if (u.type == Token::End)
                return;
            if (u.type == Token::OpenBrace || u.type == Token::OpenBracket)
                ++level;
            else if (u.type == Token::CloseBrace || u.type == Token::CloseBracket)
                --level;
        }
    }

    // Skips to the next field of the node, the node's closing brace or the end.
    void skipToField(const VrmlNodeType &type)
    {
        for (;;) {
            const Token &t = m_lex.peek();
            if (t.type == Token::End || t.type == Token::CloseBrace || t.type == Token::CloseBracket)
                return;
            if (t.type == Token::Word) {
                const QByteArrayView word = m_lex.text(t);
                if (type.fields.contains(raw(t)) || word == "ROUTE" || word == "PROTO" || word == "EXTERNPROTO")
                    return;
            }
            skipOne();
        }
    }

    // Skips to the next interface declaration or the end of the interface.
    void skipToDeclaration()
    {
        for (;;) {
            const Token &t = m_lex.peek();
            if (t.type == Token::End || t.type == Token::CloseBracket || t.type == Token::CloseBrace)
                return;
            if (t.type == Token::Word && isInterfaceKeyword(m_lex.text(t)))
                return;
            skipOne();
        }
    }

    // True when the next tokens are a word and an opening brace.
    bool nodeFollows()
    {
        const Token &t = m_lex.peek();
        if (t.type != Token::Word)
            return false;
        Lexer ahead = m_lex;
        ahead.next();
        return ahead.peek().type == Token::OpenBrace;
    }

    // Skips what cannot start a statement, up to something that can.
    void skipGarbage(bool inBody)
    {
        for (;;) {
            const Token &t = m_lex.peek();
            if (t.type == Token::End || (inBody && t.type == Token::CloseBrace))
                return;
            if (t.type == Token::Word) {
                const QByteArrayView word = m_lex.text(t);
                if (isStatementKeyword(word) || x3dStatementLength(word) > 0 || nodeFollows())
                    return;
            }
            skipOne();
        }
    }

    // --- names

    std::shared_ptr<const VrmlNodeType> findProto(const Scope &scope, const QByteArray &name) const
    {
        for (const Scope *s = &scope; s; s = s->parent) {
            if (const auto it = s->protos.constFind(name); it != s->protos.constEnd())
                return *it;
        }
        return nullptr;
    }

    void define(Scope &scope, const QByteArray &name, const DefInfo &info)
    {
        Scope::Logged entry{name, std::nullopt, false, nullptr};
        if (const auto it = scope.defs.constFind(name); it != scope.defs.constEnd())
            entry.previous = *it;
        scope.log.push_back(entry);
        scope.defs.insert(name, info);
        scope.dropped.remove(name);
    }

    void declare(Scope &scope, const QByteArray &name, const std::shared_ptr<const VrmlNodeType> &type)
    {
        scope.log.push_back({name, std::nullopt, true, scope.protos.value(name)});
        scope.protos.insert(name, type);
    }

    // Names defined since mark belong to nodes that were left out.
    void dropDefsSince(Scope &scope, size_t mark)
    {
        while (scope.log.size() > mark) {
            const Scope::Logged entry = scope.log.back();
            scope.log.pop_back();
            if (entry.proto) {
                if (entry.previousProto)
                    scope.protos.insert(entry.name, entry.previousProto);
                else
                    scope.protos.remove(entry.name);
            } else if (entry.previous) {
                scope.defs.insert(entry.name, *entry.previous);
            } else {
                scope.defs.remove(entry.name);
                scope.dropped.insert(entry.name);
            }
        }
    }

    // --- statements

    // Reads statements up to the end of the text, or up to the closing brace of a prototype body.
    // Returns the kind and type of the first node kept (a prototype's type).
    std::pair<unsigned, QByteArray> parseStatements(Scope &scope, bool inBody)
    {
        std::pair<unsigned, QByteArray> first{0, QByteArray()};
        for (;;) {
            const Token t = m_lex.peek();
            if (t.type == Token::End || (inBody && t.type == Token::CloseBrace))
                return first;
            if (t.type == Token::Word) {
                const QByteArrayView word = m_lex.text(t);
                if (word == "PROTO") {
                    parseProto(scope, !inBody);
                    continue;
                }
                if (word == "EXTERNPROTO") {
                    parseExternProto(scope, !inBody);
                    continue;
                }
                if (word == "ROUTE") {
                    skipRoute();
                    continue;
                }
                if (const int length = x3dStatementLength(word)) {
                    skipX3dStatement(length);
                    continue;
                }
                const size_t mark = scope.log.size();
                const NodeResult r = parseNode(scope, 1, false);
                if (r.outcome == Outcome::Kept) {
                    if (!inBody && !(r.kind & VrmlKind::Child)) {
                        warn(t, QStringLiteral("%1 cannot stand at the top level, left out").arg(withArticle(r.type)));
                        dropDefsSince(scope, mark);
                        blank(t.start, m_lex.lastEnd());
                    } else {
                        cuttable(t, m_lex.lastEnd());
                        if (first.first == 0)
                            first = {r.kind, r.type};
                    }
                    continue;
                }
                if (r.outcome == Outcome::Dropped)
                    continue;
            }
            warn(t, QStringLiteral("unexpected \"%1\", skipped").arg(shown(m_lex.text(t))));
            skipOne();
            skipGarbage(inBody);
            blank(t.start, m_lex.lastEnd());
        }
    }

    void skipRoute()
    {
        // Routes carry events, and a picture has none: they go without a word.
        const Token route = m_lex.next();
        for (int i = 0; i < 3 && m_lex.peek().type == Token::Word; ++i) {
            const Token t = m_lex.peek();
            if (i != 1 && isStatementKeyword(m_lex.text(t)))
                break;
            m_lex.next();
        }
        blank(route.start, m_lex.lastEnd());
    }

    void skipX3dStatement(int length)
    {
        const Token keyword = m_lex.next();
        for (int i = 0; i < length && (m_lex.peek().type == Token::Word || m_lex.peek().type == Token::String); ++i)
            m_lex.next();
        const QByteArrayView word = m_lex.text(keyword);
        if ((word == "EXPORT" || word == "IMPORT") && m_lex.is(m_lex.peek(), "AS")) {
            m_lex.next();
            if (m_lex.peek().type == Token::Word)
                m_lex.next();
        }
        warn(keyword, QStringLiteral("%1 is an X3D statement, ignored").arg(shown(word)));
        blank(keyword.start, m_lex.lastEnd());
    }

    // --- nodes

    // Reads DEF name Type { … }, USE name or (when allowed) NULL. A node that has to go is blanked
    // here, with a warning unless it goes silently (a script) or its loss was told before.
    NodeResult parseNode(Scope &scope, int depth, bool allowNull)
    {
        const size_t mark = scope.log.size();
        const Token first = m_lex.peek();
        if (first.type != Token::Word)
            return {};
        const QByteArrayView word = m_lex.text(first);
        if (word == "NULL") {
            if (!allowNull)
                return {};
            m_lex.next();
            return {Outcome::Kept, VrmlKind::Any, QByteArray("NULL")};
        }
        if (word == "USE") {
            m_lex.next();
            const Token name = m_lex.peek();
            if (name.type != Token::Word) {
                warn(first, QStringLiteral("USE without a name, left out"));
                blank(first.start, m_lex.lastEnd());
                return dropped();
            }
            m_lex.next();
            const QByteArray key = m_lex.text(name).toByteArray();
            const auto it = scope.defs.constFind(key);
            if (it == scope.defs.constEnd()) {
                if (!scope.dropped.contains(key))
                    warn(first, QStringLiteral("USE of the undefined name \"%1\", left out").arg(shown(key)));
                blank(first.start, m_lex.lastEnd());
                return dropped();
            }
            if (it->open) {
                warn(first, QStringLiteral("USE of \"%1\" inside that node itself, left out").arg(shown(key)));
                blank(first.start, m_lex.lastEnd());
                return dropped();
            }
            if (it->emitName != key)
                replace(name, it->emitName);
            return {Outcome::Kept, it->kind, it->type};
        }
        Token defName;
        bool hasDef = false;
        if (word == "DEF") {
            m_lex.next();
            if (m_lex.peek().type != Token::Word) {
                warn(first, QStringLiteral("DEF without a name, left out"));
                blank(first.start, m_lex.lastEnd());
                return dropped();
            }
            defName = m_lex.next();
            hasDef = true;
            if (!nodeFollows()) {
                warn(first, QStringLiteral("DEF \"%1\" without a node, left out").arg(shown(m_lex.text(defName))));
                blank(first.start, m_lex.lastEnd());
                return dropped();
            }
        } else if (!nodeFollows()) {
            return {};
        }
        const Token typeToken = m_lex.next();
        const QByteArray typeName = raw(typeToken);
        const QByteArray def = hasDef ? m_lex.text(defName).toByteArray() : QByteArray();

        const auto leaveOut = [&](const QString &why) {
            m_lex.next(); // the opening brace
            skipBody();
            if (!why.isEmpty())
                warn(first, why);
            if (hasDef)
                scope.dropped.insert(def);
            blank(first.start, m_lex.lastEnd());
            return dropped();
        };

        std::shared_ptr<const VrmlNodeType> type = findProto(scope, typeName);
        if (!type) {
            if (m_underway.contains(typeName))
                return leaveOut(
                    QStringLiteral("prototype \"%1\" used inside its own definition, left out").arg(shown(typeName)));
            type = builtin(typeName);
            if (!type)
                return leaveOut(QStringLiteral("unknown node type \"%1\", left out").arg(shown(typeName)));
            // Scripts never run here, and sounds are never heard (Coin would open their files
            // from the current folder).
            if (typeName == "Script" || typeName == "Sound" || typeName == "AudioClip")
                return leaveOut(QString());
        }
        if (type->kind == 0)
            return leaveOut(QString()); // an empty or missing prototype, told where it was declared
        const int reach = depth + type->depth - 1;
        if (reach > m_context.maxDepth)
            return leaveOut(QStringLiteral("nodes nested more than %1 deep, left out").arg(m_context.maxDepth));
        if (!type->builtin && *m_cost + type->cost > m_context.limits.maxCost)
            return leaveOut(QStringLiteral("prototype instances would take more than %1 MiB, left out")
                                .arg(m_context.limits.maxCost >> 20));
        *m_depthSeen = std::max(*m_depthSeen, reach);
        addCost(type->builtin ? kNodeCost : type->cost);

        if (type->emitName != typeName)
            replace(typeToken, type->emitName);
        if (hasDef) {
            DefInfo info{type->kind, typeName, def, true};
            if (!isDefName(def)) {
                info.emitName = uniqueName(def);
                replace(defName, info.emitName);
            }
            define(scope, def, info);
        }
        m_lex.next(); // the opening brace
        const bool closed = parseBody(scope, *type, depth);
        if (hasDef) {
            if (auto it = scope.defs.find(def); it != scope.defs.end())
                it->open = false;
        }
        if (!closed) {
            // Every node around it is open as well: one warning tells it.
            if (!std::exchange(m_toldUnclosed, true))
                warn(first, QStringLiteral("%1 not closed by \"}\", left out").arg(shown(typeName)));
            dropDefsSince(scope, mark);
            blank(first.start, m_lex.lastEnd());
            return dropped();
        }
        m_lex.next(); // the closing brace
        return {Outcome::Kept, type->kind, typeName};
    }

    // Reads the fields of a node up to its closing brace (not taken). False at the end of the text.
    bool parseBody(Scope &scope, const VrmlNodeType &type, int depth)
    {
        for (;;) {
            const Token t = m_lex.peek();
            if (t.type == Token::End)
                return false;
            if (t.type == Token::CloseBrace)
                return true;
            if (t.type != Token::Word) {
                warn(t, QStringLiteral("unexpected \"%1\" in %2, skipped").arg(shown(m_lex.text(t)), shown(type.name)));
                skipOne();
                skipToField(type);
                blank(t.start, m_lex.lastEnd());
                continue;
            }
            const QByteArray name = raw(t);
            if (name == "ROUTE") {
                skipRoute();
                continue;
            }
            if (name == "PROTO") {
                parseProto(scope, false);
                continue;
            }
            if (name == "EXTERNPROTO") {
                parseExternProto(scope, false);
                continue;
            }
            m_lex.next();
            const auto drop = [&](const QString &why, VrmlProblem problem = VrmlProblem::Other) {
                if (!why.isEmpty())
                    warn(t, why, problem);
                skipToField(type);
                blank(t.start, m_lex.lastEnd());
            };
            const auto field = type.fields.constFind(name);
            if (field == type.fields.constEnd()) {
                drop(QStringLiteral("unknown field \"%1\" of %2, left out").arg(shown(name), shown(type.name)));
                continue;
            }
            const bool event = field->category == VrmlFieldDecl::EventIn || field->category == VrmlFieldDecl::EventOut;
            if (m_lex.is(m_lex.peek(), "IS")) {
                m_lex.next();
                parseIs(scope, type, t, name, *field, event);
                continue;
            }
            if (event) {
                drop(QStringLiteral("\"%1\" of %2 is an event, not a field; left out")
                         .arg(shown(name), shown(type.name)));
                continue;
            }
            const ValueShape shape = *shapeOf(field->type);
            if (shape.scalar == Scalar::Node) {
                parseNodeField(scope, type, t, name, shape.multi, depth);
                continue;
            }
            std::vector<Token> strings;
            qint64 count = 0;
            if (!parseValue(shape, &count, &strings)) {
                drop(QStringLiteral("bad value for field \"%1\" of %2, left out").arg(shown(name), shown(type.name)),
                     shape.scalar == Scalar::Float || shape.scalar == Scalar::Int ? VrmlProblem::NotANumber
                                                                                  : VrmlProblem::Other);
                continue;
            }
            addCost(count * kValueCost);
            cuttable(t, m_lex.lastEnd());
            if (name == "url" && type.builtin && loadsUrl(type.name))
                makeAbsolute(strings);
        }
    }

    void parseIs(Scope &scope, const VrmlNodeType &type, const Token &fieldToken, const QByteArray &name,
                 const VrmlFieldDecl &field, bool event)
    {
        const Token target = m_lex.peek();
        if (target.type == Token::Word)
            m_lex.next();
        const QByteArray targetName = target.type == Token::Word ? m_lex.text(target).toByteArray() : QByteArray();
        const auto leave = [&](const QString &why) {
            if (!why.isEmpty())
                warn(fieldToken, why);
            blank(fieldToken.start, m_lex.lastEnd());
        };
        if (!scope.interface)
            return leave(QStringLiteral("IS outside a prototype, left out"));
        const auto it = scope.interface->fields.constFind(targetName);
        if (it == scope.interface->fields.constEnd())
            return leave(QStringLiteral("IS names \"%1\", which the prototype does not declare; left out")
                             .arg(shown(targetName)));
        // Events do nothing in a picture: their links go without a word.
        if (event || it->category == VrmlFieldDecl::EventIn || it->category == VrmlFieldDecl::EventOut)
            return leave(QString());
        if (it->type != field.type)
            return leave(QStringLiteral("\"%1\" of %2 is %3, but \"%4\" is %5; left out")
                             .arg(shown(name), shown(type.name), QString::fromLatin1(field.type), shown(targetName),
                                  QString::fromLatin1(it->type)));
        if (name == "url" && type.builtin && loadsUrl(type.name))
            scope.interface->addressFields.insert(targetName);
        cuttable(fieldToken, m_lex.lastEnd());
    }

    void parseNodeField(Scope &scope, const VrmlNodeType &type, const Token &fieldToken, const QByteArray &name,
                        bool multi, int depth)
    {
        const size_t fieldMark = scope.log.size();
        const unsigned accepts = type.builtin ? vrml97FieldAccepts(type.name, name) : VrmlKind::Any;
        // What an instance's node fields hold ends up somewhere inside the prototype's body.
        const int childDepth = depth + type.depth;
        const auto wrongKind = [&](const Token &at, const NodeResult &r) {
            warn(at, QStringLiteral("%1 cannot be the %2 of %3, left out")
                         .arg(withArticle(r.type), shown(name), withArticle(type.name)));
        };
        if (!multi || m_lex.peek().type != Token::OpenBracket) {
            const size_t mark = scope.log.size();
            const NodeResult r = parseNode(scope, childDepth, !multi);
            if (r.outcome == Outcome::NotANode) {
                if (multi && m_lex.is(m_lex.peek(), "NULL")) {
                    m_lex.next();
                    blank(fieldToken.start, m_lex.lastEnd());
                    return;
                }
                warn(fieldToken,
                     QStringLiteral("bad value for field \"%1\" of %2, left out").arg(shown(name), shown(type.name)));
                skipToField(type);
            } else if (r.outcome == Outcome::Kept && !(r.kind & accepts)) {
                wrongKind(fieldToken, r);
                dropDefsSince(scope, mark);
            } else if (r.outcome == Outcome::Kept) {
                cuttable(fieldToken, m_lex.lastEnd());
                return;
            }
            blank(fieldToken.start, m_lex.lastEnd());
            return;
        }
        m_lex.next(); // [
        for (;;) {
            const Token t = m_lex.peek();
            if (t.type == Token::CloseBracket) {
                m_lex.next();
                cuttable(fieldToken, m_lex.lastEnd());
                return;
            }
            if (t.type == Token::End || t.type == Token::CloseBrace) {
                warn(fieldToken, QStringLiteral("field \"%1\" of %2 not closed by \"]\", left out")
                                     .arg(shown(name), shown(type.name)));
                dropDefsSince(scope, fieldMark);
                blank(fieldToken.start, m_lex.lastEnd());
                return;
            }
            const size_t mark = scope.log.size();
            const NodeResult r = parseNode(scope, childDepth, false);
            if (r.outcome == Outcome::Kept && !(r.kind & accepts)) {
                wrongKind(t, r);
                dropDefsSince(scope, mark);
                blank(t.start, m_lex.lastEnd());
            } else if (r.outcome == Outcome::Kept) {
                cuttable(t, m_lex.lastEnd());
            } else if (r.outcome == Outcome::NotANode) {
                warn(t, QStringLiteral("unexpected \"%1\" in field \"%2\" of %3, skipped")
                            .arg(shown(m_lex.text(t)), shown(name), shown(type.name)));
                skipOne();
                blank(t.start, m_lex.lastEnd());
            }
        }
    }

    // Reads a value of a field that holds no nodes. strings collects the string tokens.
    bool parseValue(const ValueShape &shape, qint64 *count, std::vector<Token> *strings)
    {
        if (shape.scalar == Scalar::Image)
            return parseImage(count);
        if (!shape.multi)
            return parseElement(shape, count, strings);
        if (m_lex.peek().type != Token::OpenBracket)
            return parseElement(shape, count, strings);
        m_lex.next();
        for (;;) {
            const Token &t = m_lex.peek();
            if (t.type == Token::CloseBracket) {
                m_lex.next();
                return true;
            }
            if (!parseElement(shape, count, strings)) {
                // Past the list, so that the rest of the node is read as usual.
                while (m_lex.peek().type != Token::CloseBracket && m_lex.peek().type != Token::End &&
                       m_lex.peek().type != Token::CloseBrace)
                    skipOne();
                if (m_lex.peek().type == Token::CloseBracket)
                    m_lex.next();
                return false;
            }
        }
    }

    bool parseElement(const ValueShape &shape, qint64 *count, std::vector<Token> *strings)
    {
        for (int i = 0; i < shape.arity; ++i) {
            const Token &t = m_lex.peek();
            bool ok = false;
            switch (shape.scalar) {
            case Scalar::Bool:
                ok = m_lex.is(t, "TRUE") || m_lex.is(t, "FALSE");
                break;
            case Scalar::Float:
                ok = t.type == Token::Word && isFloat(m_lex.text(t), false);
                break;
            case Scalar::Int:
                ok = t.type == Token::Word && isInt32(m_lex.text(t));
                if (ok)
                    lowerHexPrefix(t);
                break;
            case Scalar::String:
                ok = t.type == Token::String && t.closed;
                if (ok && strings)
                    strings->push_back(t);
                break;
            default:
                break;
            }
            if (!ok)
                return false;
            m_lex.next();
            ++*count;
        }
        return true;
    }

    // width height components, then one number a pixel. Coin keeps the sides in 16 bits.
    bool parseImage(qint64 *count)
    {
        qint64 header[3] = {0, 0, 0};
        for (qint64 &value : header) {
            const Token &t = m_lex.peek();
            const std::optional<qint64> v = t.type == Token::Word ? intValue(m_lex.text(t)) : std::nullopt;
            if (!v)
                return false;
            value = *v;
            m_lex.next();
        }
        // Coin takes the empty image or 1 to 4 components of at least one pixel, each side at most
        // 32767 pixels, and no negative pixel.
        const bool empty = header[0] == 0 && header[1] == 0 && header[2] == 0;
        const bool sized = header[0] > 0 && header[1] > 0 && header[0] <= 32767 && header[1] <= 32767 &&
                           header[2] >= 1 && header[2] <= 4;
        if (!empty && !sized)
            return false;
        const qint64 pixels = header[0] * header[1];
        for (qint64 i = 0; i < pixels; ++i) {
            const Token &t = m_lex.peek();
            const std::optional<qint64> v = t.type == Token::Word ? intValue(m_lex.text(t)) : std::nullopt;
            if (!v || *v < 0)
                return false;
            lowerHexPrefix(t);
            m_lex.next();
        }
        *count += 3 + pixels;
        return true;
    }

    // Coin reads hexadecimal numbers only with a lower-case "0x".
    void lowerHexPrefix(const Token &t)
    {
        const QByteArrayView text = m_lex.text(t);
        const qsizetype x = text.indexOf('X');
        if (x >= 1 && x <= 2 && text[x - 1] == '0')
            replace(t, text.toByteArray().replace('X', 'x'));
    }

    // Relative addresses that the viewer loads are written as absolute paths, for text that is
    // pasted into a file in another folder.
    void makeAbsolute(const std::vector<Token> &strings)
    {
        if (!m_context.absoluteAddresses)
            return;
        for (const Token &t : strings) {
            const QString address = unquoted(m_lex.text(t));
            const QString path = resolveAddress(address, m_context.folder);
            if (!path.isEmpty() && path != address)
                replace(t, quoted(path));
        }
    }

    // --- prototypes

    // Reads an interface: declarations of fields (with values when withValues) and events.
    bool parseInterface(Scope &outer, Interface &interface, bool withValues)
    {
        // Values of the declarations cannot use IS: they are read in a scope of their own.
        Scope defaults;
        defaults.parent = &outer;
        if (m_lex.peek().type != Token::OpenBracket)
            return false;
        m_lex.next();
        for (;;) {
            const Token t = m_lex.peek();
            if (t.type == Token::CloseBracket) {
                m_lex.next();
                return true;
            }
            if (t.type == Token::End || t.type == Token::CloseBrace)
                return false;
            const auto drop = [&](const QString &why) {
                warn(t, why);
                skipToDeclaration();
                blank(t.start, m_lex.lastEnd());
            };
            if (t.type != Token::Word || !isInterfaceKeyword(m_lex.text(t))) {
                m_lex.next();
                drop(QStringLiteral("unexpected \"%1\" in an interface, skipped").arg(shown(m_lex.text(t))));
                continue;
            }
            m_lex.next();
            const QByteArrayView keyword = m_lex.text(t);
            const Token typeToken = m_lex.peek().type == Token::Word ? m_lex.next() : Token{};
            const Token nameToken = m_lex.peek().type == Token::Word ? m_lex.next() : Token{};
            if (typeToken.type != Token::Word || nameToken.type != Token::Word) {
                drop(QStringLiteral("declaration without a type and a name, left out"));
                continue;
            }
            const QByteArray type = m_lex.text(typeToken).toByteArray();
            const QByteArray name = m_lex.text(nameToken).toByteArray();
            const std::optional<ValueShape> shape = shapeOf(type);
            if (!shape) {
                drop(QStringLiteral("\"%1\" has the type %2, which VRML 97 does not know; left out")
                         .arg(shown(name), shown(type)));
                continue;
            }
            if (!isIdentifier(name) || interface.fields.contains(name)) {
                drop(QStringLiteral("\"%1\" cannot be declared here, left out").arg(shown(name)));
                continue;
            }
            VrmlFieldDecl decl;
            decl.type = type;
            decl.category = keyword == "field"          ? VrmlFieldDecl::Field
                            : keyword == "exposedField" ? VrmlFieldDecl::ExposedField
                            : keyword == "eventIn"      ? VrmlFieldDecl::EventIn
                                                        : VrmlFieldDecl::EventOut;
            const bool hasValue = decl.category == VrmlFieldDecl::Field || decl.category == VrmlFieldDecl::ExposedField;
            if (withValues && hasValue) {
                if (shape->scalar == Scalar::Node) {
                    if (!parseDefaultNodes(defaults, shape->multi)) {
                        drop(QStringLiteral("bad value for \"%1\", left out").arg(shown(name)));
                        continue;
                    }
                } else {
                    std::vector<Token> strings;
                    qint64 count = 0;
                    if (!parseValue(*shape, &count, &strings)) {
                        drop(QStringLiteral("bad value for \"%1\", left out").arg(shown(name)));
                        continue;
                    }
                    addCost(count * kValueCost);
                    if (shape->scalar == Scalar::String)
                        interface.stringDefaults.insert(name, strings);
                }
            }
            interface.fields.insert(name, decl);
        }
    }

    bool parseDefaultNodes(Scope &scope, bool multi)
    {
        if (multi && m_lex.is(m_lex.peek(), "NULL")) {
            replace(m_lex.next(), "[]"); // the reader takes no NULL for a list
            return true;
        }
        if (!multi || m_lex.peek().type != Token::OpenBracket) {
            const Token first = m_lex.peek();
            const Outcome outcome = parseNode(scope, 1, !multi).outcome;
            // A declaration keeps a value: an empty one in place of a node that went.
            if (outcome == Outcome::Dropped)
                m_out.substitute(first.start, m_lex.lastEnd(), multi ? "[]" : "NULL");
            return outcome != Outcome::NotANode;
        }
        m_lex.next();
        for (;;) {
            const Token t = m_lex.peek();
            if (t.type == Token::CloseBracket) {
                m_lex.next();
                return true;
            }
            if (t.type == Token::End || t.type == Token::CloseBrace)
                return false;
            if (parseNode(scope, 1, false).outcome == Outcome::NotANode) {
                warn(t, QStringLiteral("unexpected \"%1\", skipped").arg(shown(m_lex.text(t))));
                skipOne();
                blank(t.start, m_lex.lastEnd());
            }
        }
    }

    // A statement whose shape is broken goes as a whole, its body included when one follows.
    void abandon(const Token &keyword, const QString &why)
    {
        while (m_lex.peek().type != Token::End && m_lex.peek().type != Token::OpenBrace &&
               m_lex.peek().type != Token::CloseBrace)
            skipOne();
        if (m_lex.peek().type == Token::OpenBrace)
            skipOne();
        warn(keyword, why);
        blank(keyword.start, m_lex.lastEnd());
    }

    void parseProto(Scope &scope, bool fileLevel)
    {
        const Token keyword = m_lex.next();
        if (m_lex.peek().type != Token::Word)
            return abandon(keyword, QStringLiteral("PROTO without a name, left out"));
        const Token nameToken = m_lex.next();
        const QByteArray name = m_lex.text(nameToken).toByteArray();

        Interface interface;
        Scope body;
        body.parent = &scope;
        body.interface = &interface;
        qint64 cost = 0;
        int depthSeen = 0;
        qint64 *const outerCost = std::exchange(m_cost, &cost);
        int *const outerDepth = std::exchange(m_depthSeen, &depthSeen);
        const auto restore = [&] {
            m_cost = outerCost;
            m_depthSeen = outerDepth;
        };
        if (!parseInterface(scope, interface, true) || m_lex.peek().type != Token::OpenBrace) {
            restore();
            return abandon(keyword, QStringLiteral("PROTO \"%1\" is malformed, left out").arg(shown(name)));
        }
        m_lex.next();
        m_underway.insert(name);
        const auto [kind, rootType] = parseStatements(body, true);
        m_underway.remove(name);
        restore();
        if (m_lex.peek().type != Token::CloseBrace) {
            warn(keyword, QStringLiteral("PROTO \"%1\" not closed by \"}\", left out").arg(shown(name)));
            blank(keyword.start, m_lex.lastEnd());
            return;
        }
        m_lex.next();
        if (m_declared.contains(name)) {
            warn(keyword, QStringLiteral("prototype \"%1\" declared again, the second one left out").arg(shown(name)));
            blank(keyword.start, m_lex.lastEnd());
            return;
        }
        m_declared.insert(name);
        auto type = std::make_shared<VrmlNodeType>();
        type->name = name;
        type->emitName = uniqueName(name);
        type->fields = interface.fields;
        type->kind = kind;
        type->depth = std::max(1, depthSeen);
        type->cost = std::max(kNodeCost, cost);
        declare(scope, name, type);
        if (kind == 0) {
            warn(keyword, QStringLiteral("prototype \"%1\" holds no node, its instances left out").arg(shown(name)));
            blank(keyword.start, m_lex.lastEnd());
            return;
        }
        replace(nameToken, type->emitName);
        for (const QByteArray &field : std::as_const(interface.addressFields))
            makeAbsolute(interface.stringDefaults.value(field));
        cuttable(keyword, m_lex.lastEnd());
        if (fileLevel) {
            VrmlLibrary &library = *m_out.library;
            library.chunks.append({type->emitName, QByteArray()});
            m_ownChunks.push_back({int(library.chunks.size() - 1), keyword.start, m_lex.lastEnd()});
            library.exports.insert(name, {type, int(library.chunks.size() - 1)});
            if (library.firstName.isEmpty())
                library.firstName = name;
        }
    }

    void parseExternProto(Scope &scope, bool fileLevel)
    {
        const Token keyword = m_lex.next();
        if (m_lex.peek().type != Token::Word)
            return abandon(keyword, QStringLiteral("EXTERNPROTO without a name, left out"));
        const QByteArray name = m_lex.text(m_lex.next()).toByteArray();
        Interface interface;
        std::vector<Token> urls;
        qint64 count = 0;
        if (!parseInterface(scope, interface, false) || !parseValue(*shapeOf("MFString"), &count, &urls)) {
            warn(keyword, QStringLiteral("EXTERNPROTO \"%1\" is malformed, left out").arg(shown(name)));
            blank(keyword.start, m_lex.lastEnd());
            declareMissing(scope, name);
            return;
        }
        const qsizetype end = m_lex.lastEnd();
        QStringList reasons;
        std::shared_ptr<const VrmlLibrary> library;
        VrmlLibrary::Export found;
        for (const Token &t : urls) {
            const QString url = unquoted(m_lex.text(t));
            const QString address = url.section(QLatin1Char('#'), 0, 0);
            const QByteArray wanted = url.section(QLatin1Char('#'), 1).toUtf8();
            const QString path = resolveAddress(address, m_context.folder);
            if (path.isEmpty()) {
                reasons << QStringLiteral("\"%1\" is not a local file").arg(url);
                continue;
            }
            if (!m_context.library) {
                reasons << QStringLiteral("\"%1\" cannot be read here").arg(url);
                continue;
            }
            library = m_context.library(path);
            if (!library->error.isEmpty()) {
                reasons << library->error;
                continue;
            }
            const QByteArray key = wanted.isEmpty() ? library->firstName : wanted;
            const auto it = library->exports.constFind(key);
            if (it == library->exports.constEnd()) {
                reasons << QStringLiteral("%1 declares no prototype \"%2\"").arg(path, QString::fromUtf8(key));
                continue;
            }
            found = *it;
            break;
        }
        if (!found.type) {
            if (reasons.isEmpty())
                reasons << QStringLiteral("no address given");
            warn(keyword, QStringLiteral("EXTERNPROTO \"%1\": %2; its instances left out")
                              .arg(shown(name), reasons.join(QStringLiteral("; "))));
            blank(keyword.start, end);
            declareMissing(scope, name);
            return;
        }
        if (m_declared.contains(name)) {
            warn(keyword, QStringLiteral("prototype \"%1\" declared again, the second one left out").arg(shown(name)));
            blank(keyword.start, end);
            return;
        }
        m_declared.insert(name);
        // The declarations it needs take its place, on as many lines as it took.
        QByteArray text;
        for (int i = 0; i <= found.lastChunk; ++i) {
            const VrmlLibrary::Chunk &chunk = library->chunks.at(i);
            if (m_emitted.contains(chunk.id))
                continue;
            m_emitted.insert(chunk.id);
            text += chunk.text + ' ';
            if (fileLevel)
                m_out.library->chunks.append(chunk);
        }
        m_out.substitute(keyword.start, end, text);
        auto type = std::make_shared<VrmlNodeType>(*found.type);
        type->name = name;
        declare(scope, name, type);
        if (fileLevel) {
            VrmlLibrary &own = *m_out.library;
            own.exports.insert(name, {type, int(own.chunks.size() - 1)});
            if (own.firstName.isEmpty())
                own.firstName = name;
        }
    }

    void declareMissing(Scope &scope, const QByteArray &name)
    {
        auto type = std::make_shared<VrmlNodeType>();
        type->name = name;
        type->kind = 0;
        declare(scope, name, type);
        m_declared.insert(name);
    }

    const VrmlPrepareContext &m_context;
    Lexer m_lex;
    VrmlPrepared m_out;
    qint64 m_fileCost = 0;
    int m_fileDepth = 0;
    qint64 *m_cost;              // where the cost of what is read adds up: the file, or a prototype
    int *m_depthSeen;            // the deepest level reached, likewise
    QSet<QByteArray> m_underway; // prototypes whose bodies are being read
    QSet<QByteArray> m_declared; // every prototype name of the file
    QSet<QByteArray> m_emitted;  // library declarations pasted in
    bool m_toldUnclosed = false;
    QHash<QByteArray, std::shared_ptr<const VrmlNodeType>> m_builtins;
    struct OwnChunk
    {
        int index;
        qsizetype start;
        qsizetype end;
    };
    std::vector<OwnChunk> m_ownChunks;
};

VrmlPrepared prepareVrml(const QByteArray &text, const VrmlPrepareContext &context)
{
    // Control characters other than tabs and line ends confuse the reader: they count as blanks.
    QByteArray clean = text;
    bool control = false;
    for (char &c : clean) {
        if ((uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) {
            c = ' ';
            control = true;
        }
    }
    VrmlPrepared prepared = VrmlPreparer(clean, context).run();
    if (control)
        prepared.warnings.prepend({context.name, 0, 0, QStringLiteral("control characters read as blanks")});
    return prepared;
}
