/*
 * Checks a VRML 97 text in one pass over its tokens: nodes, fields, values, DEF/USE names,
 * prototypes and routes. It builds no tree; it records edits to the text in m_out through blank,
 * replace and cuttable, and each part it cannot take is blanked with a warning. A Scope holds the
 * DEF names, prototypes and dropped names, plus an undo log, so a node rejected after parsing
 * rolls back the names it defined through dropDefsSince. Costs, nesting depth, prototype expansion
 * and Extrusion/Text triangles are counted against limits in the context and in a budget that can
 * be shared between preparers. ROUTE statements are taken out of the text and collected in
 * m_out.routes.
 */
#include "vrmlpass.h"

#include "io/regularfile.h"
#include "vrml/vrmlsetup.h"
#include "vrmlimages.h"
#include "vrmlnodes.h"
#include "vrmltally.h"

#include <QFileInfo>

using namespace VrmlSyntax;

// Cost and depth go through pointers that start at this file's own counters.
VrmlPreparer::VrmlPreparer(const QByteArray &text, const VrmlPrepareContext &context) : m_context(context), m_lex(text)
{
    m_out.m_original = text;
    m_out.library = std::make_shared<VrmlLibrary>();
    // With a budget from the context, expansions and made triangles add up across every preparer
    // given that budget; otherwise they are counted for this text alone.
    m_budget = context.budget ? context.budget : &m_ownBudget;
    m_cost = &m_fileCost;
    m_depthSeen = &m_fileDepth;
}

// The file scope is the outermost one. Passing inBody false means a stray "}" does not end the
// reading; it is treated as an unexpected token.
VrmlPrepared VrmlPreparer::run()
{
    Scope file;
    file.file = true;
    parseStatements(file, false);
    // Library chunks of this file's own declarations hold their text once every edit is known.
    for (const auto &[index, start, end] : m_ownChunks)
        m_out.library->chunks[index].text = flattened(m_out.textOf(start, end));
    // m_out is moved out, so run yields its result only once.
    return std::move(m_out);
}

// ---------------------------------------------------------------------------------------------
// Output

void VrmlPreparer::warn(const Token &at, const QString &text, VrmlProblem problem)
{
    // The line is shifted by lineOffset, so text read from memory reports lines in the file that
    // holds it.
    m_out.warnings.append({m_context.name, at.line + m_context.lineOffset, at.column, text, problem});
}

// fromRawData does not copy: the array points into the lexer's text and is valid only while that
// text lives.
QByteArray VrmlPreparer::raw(const Token &t) const
{
    const QByteArrayView text = m_lex.text(t);
    return QByteArray::fromRawData(text.data(), text.size());
}

// Caches vrml97Type per name, including null results, so an unknown name is looked up only once.
std::shared_ptr<const VrmlNodeType> VrmlPreparer::builtin(const QByteArray &name)
{
    const auto it = m_builtins.constFind(name);
    if (it != m_builtins.constEnd())
        return *it;
    // The key is deep-copied, because name may be a raw view into the lexer's text.
    return *m_builtins.insert(QByteArray(name.constData(), name.size()), vrml97Type(name));
}

// ---------------------------------------------------------------------------------------------
// Skipping

void VrmlPreparer::skipOne()
{
    // Consumes one token, and the whole bracketed group when that token opens one.
    const Token t = m_lex.next();
    if (t.type == Token::OpenBrace || t.type == Token::OpenBracket)
        skipBody();
}

void VrmlPreparer::skipBody()
{
    // Braces and brackets share one level count, so "{ ]" also balances. At the end of text it
    // returns with the level still open.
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

void VrmlPreparer::skipToField(const VrmlNodeType &type)
{
    // Stops before a closing token, a field of this type, or ROUTE/PROTO/EXTERNPROTO, and leaves
    // that token unread.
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

// Stops before an interface keyword or a closing token, so reading can resume at the next
// declaration.
void VrmlPreparer::skipToDeclaration()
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

// Looks two tokens ahead on a copy of the lexer without consuming anything: "Shape {" gives true,
// and "Shape" followed by a "[" gives false.
bool VrmlPreparer::nodeFollows()
{
    const Token &t = m_lex.peek();
    if (t.type != Token::Word)
        return false;
    Lexer ahead = m_lex;
    ahead.next();
    return ahead.peek().type == Token::OpenBrace;
}

// Resynchronises at a statement keyword, an X3D statement, or a word followed by "{". One warning
// can then cover a whole run of junk.
void VrmlPreparer::skipGarbage(bool inBody)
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

// ---------------------------------------------------------------------------------------------
// Names

std::shared_ptr<const VrmlNodeType> VrmlPreparer::findProto(const Scope &scope, const QByteArray &name) const
{
    // Searches from the innermost scope outward, so a prototype declared inside shadows an outer
    // one of the same name.
    for (const Scope *s = &scope; s; s = s->parent) {
        if (const auto it = s->protos.constFind(name); it != s->protos.constEnd())
            return *it;
    }
    return nullptr;
}

// Logs the name's earlier definition so dropDefsSince can restore it. The name also leaves
// dropped, so a later USE of it is found, not silently skipped.
void VrmlPreparer::define(Scope &scope, const QByteArray &name, const DefInfo &info)
{
    Scope::Logged entry{name, std::nullopt, false, nullptr};
    if (const auto it = scope.defs.constFind(name); it != scope.defs.constEnd())
        entry.previous = *it;
    scope.log.push_back(entry);
    scope.defs.insert(name, info);
    scope.dropped.remove(name);
}

// protos.value gives null when the name was not declared before, so the undo then removes it.
void VrmlPreparer::declare(Scope &scope, const QByteArray &name, const std::shared_ptr<const VrmlNodeType> &type)
{
    scope.log.push_back({name, std::nullopt, true, scope.protos.value(name)});
    scope.protos.insert(name, type);
}

// Undoes log entries newest first, back to mark. With a log of 3 and a mark of 1, entries 2 and
// then 1 are undone. A DEF with no earlier definition goes into dropped, so USE of it later stays
// quiet.
void VrmlPreparer::dropDefsSince(Scope &scope, size_t mark)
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

// ---------------------------------------------------------------------------------------------
// Statements

std::pair<unsigned, QByteArray> VrmlPreparer::parseStatements(Scope &scope, bool inBody)
{
    // Returns the kind and type of the first node kept, or kind 0 if none was kept.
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
                takeRoute(scope);
                continue;
            }
            if (const int length = x3dStatementLength(word)) {
                skipX3dStatement(length);
                continue;
            }
            // This mark lets names defined inside a node that is rejected for its kind be taken
            // back.
            const size_t mark = scope.log.size();
            const NodeResult r = parseNode(scope, 1, false);
            if (r.outcome == Outcome::Kept) {
                // parseNode keeps a top-level "Material { }", but Material lacks the Child bit, so
                // it is warned about, its names undone and its text blanked.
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
            // A dropped node was already warned about and blanked inside parseNode. Any other
            // result means the word began no node and falls through to the skip below.
            if (r.outcome == Outcome::Dropped)
                continue;
        }
        // Reached for non-word tokens and for words that begin no node.
        warn(t, QStringLiteral("unexpected \"%1\", skipped").arg(shown(m_lex.text(t))));
        skipOne();
        skipGarbage(inBody);
        blank(t.start, m_lex.lastEnd());
    }
}

void VrmlPreparer::takeRoute(Scope &scope)
{
    // Coin would connect the fields for good; the events a route carries are sent once the scene is
    // read (vrmlevents.cpp), so the statement goes from the text.
    const Token route = m_lex.next();
    // Collects at most three words: source, "TO", and target. Only the source and target slots
    // stop at a statement keyword.
    Token words[3];
    int count = 0;
    for (; count < 3 && m_lex.peek().type == Token::Word; ++count) {
        const Token t = m_lex.peek();
        if (count != 1 && isStatementKeyword(m_lex.text(t)))
            break;
        words[count] = m_lex.next();
    }
    // The statement is blanked whatever the checks below decide.
    blank(route.start, m_lex.lastEnd());
    // Routes inside a prototype's body would join the nodes of each instance: not followed.
    if (!scope.file || count < 3 || !m_lex.is(words[1], "TO"))
        return;
    // For each end, ends holds the node name, the field name, and the name the node is emitted
    // under, which differs when the DEF was renamed.
    QByteArray ends[2][3];
    for (int i = 0; i < 2; ++i) {
        const QByteArrayView word = m_lex.text(words[i * 2]);
        const qsizetype dot = word.indexOf('.');
        // Rejects a word without a dot (-1), one starting with a dot (".f"), and one ending with a
        // dot ("n.").
        if (dot <= 0 || dot == word.size() - 1)
            return;
        const QByteArray node = word.first(dot).toByteArray();
        const auto it = scope.defs.constFind(node);
        if (it == scope.defs.constEnd()) {
            // Nodes that were left out (scripts among them) take their routes with them quietly.
            if (!scope.dropped.contains(node))
                warn(route, QStringLiteral("ROUTE names the undefined node \"%1\", left out").arg(shown(node)));
            return;
        }
        ends[i][0] = node;
        ends[i][1] = word.sliced(dot + 1).toByteArray();
        ends[i][2] = it->emitName;
    }
    m_out.routes.push_back({ends[0][0], ends[0][1], ends[1][0], ends[1][1], ends[0][2], ends[1][2],
                            route.line + m_context.lineOffset, route.column});
}

// Consumes the keyword, then up to length words or strings. EXPORT and IMPORT may also take "AS
// name".
void VrmlPreparer::skipX3dStatement(int length)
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

// ---------------------------------------------------------------------------------------------
// Nodes and their fields

VrmlPreparer::NodeResult VrmlPreparer::parseNode(Scope &scope, int depth, bool allowNull)
{
    // Names logged after this mark belong to this node and are undone if it is dropped for being
    // unclosed or too large.
    const size_t mark = scope.log.size();
    const Token first = m_lex.peek();
    if (first.type != Token::Word)
        return {};
    const QByteArrayView word = m_lex.text(first);
    if (word == "NULL") {
        if (!allowNull)
            return {};
        m_lex.next();
        // NULL is taken only where allowNull is set. Its kind Any passes every accepts mask.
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
        // open stays true while the DEF'd node's body is read, so "DEF A Group { children USE A }"
        // is refused.
        if (it->open) {
            warn(first, QStringLiteral("USE of \"%1\" inside that node itself, left out").arg(shown(key)));
            blank(first.start, m_lex.lastEnd());
            return dropped();
        }
        // When the DEF was given a unique name, the USE is rewritten to that same name.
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
        // A DEF must be followed by a word and "{".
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

    // Consumes the brace and the whole body. An empty reason leaves the node out silently. A DEF
    // name goes to dropped so a later USE stays quiet.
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
    // For example, a prototype whose body nests 4 deep, instantiated at depth 3, reaches 3 + 4 - 1
    // = 6.
    const int reach = depth + type->depth - 1;
    if (reach > m_context.maxDepth)
        return leaveOut(QStringLiteral("nodes nested more than %1 deep, left out").arg(m_context.maxDepth));
    // Coin copies a prototype's body for each instance, also inside the bodies of other prototypes
    // (when it reads their declarations): every copy of the read counts.
    if (!type->builtin && m_budget->expanded + type->cost > m_context.limits.maxCost)
        return leaveOut(std::exchange(m_budget->toldExpanded, true)
                            ? QString()
                            : QStringLiteral("prototype instances would take more than %1 MiB, left out")
                                  .arg(m_context.limits.maxCost >> 20));
    *m_depthSeen = std::max(*m_depthSeen, reach);
    // A built-in node costs a fixed kNodeCost; a prototype instance costs its whole recorded cost.
    addCost(type->builtin ? kNodeCost : type->cost);
    if (!type->builtin)
        m_budget->expanded += type->cost;

    if (type->emitName != typeName)
        replace(typeToken, type->emitName);
    if (hasDef) {
        DefInfo info{type->kind, typeName, def, true};
        // again is true when the file scope has already used this DEF name. Renaming repeats and
        // invalid names lets each USE keep pointing at the node it meant.
        const bool again = scope.file && m_fileDefs.contains(def);
        if (scope.file)
            m_fileDefs.insert(def);
        if (!isDefName(def) || again) {
            info.emitName = uniqueName(def);
            replace(defName, info.emitName);
        }
        define(scope, def, info);
    }
    m_lex.next(); // the opening brace
    qint64 made = 0;
    // parseBody returns false only when the text ends before the closing brace.
    const bool closed = parseBody(scope, *type, depth, &made);
    // Clearing open after the body lets later USEs of the name through.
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
    // An Extrusion or a Text makes its triangles out of a few numbers or letters: past what any
    // scene makes, the node goes before Coin makes them.
    if (made > 0) {
        const qint64 limit = m_context.limits.maxMadeTriangles;
        // The total is the budget's running count plus this node. For example, with a limit of
        // 1000000, 900000 made already and 200000 here, the node is dropped and the total stays at
        // 900000.
        if (VrmlTally::sum(m_budget->madeTriangles, made) > limit) {
            warn(first, QStringLiteral("%1 of %2 triangles, past the %3 that Extrusion and Text nodes may make "
                                       "together; left out")
                            .arg(withArticle(typeName))
                            .arg(made)
                            .arg(limit));
            dropDefsSince(scope, mark);
            blank(first.start, m_lex.lastEnd());
            return dropped();
        }
        m_budget->madeTriangles += made;
    }
    return {Outcome::Kept, type->kind, typeName};
}

// Always blanks the field. told limits the warning to one per node.
void VrmlPreparer::leaveOutAddress(const VrmlNodeType &type, const Token &fieldToken, bool *told)
{
    // An Anchor's link is simply not followed; images and movies are missing from the picture.
    if (type.name == "Background" && !std::exchange(*told, true))
        warn(fieldToken, QStringLiteral("Background images given through a prototype's field are not drawn, "
                                        "their addresses left out"));
    else if (type.name == "MovieTexture" && !std::exchange(*told, true))
        warn(fieldToken, QStringLiteral("movies are not played, the address of the MovieTexture left out"));
    blank(fieldToken.start, m_lex.lastEnd());
}

// Tries the addresses in order. The first readable local file with an image header that passes the
// check replaces the whole value with its quoted absolute path. If none passes, all the reasons
// are given in one warning and the field is blanked.
void VrmlPreparer::takeBackgroundImage(const Token &fieldToken, const std::vector<Token> &addresses)
{
    QStringList reasons;
    VrmlProblem problem = VrmlProblem::MissingFile;
    for (const Token &t : addresses) {
        const QString address = unquoted(m_lex.text(t));
        const QString path = resolveAddress(address, m_context.folder);
        if (path.isEmpty()) {
            reasons << QStringLiteral("\"%1\" is not a local file").arg(address);
            problem = VrmlProblem::BadFile;
            continue;
        }
        const FileBytes file = readRegularFile(path, m_context.limits.maxImageBytes);
        // Its header only: the Background node decodes the image (see vrmlbackground.h).
        const QString why = file.ok() ? imageHeaderProblem(file.bytes) : file.detail;
        if (!why.isEmpty()) {
            reasons << QStringLiteral("%1: %2").arg(path, why);
            // A file that exists but fails gives BadFile; a missing one leaves MissingFile, unless
            // an earlier address already set BadFile.
            if (QFileInfo::exists(path))
                problem = VrmlProblem::BadFile;
            continue;
        }
        // The node reads the one image it is given (see vrmlbackground.h), in as many lines.
        const qsizetype end = m_lex.lastEnd();
        // A value spread over three lines holds two '\n', so the replacement ends with two, and
        // the lines after it keep their numbers.
        const qsizetype lines =
            QByteArrayView(m_out.m_original).sliced(fieldToken.end, end - fieldToken.end).count('\n');
        m_out.replace(fieldToken.end, end, " " + quoted(path) + QByteArray(lines, '\n'));
        return;
    }
    if (!reasons.isEmpty())
        warn(fieldToken,
             QStringLiteral("Background image not loaded: %1; its address left out")
                 .arg(reasons.join(QStringLiteral("; "))),
             problem);
    blank(fieldToken.start, m_lex.lastEnd());
}

// Reads fields up to the closing brace and leaves that brace unread. It returns false at the end
// of text. For Extrusion and Text it reports through made how many triangles the node will make.
bool VrmlPreparer::parseBody(Scope &scope, const VrmlNodeType &type, int depth, qint64 *made)
{
    const bool extrusion = type.builtin && type.name == "Extrusion";
    const bool text = type.builtin && type.name == "Text";
    // When the file does not give crossSection or spine, these defaults stand in for the triangle
    // count.
    qint64 crossSection = 5; // the default square, closed
    qint64 spine = 2;
    qint64 letters = 0;
    bool toldAddress = false;
    for (;;) {
        const Token t = m_lex.peek();
        if (t.type == Token::End)
            return false;
        if (t.type == Token::CloseBrace) {
            *made = extrusion ? VrmlTriangles::extrusion(crossSection, spine) : text ? VrmlTriangles::text(letters) : 0;
            return true;
        }
        if (t.type != Token::Word) {
            warn(t, QStringLiteral("unexpected \"%1\" in %2, skipped").arg(shown(m_lex.text(t)), shown(type.name)));
            skipOne();
            skipToField(type);
            blank(t.start, m_lex.lastEnd());
            continue;
        }
        const QByteArray name = raw(t);
        if (name == "ROUTE") {
            takeRoute(scope);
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
        // An eventIn or eventOut takes no value; it can only be linked by IS.
        const bool event = field->category == VrmlFieldDecl::EventIn || field->category == VrmlFieldDecl::EventOut;
        if (m_lex.is(m_lex.peek(), "IS")) {
            m_lex.next();
            parseIs(scope, type, t, name, *field, event);
            // Even when linked by IS, an address field of a built-in node is still taken out.
            if (type.builtin && isUnopenedAddress(type.name, name))
                leaveOutAddress(type, t, &toldAddress);
            continue;
        }
        if (event) {
            drop(QStringLiteral("\"%1\" of %2 is an event, not a field; left out").arg(shown(name), shown(type.name)));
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
        // count counts scalars, so an SFVec3f adds 3.
        addCost(count * kValueCost);
        if (type.builtin && type.name == "Background" && isUnopenedAddress(type.name, name)) {
            takeBackgroundImage(t, strings);
            continue;
        }
        if (type.builtin && isUnopenedAddress(type.name, name)) {
            leaveOutAddress(type, t, &toldAddress);
            continue;
        }
        cuttable(t, m_lex.lastEnd());
        // Only the url of built-in types that load it gets absolute paths.
        if (name == "url" && type.builtin && loadsUrl(type.name))
            makeAbsolute(strings);
        // crossSection holds 2D points and spine 3D points, so 10 floats give 5 points and 9
        // floats give 3.
        if (extrusion && name == "crossSection")
            crossSection = count / 2;
        else if (extrusion && name == "spine")
            spine = count / 3;
        else if (text && name == "string")
            letters = lettersOf(strings);
    }
}

// Counts characters, not bytes. For example, the token "héllo" with its quotes is 8 bytes; one of
// them is a continuation byte, so 7 are counted and 2 taken off for the quotes, giving 5.
qint64 VrmlPreparer::lettersOf(const std::vector<Token> &strings) const
{
    qint64 letters = 0;
    for (const Token &t : strings) {
        // Every byte that does not continue a UTF-8 sequence, less the quotes.
        for (const char c : m_lex.text(t))
            letters += (uchar(c) & 0xC0) != 0x80;
        letters -= 2;
    }
    return letters;
}

// Links a field to a field of the prototype interface. It needs an enclosing prototype, a declared
// target and matching types. A url that loads a file marks its target in addressFields. Anything
// else is blanked.
void VrmlPreparer::parseIs(Scope &scope, const VrmlNodeType &type, const Token &fieldToken, const QByteArray &name,
                           const VrmlFieldDecl &field, bool event)
{
    // The target is consumed only when it is a word; otherwise targetName stays empty and fails
    // the lookup.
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
        return leave(
            QStringLiteral("IS names \"%1\", which the prototype does not declare; left out").arg(shown(targetName)));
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

void VrmlPreparer::parseNodeField(Scope &scope, const VrmlNodeType &type, const Token &fieldToken,
                                  const QByteArray &name, bool multi, int depth)
{
    const size_t fieldMark = scope.log.size();
    // Built-in fields take their limits from kFields; prototype fields accept any kind.
    const unsigned accepts = type.builtin ? vrml97FieldAccepts(type.name, name) : VrmlKind::Any;
    // What an instance's node fields hold ends up somewhere inside the prototype's body.
    const int childDepth = depth + type.depth;
    const auto wrongKind = [&](const Token &at, const NodeResult &r) {
        warn(at, QStringLiteral("%1 cannot be the %2 of %3, left out")
                     .arg(withArticle(r.type), shown(name), withArticle(type.name)));
    };
    // A single-valued field, or a multi-valued one given a single node without brackets.
    if (!multi || m_lex.peek().type != Token::OpenBracket) {
        const size_t mark = scope.log.size();
        const NodeResult r = parseNode(scope, childDepth, !multi);
        if (r.outcome == Outcome::NotANode) {
            // "NULL" in a multi-valued field is taken as empty, and the field is removed.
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
    // A group that holds the same node twice draws it twice in the same place, the second time over
    // the first: a file that doubles a node level after level (by USE or by a prototype's instances)
    // draws a million shapes where one shows. The node is drawn once.
    const bool group = type.builtin && name == "children";
    // children is filled only once a second child appears, so a group with one child never hashes
    // anything.
    std::optional<QByteArrayView> firstChild;
    QHash<QByteArrayView, bool> children; // filled once a second child comes
    const auto repeats = [&](QByteArrayView child) {
        // A node that defines names is never the same as another: a later USE means the second.
        if (!group || child.contains("DEF") || child.contains("PROTO"))
            return false;
        if (!firstChild) {
            firstChild = child;
            return false;
        }
        if (children.isEmpty())
            children.insert(*firstChild, true);
        if (children.contains(child))
            return true;
        children.insert(child, true);
        return false;
    };
    const bool closed = parseList([&](const Token &t) {
        const size_t mark = scope.log.size();
        // Snapshots of the budget, cost and warning count let a repeated child be undone once its
        // text is known.
        const VrmlBudget budget = *m_budget;
        const qint64 cost = *m_cost;
        const qsizetype warnings = m_out.warnings.size();
        const NodeResult r = parseNode(scope, childDepth, false);
        if (r.outcome == Outcome::Kept && !(r.kind & accepts)) {
            wrongKind(t, r);
            dropDefsSince(scope, mark);
            blank(t.start, m_lex.lastEnd());
        } else if (r.outcome == Outcome::Kept && repeats(m_lex.text(Token{Token::Word, t.start, m_lex.lastEnd()}))) {
            // What it used up and what it said was said for the first one.
            *m_budget = budget;
            *m_cost = cost;
            m_out.warnings.resize(warnings);
            warn(t, QStringLiteral("the same node again in the same group, drawn once"));
            blank(t.start, m_lex.lastEnd());
        } else if (r.outcome == Outcome::Kept) {
            cuttable(t, m_lex.lastEnd());
        } else if (r.outcome == Outcome::NotANode) {
            warn(t, QStringLiteral("unexpected \"%1\" in field \"%2\" of %3, skipped")
                        .arg(shown(m_lex.text(t)), shown(name), shown(type.name)));
            skipOne();
            blank(t.start, m_lex.lastEnd());
        }
        // Always returns true, so the list goes on after a bad entry.
        return true;
    });
    if (closed) {
        cuttable(fieldToken, m_lex.lastEnd());
        return;
    }
    warn(fieldToken,
         QStringLiteral("field \"%1\" of %2 not closed by \"]\", left out").arg(shown(name), shown(type.name)));
    // The whole field is lost, so every name defined inside it is undone.
    dropDefsSince(scope, fieldMark);
    blank(fieldToken.start, m_lex.lastEnd());
}

// ---------------------------------------------------------------------------------------------
// Values

bool VrmlPreparer::parseValue(const ValueShape &shape, qint64 *count, std::vector<Token> *strings)
{
    // An SFImage has its own layout, so it is read apart.
    if (shape.scalar == Scalar::Image)
        return parseImage(count);
    if (!shape.multi)
        return parseElement(shape, count, strings);
    if (m_lex.peek().type != Token::OpenBracket)
        return parseElement(shape, count, strings);
    m_lex.next();
    // On a bad element, the rest of the list up to "]" is skipped and the "]" is consumed before
    // false is returned.
    return parseList([&](const Token &) {
        if (parseElement(shape, count, strings))
            return true;
        // Past the list, so that the rest of the node is read as usual.
        while (m_lex.peek().type != Token::CloseBracket && m_lex.peek().type != Token::End &&
               m_lex.peek().type != Token::CloseBrace)
            skipOne();
        if (m_lex.peek().type == Token::CloseBracket)
            m_lex.next();
        return false;
    });
}

bool VrmlPreparer::parseElement(const ValueShape &shape, qint64 *count, std::vector<Token> *strings)
{
    // arity is the number of scalars per element; an SFVec3f needs 3.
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
            // An unterminated string is refused.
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

bool VrmlPreparer::parseImage(qint64 *count)
{
    // The header is width, height and number of components.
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
    const bool sized =
        header[0] > 0 && header[1] > 0 && header[0] <= 32767 && header[1] <= 32767 && header[2] >= 1 && header[2] <= 4;
    if (!empty && !sized)
        return false;
    // Both sides are at most 32767, so this product fits in qint64.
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

void VrmlPreparer::lowerHexPrefix(const Token &t)
{
    const QByteArrayView text = m_lex.text(t);
    const qsizetype x = text.indexOf('X');
    // x at 1 or 2 allows an optional sign: "0X1F" becomes "0x1F" and "-0X1F" becomes "-0x1F".
    if (x >= 1 && x <= 2 && text[x - 1] == '0')
        replace(t, text.toByteArray().replace('X', 'x'));
}

void VrmlPreparer::makeAbsolute(const std::vector<Token> &strings)
{
    // Paths are made absolute only when the context asks for it.
    if (!m_context.absoluteAddresses)
        return;
    for (const Token &t : strings) {
        const QString address = unquoted(m_lex.text(t));
        const QString path = resolveAddress(address, m_context.folder);
        // A string is rewritten only when it resolves and the resolved path differs from what was
        // written.
        if (!path.isEmpty() && path != address)
            replace(t, quoted(path));
    }
}

// ---------------------------------------------------------------------------------------------
// The whole text

VrmlPrepared prepareVrml(const QByteArray &text, const VrmlPrepareContext &context)
{
    // Control characters other than tabs and line ends confuse the reader: they count as blanks.
    QByteArray clean = text;
    // Each such byte becomes one space, so byte offsets and line numbers in the cleaned text match
    // the input.
    bool control = false;
    for (char &c : clean) {
        if ((uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) {
            c = ' ';
            control = true;
        }
    }
    VrmlPrepared prepared = VrmlPreparer(clean, context).run();
    // Prepending puts this warning first, with line and column 0.
    if (control)
        prepared.warnings.prepend({context.name, 0, 0, QStringLiteral("control characters read as blanks")});
    return prepared;
}
