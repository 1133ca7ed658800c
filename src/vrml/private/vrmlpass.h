#pragma once

#include "vrmlprepare.h"
#include "vrmlsyntax.h"
#include "vrmltypes.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The preparing pass: one walk over the text that reads statements, nodes, fields and values as
// Coin's reader would, and blanks or rewrites in the prepared text what that reader would refuse.
// Its statements, nodes and values are in vrmlpass.cpp, its prototypes in vrmlprotos.cpp.
class VrmlPreparer
{
public:
    VrmlPreparer(const QByteArray &text, const VrmlPrepareContext &context);

    VrmlPrepared run();

private:
    using Token = VrmlSyntax::Token;
    using ValueShape = VrmlSyntax::ValueShape;

    // What Coin takes for a node and for a value, roughly, in bytes (a copy that a prototype instance
    // makes takes about a kilobyte a node, measured).
    static constexpr qint64 kNodeCost = 1024;
    static constexpr qint64 kValueCost = 8;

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
        bool file = false;              // the file's own scope, outside prototypes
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

    void warn(const Token &at, const QString &text, VrmlProblem problem = VrmlProblem::Other);
    void blank(qsizetype start, qsizetype end) { m_out.blank(start, end); }
    void replace(const Token &t, const QByteArray &text) { m_out.replace(t.start, t.end, text); }
    void addCost(qint64 amount) { *m_cost = std::min(*m_cost + amount, m_context.limits.maxCost + 1); }
    void cuttable(const Token &first, qsizetype end) { m_out.m_spans.push_back({first.start, end, first.line}); }
    // The text of a token without a copy, for lookups and messages while the text lives.
    QByteArray raw(const Token &t) const;
    std::shared_ptr<const VrmlNodeType> builtin(const QByteArray &name);

    // --- skipping

    // Skips one token, or a whole {…} or […] group when it opens one.
    void skipOne();
    // Skips to the end of a group whose opening brace or bracket is taken.
    void skipBody();
    // Skips to the next field of the node, the node's closing brace or the end.
    void skipToField(const VrmlNodeType &type);
    // Skips to the next interface declaration or the end of the interface.
    void skipToDeclaration();
    // True when the next tokens are a word and an opening brace.
    bool nodeFollows();
    // Skips what cannot start a statement, up to something that can.
    void skipGarbage(bool inBody);

    // --- lists

    // Reads the items of a list whose "[" is taken, each by readItem (given the item's first token),
    // up to the "]" that ends it (taken): true. False at the end of the text or at a "}" (not taken),
    // or when readItem returns false because the list cannot be read further.
    template <typename ReadItem>
    bool parseList(ReadItem readItem);

    // --- names

    std::shared_ptr<const VrmlNodeType> findProto(const Scope &scope, const QByteArray &name) const;
    void define(Scope &scope, const QByteArray &name, const DefInfo &info);
    void declare(Scope &scope, const QByteArray &name, const std::shared_ptr<const VrmlNodeType> &type);
    // Names defined since mark belong to nodes that were left out.
    void dropDefsSince(Scope &scope, size_t mark);

    // --- statements

    // Reads statements up to the end of the text, or up to the closing brace of a prototype body.
    // Returns the kind and type of the first node kept (a prototype's type).
    std::pair<unsigned, QByteArray> parseStatements(Scope &scope, bool inBody);
    // Takes a ROUTE statement out of the text; one between nodes of the file is kept for its events.
    void takeRoute(Scope &scope);
    void skipX3dStatement(int length);

    // --- nodes

    // Reads DEF name Type { … }, USE name or (when allowed) NULL. A node that has to go is blanked
    // here, with a warning unless it goes silently (a script) or its loss was told before.
    NodeResult parseNode(Scope &scope, int depth, bool allowNull);
    // Reads the fields of a node up to its closing brace (not taken). False at the end of the text.
    // made: the triangles the node makes by itself (an Extrusion or a Text; 0 for others).
    bool parseBody(Scope &scope, const VrmlNodeType &type, int depth, qint64 *made);
    // An address that nothing may open, left out: said once a node (told) where it takes something
    // from the picture.
    void leaveOutAddress(const VrmlNodeType &type, const Token &fieldToken, bool *told);
    // A Background's image: the path of the first address that names a readable image stands for
    // the field's addresses; with none, the field goes with one warning.
    void takeBackgroundImage(const Token &fieldToken, const std::vector<Token> &addresses);
    void parseIs(Scope &scope, const VrmlNodeType &type, const Token &fieldToken, const QByteArray &name,
                 const VrmlFieldDecl &field, bool event);
    void parseNodeField(Scope &scope, const VrmlNodeType &type, const Token &fieldToken, const QByteArray &name,
                        bool multi, int depth);

    // --- values

    // Reads a value of a field that holds no nodes. strings collects the string tokens.
    bool parseValue(const ValueShape &shape, qint64 *count, std::vector<Token> *strings);
    bool parseElement(const ValueShape &shape, qint64 *count, std::vector<Token> *strings);
    // width height components, then one number a pixel. Coin keeps the sides in 16 bits.
    bool parseImage(qint64 *count);
    // The letters of Text's strings, about.
    qint64 lettersOf(const std::vector<Token> &strings) const;
    // Coin reads hexadecimal numbers only with a lower-case "0x".
    void lowerHexPrefix(const Token &t);
    // Relative addresses that the viewer loads are written as absolute paths, for text that is
    // pasted into a file in another folder.
    void makeAbsolute(const std::vector<Token> &strings);

    // --- prototypes (vrmlprotos.cpp)

    // Reads an interface: declarations of fields (with values when withValues) and events.
    bool parseInterface(Scope &outer, Interface &interface, bool withValues);
    // Reads one declaration of an interface, starting at t (not taken); one that cannot be read is
    // left out. Field values are read in defaults.
    void parseDeclaration(Scope &defaults, Interface &interface, const Token &t, bool withValues);
    bool parseDefaultNodes(Scope &scope, bool multi);
    // A statement whose shape is broken goes as a whole, its body included when one follows.
    void abandon(const Token &keyword, const QString &why);
    void parseProto(Scope &scope, bool fileLevel);
    void parseExternProto(Scope &scope, bool fileLevel);
    void declareMissing(Scope &scope, const QByteArray &name);
    void declareAlias(Scope &scope, const QByteArray &name, const VrmlNodeType &type, bool fileLevel);
    // An EXTERNPROTO that names a built-in node by its URN: name stands for that node.
    void declareBuiltIn(Scope &scope, const Token &keyword, const QByteArray &name,
                        std::shared_ptr<const VrmlNodeType> node, qsizetype end, bool fileLevel);

    const VrmlPrepareContext &m_context;
    VrmlSyntax::Lexer m_lex;
    VrmlPrepared m_out;
    VrmlBudget m_ownBudget;
    VrmlBudget *m_budget; // the read's, or the text's own
    qint64 m_fileCost = 0;
    int m_fileDepth = 0;
    qint64 *m_cost;              // where the cost of what is read adds up: the file, or a prototype
    int *m_depthSeen;            // the deepest level reached, likewise
    QSet<QByteArray> m_underway; // prototypes whose bodies are being read
    QSet<QByteArray> m_declared; // every prototype name of the file
    QSet<QByteArray> m_emitted;  // library declarations pasted in
    QSet<QByteArray> m_fileDefs; // names defined in the file's own scope: a name defined again is
                                 // written as a new one, so that routes find the node they mean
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

template <typename ReadItem>
bool VrmlPreparer::parseList(ReadItem readItem)
{
    for (;;) {
        const Token t = m_lex.peek();
        if (t.type == Token::CloseBracket) {
            m_lex.next();
            return true;
        }
        if (t.type == Token::End || t.type == Token::CloseBrace)
            return false;
        if (!readItem(t))
            return false;
    }
}
