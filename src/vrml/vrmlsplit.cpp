/*
 * Cuts VRML 2.0 text into standalone top-level nodes in one forward scan that tracks bracket
 * depth, the line count and whether a type name at depth 0 still waits for its "{". Blanks, commas
 * and comments are skipped and strings are stepped over with their backslash escapes. A keyword
 * that ties nodes together, a string or second word at the top, or unbalanced brackets makes the
 * whole split give nothing rather than a partial list.
 */
#include "vrml/vrmlsplit.h"

#include <cstring>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',';
}

bool isDelimiter(char c)
{
    return isSpace(c) || c == '{' || c == '}' || c == '[' || c == ']' || c == '"' || c == '#';
}

// Compares the whole word by length and bytes (the word is not NUL-terminated), so "DEFAULT" or
// "USED" do not count as keywords.
bool sharesNodes(const char *word, qsizetype length)
{
    static const char *const keywords[] = {"DEF", "USE", "PROTO", "EXTERNPROTO", "ROUTE", "IMPORT", "EXPORT"};
    for (const char *keyword : keywords) {
        if (qsizetype(std::strlen(keyword)) == length && std::memcmp(word, keyword, size_t(length)) == 0)
            return true;
    }
    return false;
}

} // namespace

std::optional<QList<TopLevelNode>> splitTopLevel(const QByteArray &text)
{
    // The header line itself starts with "#", so the scan skips it as a comment; a file of only
    // the header gives an empty list, not nothing.
    if (!text.startsWith("#VRML V2.0"))
        return std::nullopt;
    const char *data = text.constData();
    const qsizetype size = text.size();
    QList<TopLevelNode> nodes;
    int depth = 0;
    int line = 1;
    qsizetype nodeStart = -1;
    int nodeLine = 0;
    bool typeSeen = false; // at depth 0: a node type name waits for its "{"
    for (qsizetype i = 0; i < size;) {
        const char c = data[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (isSpace(c)) {
            ++i;
        } else if (c == '#') {
            while (i < size && data[i] != '\n' && data[i] != '\r')
                ++i;
        } else if (c == '"') {
            // A string can only be a field value inside a node, never a top-level item.
            if (depth == 0)
                return std::nullopt;
            for (++i; i < size && data[i] != '"'; ++i) {
                if (data[i] == '\\')
                    ++i;
                else if (data[i] == '\n')
                    ++line;
            }
            if (i >= size)
                return std::nullopt;
            ++i;
        } else if (c == '{' || c == '[') {
            // At depth 0 only a "{" right after a type name opens a node; a "[" there, or a "{"
            // with no name before it, refuses the file.
            if (depth == 0) {
                if (c != '{' || !typeSeen)
                    return std::nullopt;
                typeSeen = false;
            }
            ++depth;
            ++i;
        } else if (c == '}' || c == ']') {
            // A closing bracket with nothing open refuses the file instead of letting depth go
            // negative.
            if (--depth < 0)
                return std::nullopt;
            ++i;
            if (depth == 0) {
                // The node's text runs from its type name through the closing brace: "Shape { }"
                // starting at index 11 ends with i at 20, giving mid(11, 9).
                nodes.append({text.mid(nodeStart, i - nodeStart), nodeLine});
                nodeStart = -1;
            }
        } else {
            const qsizetype start = i;
            while (i < size && !isDelimiter(data[i]))
                ++i;
            // Checked at every depth, so a DEF or USE deep inside a node refuses the whole file
            // too.
            if (sharesNodes(data + start, i - start))
                return std::nullopt;
            if (depth == 0) {
                if (typeSeen)
                    return std::nullopt; // two words in a row at the top: not a plain node
                typeSeen = true;
                nodeStart = start;
                nodeLine = line;
            }
        }
    }
    // Text ending inside a node, or with a type name that never got its "{", refuses the file.
    if (depth != 0 || typeSeen)
        return std::nullopt;
    return nodes;
}
