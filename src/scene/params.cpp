/*
 * Reads and rewrites one parameter in a CR LF separated "key value" text, and names parameters for
 * the property list. findParam finds the key's first place; GetParam cuts the value out of it, and
 * SetParam puts a new value over it or appends a line, so both always act on the same place.
 */
#include "scene/params.h"

#include "scene/geometryrecord.h"

#include <QCoreApplication>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

struct Found
{
    qsizetype start = -1;      // where the key begins
    qsizetype valueStart = -1; // just after "key "
    qsizetype end = -1;        // the CR LF ending the value, or the text's length
};

Found findParam(const QString &text, const QString &key)
{
    Found f;
    f.start = text.indexOf(key + QLatin1Char(' '));
    if (f.start < 0)
        return f;
    f.valueStart = f.start + key.size() + 1;
    // The line end is searched from the key's start, as if the text ended with CR LF.
    const qsizetype lineEnd = text.indexOf(kLineEnd, f.start);
    // With no CR LF after the key, the value runs to the text's end. For "radius 5\r\nheight 2"
    // and "height", valueStart is 17 and end is 18, which gives "2".
    f.end = lineEnd < 0 ? text.size() : lineEnd;
    return f;
}

} // namespace

QString GetParam(const QString &text, const QString &key)
{
    const Found f = findParam(text, key);
    // end can fall before valueStart only when the key itself holds a CR LF.
    if (f.start < 0 || f.end < f.valueStart)
        return QString();
    return text.mid(f.valueStart, f.end - f.valueStart);
}

QString SetParam(const QString &text, const QString &key, const QString &value)
{
    const Found f = findParam(text, key);
    if (f.start < 0) {
        QString result = text;
        // An empty text gets the CR LF too, so the result then starts with one.
        if (!result.endsWith(kLineEnd))
            result += kLineEnd;
        return result + key + QLatin1Char(' ') + value;
    }
    return text.left(f.start) + key + QLatin1Char(' ') + value + text.mid(f.end);
}

QString paramLabel(std::int16_t kind, const QString &key)
{
    const auto label = [](const char *text) { return QCoreApplication::translate("ShapeParams", text); };
    if (kind == ShapeKind::External)
        return label(QT_TRANSLATE_NOOP("ShapeParams", "アドレス"));
    if (key == QLatin1String("radius") || key == QLatin1String("bottomRadius"))
        return label(QT_TRANSLATE_NOOP("ShapeParams", "半径"));
    if (key == QLatin1String("height"))
        return label(QT_TRANSLATE_NOOP("ShapeParams", "高さ"));
    if (key == QLatin1String("size"))
        return label(QT_TRANSLATE_NOOP("ShapeParams", "サイズ"));
    return QString();
}
