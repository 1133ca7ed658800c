/*
 * Reads PROTO and EXTERNPROTO statements, declares the node types they define in a Scope, and
 * edits the prepared text so faulty statements are blanked and kept ones are renamed or expanded
 * in place. parseInterface and parseDeclaration read the bracketed interface both statements
 * share. parseProto then parses the body. parseExternProto looks each address up either as a
 * built-in node name or as a prototype exported by another file's VrmlLibrary, and pastes in that
 * library's chunks. At file level both add exports to the library of the file being prepared, so
 * other files can import from it in turn, and m_declared keeps each prototype name to its first
 * declaration.
 */
#include "vrmlpass.h"

#include "vrml/vrmlsetup.h"

#include <QRegularExpression>
#include <QStringList>

using namespace VrmlSyntax;

// Prototypes: PROTO and EXTERNPROTO statements, their interfaces and the values they declare.

bool VrmlPreparer::parseInterface(Scope &outer, Interface &interface, bool withValues)
{
    // Values of the declarations cannot use IS: they are read in a scope of their own.
    Scope defaults;
    defaults.parent = &outer;
    // Without "[" nothing is consumed and false is returned; both callers then give up the whole
    // statement.
    if (m_lex.peek().type != Token::OpenBracket)
        return false;
    m_lex.next();
    return parseList([&](const Token &t) {
        parseDeclaration(defaults, interface, t, withValues);
        return true;
    });
}

void VrmlPreparer::parseDeclaration(Scope &defaults, Interface &interface, const Token &t, bool withValues)
{
    // A rejected declaration is warned about, skipped up to the next declaration and blanked from
    // its first token, so the rest of the interface is still read.
    const auto drop = [&](const QString &why) {
        warn(t, why);
        skipToDeclaration();
        blank(t.start, m_lex.lastEnd());
    };
    if (t.type != Token::Word || !isInterfaceKeyword(m_lex.text(t))) {
        m_lex.next();
        drop(QStringLiteral("unexpected \"%1\" in an interface, skipped").arg(shown(m_lex.text(t))));
        return;
    }
    m_lex.next();
    const QByteArrayView keyword = m_lex.text(t);
    const Token typeToken = m_lex.peek().type == Token::Word ? m_lex.next() : Token{};
    const Token nameToken = m_lex.peek().type == Token::Word ? m_lex.next() : Token{};
    if (typeToken.type != Token::Word || nameToken.type != Token::Word) {
        drop(QStringLiteral("declaration without a type and a name, left out"));
        return;
    }
    const QByteArray type = m_lex.text(typeToken).toByteArray();
    const QByteArray name = m_lex.text(nameToken).toByteArray();
    const std::optional<ValueShape> shape = shapeOf(type);
    if (!shape) {
        drop(QStringLiteral("\"%1\" has the type %2, which VRML 97 does not know; left out")
                 .arg(shown(name), shown(type)));
        return;
    }
    if (!isIdentifier(name) || interface.fields.contains(name)) {
        drop(QStringLiteral("\"%1\" cannot be declared here, left out").arg(shown(name)));
        return;
    }
    VrmlFieldDecl decl;
    decl.type = type;
    // Any interface keyword other than field, exposedField and eventIn counts as an eventOut.
    decl.category = keyword == "field"          ? VrmlFieldDecl::Field
                    : keyword == "exposedField" ? VrmlFieldDecl::ExposedField
                    : keyword == "eventIn"      ? VrmlFieldDecl::EventIn
                                                : VrmlFieldDecl::EventOut;
    // Only field and exposedField carry a value, and only PROTO asks for values; EXTERNPROTO
    // passes withValues as false.
    const bool hasValue = decl.category == VrmlFieldDecl::Field || decl.category == VrmlFieldDecl::ExposedField;
    if (withValues && hasValue) {
        if (shape->scalar == Scalar::Node) {
            if (!parseDefaultNodes(defaults, shape->multi)) {
                drop(QStringLiteral("bad value for \"%1\", left out").arg(shown(name)));
                return;
            }
        } else {
            std::vector<Token> strings;
            qint64 count = 0;
            if (!parseValue(*shape, &count, &strings)) {
                drop(QStringLiteral("bad value for \"%1\", left out").arg(shown(name)));
                return;
            }
            // Each scalar read adds kValueCost to whichever cost counter is in use, which
            // parseProto points at the prototype's own total.
            addCost(count * kValueCost);
            // String values are kept by field name so parseProto can later make address fields
            // among them absolute.
            if (shape->scalar == Scalar::String)
                interface.stringDefaults.insert(name, strings);
        }
    }
    // A field is recorded only after its value was read, so a dropped declaration leaves no field
    // behind.
    interface.fields.insert(name, decl);
}

bool VrmlPreparer::parseDefaultNodes(Scope &scope, bool multi)
{
    if (multi && m_lex.is(m_lex.peek(), "NULL")) {
        replace(m_lex.next(), "[]"); // the reader takes no NULL for a list
        return true;
    }
    // A single node, or a list written without brackets, is read as one node.
    if (!multi || m_lex.peek().type != Token::OpenBracket) {
        const Token first = m_lex.peek();
        const Outcome outcome = parseNode(scope, 1, !multi).outcome;
        // A declaration keeps a value: an empty one in place of a node that went.
        if (outcome == Outcome::Dropped)
            m_out.substitute(first.start, m_lex.lastEnd(), multi ? "[]" : "NULL");
        return outcome != Outcome::NotANode;
    }
    m_lex.next();
    return parseList([&](const Token &t) {
        // Inside brackets each item that is not a node is warned about, skipped and blanked, and
        // the list simply gets shorter.
        if (parseNode(scope, 1, false).outcome == Outcome::NotANode) {
            warn(t, QStringLiteral("unexpected \"%1\", skipped").arg(shown(m_lex.text(t))));
            skipOne();
            blank(t.start, m_lex.lastEnd());
        }
        return true;
    });
}

void VrmlPreparer::abandon(const Token &keyword, const QString &why)
{
    // Stops at "{" or "}" so a broken statement is given up without running past the block around
    // it; a "{" is consumed by skipOne as part of the statement, while a "}" is left for the
    // enclosing parser.
    while (m_lex.peek().type != Token::End && m_lex.peek().type != Token::OpenBrace &&
           m_lex.peek().type != Token::CloseBrace)
        skipOne();
    if (m_lex.peek().type == Token::OpenBrace)
        skipOne();
    warn(keyword, why);
    blank(keyword.start, m_lex.lastEnd());
}

void VrmlPreparer::parseProto(Scope &scope, bool fileLevel)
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
    // Body cost and depth are counted into locals while the outer counters are set aside, so the
    // prototype gets its own totals; every exit after this point must call restore.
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
    // The name is marked underway only while its body is parsed.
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
    // The body is read before this check, so a second declaration is consumed whole and then
    // blanked.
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
    // A prototype counts at least one level deep and at least kNodeCost, even when its body
    // measured less.
    type->depth = std::max(1, depthSeen);
    type->cost = std::max(kNodeCost, cost);
    declare(scope, name, type);
    // The type is declared even when kind is 0; the warning then says its instances are left out.
    if (kind == 0) {
        warn(keyword, QStringLiteral("prototype \"%1\" holds no node, its instances left out").arg(shown(name)));
        blank(keyword.start, m_lex.lastEnd());
        return;
    }
    // Kept prototypes are written under the name uniqueName gives.
    replace(nameToken, type->emitName);
    for (const QByteArray &field : std::as_const(interface.addressFields))
        makeAbsolute(interface.stringDefaults.value(field));
    cuttable(keyword, m_lex.lastEnd());
    if (fileLevel) {
        VrmlLibrary &library = *m_out.library;
        // At file level each prototype gets a chunk named by its emitted name, m_ownChunks keeps
        // its index and source span, and the export's chunk index tells an importer how many
        // chunks to take.
        library.chunks.append({type->emitName, QByteArray()});
        m_ownChunks.push_back({int(library.chunks.size() - 1), keyword.start, m_lex.lastEnd()});
        library.exports.insert(name, {type, int(library.chunks.size() - 1)});
        if (library.firstName.isEmpty())
            library.firstName = name;
    }
}

void VrmlPreparer::parseExternProto(Scope &scope, bool fileLevel)
{
    const Token keyword = m_lex.next();
    if (m_lex.peek().type != Token::Word)
        return abandon(keyword, QStringLiteral("EXTERNPROTO without a name, left out"));
    const QByteArray name = m_lex.text(m_lex.next()).toByteArray();
    Interface interface;
    std::vector<Token> urls;
    qint64 count = 0;
    // The interface carries no values here; the addresses follow as an MFString, kept as string
    // tokens.
    if (!parseInterface(scope, interface, false) || !parseValue(*shapeOf("MFString"), &count, &urls)) {
        warn(keyword, QStringLiteral("EXTERNPROTO \"%1\" is malformed, left out").arg(shown(name)));
        blank(keyword.start, m_lex.lastEnd());
        // A failed statement still declares the name with kind 0 and claims it in m_declared.
        declareMissing(scope, name);
        return;
    }
    const qsizetype end = m_lex.lastEnd();
    QStringList reasons;
    std::shared_ptr<const VrmlLibrary> library;
    VrmlLibrary::Export found;
    // Addresses are tried in order and the first that yields a type wins; each failure adds a
    // reason to the final warning.
    for (const Token &t : urls) {
        const QString url = unquoted(m_lex.text(t));
        // "urn:web3d:vrml97:node:Transform" names the built-in node: the usual way to rename one.
        static const QRegularExpression builtIn(QStringLiteral("^urn:web3d:(?:vrml97|x3d):node:(\\w+)$"),
                                                QRegularExpression::CaseInsensitiveOption);
        if (const QRegularExpressionMatch match = builtIn.match(url); match.hasMatch()) {
            if (std::shared_ptr<const VrmlNodeType> node = vrml97Type(match.captured(1).toLatin1())) {
                declareBuiltIn(scope, keyword, name, std::move(node), end, fileLevel);
                return;
            }
            reasons << QStringLiteral("\"%1\" names no VRML 97 node").arg(url);
            continue;
        }
        // An address like "lib.wrl#Box" splits into the file "lib.wrl" and the prototype "Box";
        // without "#" the library's first exported name is taken.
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
        // library stays set after the loop; on success it is the library the found export came
        // from.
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
    // The duplicate check follows the lookup, so a duplicate that resolved is blanked rather than
    // declared missing.
    if (m_declared.contains(name)) {
        warn(keyword, QStringLiteral("prototype \"%1\" declared again, the second one left out").arg(shown(name)));
        blank(keyword.start, end);
        return;
    }
    m_declared.insert(name);
    // The declarations it needs take its place, on as many lines as it took.
    QByteArray text;
    // Every chunk up to the export's own is taken, and m_emitted keeps each chunk id to one copy.
    // With chunks A, B and C, lastChunk 1 and A already emitted, text becomes B's text plus a
    // space.
    for (int i = 0; i <= found.lastChunk; ++i) {
        const VrmlLibrary::Chunk &chunk = library->chunks.at(i);
        if (m_emitted.contains(chunk.id))
            continue;
        m_emitted.insert(chunk.id);
        text += chunk.text + ' ';
        // Copied chunks also join this file's library, so a file importing from this one receives
        // them too.
        if (fileLevel)
            m_out.library->chunks.append(chunk);
    }
    // substitute pads the text with the newlines of the replaced statement, so later line numbers
    // still match.
    m_out.substitute(keyword.start, end, text);
    declareAlias(scope, name, *found.type, fileLevel);
}

// Declares name as a copy of type; at a file's top level a file that names this one in its own
// EXTERNPROTO can use it too.
void VrmlPreparer::declareAlias(Scope &scope, const QByteArray &name, const VrmlNodeType &type, bool fileLevel)
{
    // A copy renamed to name; its other members, the emitted name among them, stay those of type.
    auto alias = std::make_shared<VrmlNodeType>(type);
    alias->name = name;
    declare(scope, name, alias);
    if (fileLevel) {
        VrmlLibrary &own = *m_out.library;
        // The export points at the last chunk so far, so an importer takes everything this file
        // emitted up to here; with no chunks yet the index is -1 and the loop in parseExternProto
        // pastes nothing.
        own.exports.insert(name, {alias, int(own.chunks.size() - 1)});
        if (own.firstName.isEmpty())
            own.firstName = name;
    }
}

void VrmlPreparer::declareBuiltIn(Scope &scope, const Token &keyword, const QByteArray &name,
                                  std::shared_ptr<const VrmlNodeType> node, qsizetype end, bool fileLevel)
{
    // The statement is blanked whether or not the name is new, since none of it is written out.
    blank(keyword.start, end);
    if (m_declared.contains(name)) {
        warn(keyword, QStringLiteral("prototype \"%1\" declared again, the second one left out").arg(shown(name)));
        return;
    }
    m_declared.insert(name);
    // Its instances are written as the built-in node (its emitted name).
    declareAlias(scope, name, *node, fileLevel);
}

void VrmlPreparer::declareMissing(Scope &scope, const QByteArray &name)
{
    // kind 0 marks a type holding no node, and entering the name in m_declared makes any later
    // declaration of it a duplicate.
    auto type = std::make_shared<VrmlNodeType>();
    type->name = name;
    type->kind = 0;
    declare(scope, name, type);
    m_declared.insert(name);
}
