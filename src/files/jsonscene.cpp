/*
 * Writes a scene of geometry records as indented JSON and reads that JSON back with strict checks.
 * Both directions walk each record through forEachField, so the members and their grouping into
 * nested objects follow the record field table. allowedMembers derives from the same table which
 * members each object may hold. Reading parses with QJsonDocument, scans for lone surrogates that
 * the parser would replace without notice, then reads each component with a JsonReader that keeps
 * only the first fault and its path. The scene is replaced only when the whole document reads
 * without fault.
 */
#include "files/jsonscene.h"

#include "scene/recordfields.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cmath>
#include <vector>

namespace {

// ---- writing ----

class JsonWriter
{
public:
    QByteArray out;

    // Example: open(nullptr, '{') at depth 0 writes just "{". The member after it, at depth 1,
    // gets a newline and two spaces but no comma, because m_first is set here.
    void open(const char *key, char bracket)
    {
        startMember(key);
        out.append(bracket);
        m_first = true;
        ++m_depth;
    }

    void close(char bracket)
    {
        --m_depth;
        newline();
        out.append(bracket);
        m_first = false;
    }

    // A member: a text as a string, a flag or index as an integer, a slot as null, integer or string.
    void member(const char *key, const QString &value)
    {
        startMember(key);
        appendString(value);
    }

    void member(const char *key, std::int16_t value)
    {
        startMember(key);
        out.append(QByteArray::number(value));
    }

    void member(const char *key, const SettingValue &value)
    {
        switch (value.kind()) {
        // An empty slot is written as null; the other kinds go through the overloads above.
        case SettingValue::Kind::Empty:
            startMember(key);
            out.append("null");
            break;
        case SettingValue::Kind::Integer:
            member(key, value.integer());
            break;
        case SettingValue::Kind::Text:
            member(key, value.text());
            break;
        }
    }

private:
    void newline()
    {
        out.append('\n');
        // Two spaces per level of depth.
        out.append(QByteArray(m_depth * 2, ' '));
    }

    void startMember(const char *key)
    {
        // At depth 0 nothing precedes the member, so the outermost "{" starts the text.
        if (m_depth > 0) {
            if (!m_first)
                out.append(',');
            newline();
        }
        m_first = false;
        // A null key writes a bare value, as for the objects inside the components array.
        if (key) {
            appendString(QString::fromLatin1(key));
            out.append(": ");
        }
    }

    void appendString(const QString &value)
    {
        out.append('"');
        // UTF-8 bytes of non-ASCII characters are all 0x80 or above, so they pass unchanged.
        for (const char c : value.toUtf8()) {
            switch (c) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\t':
                out.append("\\t");
                break;
            case '\b':
                out.append("\\b");
                break;
            case '\f':
                out.append("\\f");
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20)
                    out.append("\\u00").append(QByteArray::number(int(c), 16).rightJustified(2, '0'));
                else
                    out.append(c);
                break;
            }
        }
        out.append('"');
    }

    int m_depth = 0;
    bool m_first = true;
};

// ---- reading ----

// QJsonDocument turns an escaped UTF-16 surrogate without its partner ("\ud800") into "?" without
// a word, so the text is scanned for one first. The scan follows the (already valid) document's
// structure to name the member that holds it.
class SurrogateScan
{
public:
    explicit SurrogateScan(const QByteArray &json) : m_json(json) {}

    // "components[0].name: …" for the first lone surrogate, or the empty text.
    QString firstProblem()
    {
        // A single forward pass over the bytes. Brackets push and pop frames, commas advance the
        // key or index, and each string is read by string(). Numbers, literals and whitespace are
        // skipped one byte at a time.
        const char *p = m_json.constData();
        const char *end = p + m_json.size();
        while (p < end) {
            switch (*p) {
            case '{':
                m_frames.push_back({true, path(), QString(), 0, true});
                ++p;
                break;
            case '[':
                m_frames.push_back({false, path(), QString(), 0, false});
                ++p;
                break;
            case '}':
            case ']':
                if (!m_frames.empty())
                    m_frames.pop_back();
                ++p;
                break;
            case ',':
                if (!m_frames.empty()) {
                    Frame &f = m_frames.back();
                    // After a comma an object expects its next key, and an array moves on to its
                    // next index.
                    if (f.object)
                        f.expectKey = true;
                    else
                        ++f.index;
                }
                ++p;
                break;
            case ':':
                if (!m_frames.empty())
                    m_frames.back().expectKey = false;
                ++p;
                break;
            case '"': {
                // A string is a key only inside an object and before its colon; every other string
                // is a value.
                const bool isKey = !m_frames.empty() && m_frames.back().object && m_frames.back().expectKey;
                QString key;
                QString lone;
                p = string(p + 1, end, isKey ? &key : nullptr, &lone);
                if (!lone.isEmpty()) {
                    // A lone surrogate inside a key is reported at the key's own path.
                    const QString where = isKey ? joined(path(), key) : path();
                    return QStringLiteral("%1: the lone UTF-16 surrogate %2 is not valid text")
                        .arg(where.isEmpty() ? QStringLiteral("(document)") : where, lone);
                }
                if (isKey)
                    m_frames.back().key = key;
                break;
            }
            default:
                ++p;
                break;
            }
        }
        return QString();
    }

private:
    struct Frame
    {
        bool object;
        QString parent;
        QString key;
        int index;
        bool expectKey;
    };

    static QString joined(const QString &parent, const QString &key)
    {
        // The top level has an empty path, so its keys stand alone.
        return parent.isEmpty() ? key : parent + QLatin1Char('.') + key;
    }

    QString path() const
    {
        if (m_frames.empty())
            return QString();
        const Frame &f = m_frames.back();
        if (f.object)
            return f.key.isEmpty() ? f.parent : joined(f.parent, f.key);
        return f.parent + QStringLiteral("[%1]").arg(f.index);
    }

    static int hex4(const char *p, const char *end)
    {
        // Returns -1 when fewer than four bytes remain or they are not hex; -1 counts as neither
        // half of a pair.
        if (end - p < 4)
            return -1;
        bool ok = false;
        const int value = QByteArray(p, 4).toInt(&ok, 16);
        return ok ? value : -1;
    }

    // Reads a string from after its opening quote; returns the position after its closing quote.
    // key receives the text when wanted; lone the first lone surrogate's escape, if any.
    static const char *string(const char *p, const char *end, QString *key, QString *lone)
    {
        QByteArray raw;
        int pendingHigh = -1;
        const auto lonely = [lone](int unit) {
            if (lone->isEmpty())
                *lone = QStringLiteral("\\u%1").arg(unit, 4, 16, QLatin1Char('0'));
        };
        while (p < end && *p != '"') {
            if (*p == '\\' && p + 1 < end) {
                if (p[1] == 'u') {
                    const int unit = hex4(p + 2, end);
                    // A low surrogate right after a pending high one completes a pair and clears
                    // it.
                    if (unit >= 0xDC00 && unit <= 0xDFFF && pendingHigh >= 0) {
                        pendingHigh = -1;
                    } else {
                        // A high surrogate followed by anything but a low one is lone, and a new
                        // high surrogate then becomes pending.
                        if (pendingHigh >= 0)
                            lonely(pendingHigh);
                        pendingHigh = -1;
                        if (unit >= 0xD800 && unit <= 0xDBFF)
                            pendingHigh = unit;
                        else if (unit >= 0xDC00 && unit <= 0xDFFF)
                            lonely(unit);
                    }
                    p += 6;
                    continue;
                }
                // Any other escape, or any plain byte below, ends a pending high surrogate as
                // lone. Only keys collect their bytes.
                if (pendingHigh >= 0)
                    lonely(pendingHigh);
                pendingHigh = -1;
                if (key)
                    raw.append(p[1]);
                p += 2;
                continue;
            }
            if (pendingHigh >= 0)
                lonely(pendingHigh);
            pendingHigh = -1;
            if (key)
                raw.append(*p);
            ++p;
        }
        // A high surrogate at the very end of the string is lone too.
        if (pendingHigh >= 0)
            lonely(pendingHigh);
        if (key)
            *key = QString::fromUtf8(raw);
        // Steps past the closing quote when there is one.
        return p < end ? p + 1 : p;
    }

    // Refers to the caller's array, which must outlive the scan.
    const QByteArray &m_json;
    std::vector<Frame> m_frames;
};

// Reads members of one object; the first fault is kept with the member's path.
class JsonReader
{
public:
    QString error;

    bool failed() const { return !error.isEmpty(); }

    void fail(const QString &path, const QString &what)
    {
        // Later faults are ignored, so the message names the first one found.
        if (!failed())
            error = path + QStringLiteral(": ") + what;
    }

    // The object at obj[key], checking that it holds exactly the expected members.
    QJsonObject object(const QJsonObject &obj, const QString &path, const char *key, const QStringList &members)
    {
        const QString here = join(path, key);
        // A missing member has already failed here, so the object check is skipped.
        const QJsonValue v = member(obj, path, key);
        if (failed())
            return {};
        if (!v.isObject()) {
            fail(here, QStringLiteral("expected an object"));
            return {};
        }
        // Unknown members are reported, but the object is still returned.
        checkMembers(v.toObject(), here, members);
        return v.toObject();
    }

    void checkMembers(const QJsonObject &obj, const QString &path, const QStringList &members)
    {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            // Checks only for unknown members; missing ones are reported when they are read.
            if (!members.contains(it.key()))
                fail(path, QStringLiteral("unknown member \"%1\"").arg(it.key()));
        }
    }

    // obj[key] into a text, a flag or index, or a slot.
    void read(const QJsonObject &obj, const QString &path, const char *key, QString &out)
    {
        const QJsonValue v = member(obj, path, key);
        if (failed())
            return;
        if (!v.isString())
            fail(join(path, key), QStringLiteral("expected a string"));
        // On a non-string the fault is recorded and out gets an empty text.
        out = v.toString();
    }

    void read(const QJsonObject &obj, const QString &path, const char *key, std::int16_t &out)
    {
        const QJsonValue v = member(obj, path, key);
        if (failed())
            return;
        if (!toInt16(v, &out))
            fail(join(path, key), QStringLiteral("expected an integer from -32768 to 32767"));
    }

    void read(const QJsonObject &obj, const QString &path, const char *key, SettingValue &out)
    {
        const QJsonValue v = member(obj, path, key);
        // Null leaves out as it was.
        if (failed() || v.isNull())
            return;
        if (v.isString()) {
            out = SettingValue(v.toString());
            return;
        }
        std::int16_t value = 0;
        if (!toInt16(v, &value))
            fail(join(path, key), QStringLiteral("expected null, a string or an integer from -32768 to 32767"));
        // On a fault the slot still gets 0, but the recorded fault ends the read.
        out = SettingValue(value);
    }

    static QString join(const QString &path, const char *key)
    {
        // Example: "components[0]" and "position" give "components[0].position".
        return path + QLatin1Char('.') + QLatin1StringView(key);
    }

private:
    QJsonValue member(const QJsonObject &obj, const QString &path, const char *key)
    {
        if (failed())
            return {};
        const auto it = obj.constFind(QLatin1StringView(key));
        if (it == obj.constEnd()) {
            fail(join(path, key), QStringLiteral("missing"));
            return {};
        }
        return it.value();
    }

    static bool toInt16(const QJsonValue &v, std::int16_t *out)
    {
        // JSON numbers arrive as doubles; strings, flags and null are rejected.
        if (!v.isDouble())
            return false;
        const double d = v.toDouble();
        // Example: 3.0 is read as 3, while 2.5, 32768 and -32769 are rejected.
        if (d != std::floor(d) || d < -32768 || d > 32767)
            return false;
        *out = std::int16_t(d);
        return true;
    }
};

// The members an object may hold, from the field table: under "" those of a component ("name", …,
// "position", …), under a group's key those of its object ("x", "y", "z", "enabled").
const QHash<QByteArray, QStringList> &allowedMembers()
{
    // Built once, on first use, from the field table.
    static const QHash<QByteArray, QStringList> members = [] {
        QHash<QByteArray, QStringList> all;
        const auto add = [&all](const QByteArray &object, const char *member) {
            QStringList &list = all[object];
            // Each member is listed once, so a group's key appears once for the component however
            // many fields the group holds.
            if (!list.contains(QLatin1StringView(member)))
                list << QString::fromLatin1(member);
        };
        for (const RecordField &field : recordFields()) {
            add(QByteArray(), field.group ? field.group : field.key);
            if (field.group)
                add(field.group, field.key);
        }
        return all;
    }();
    return members;
}

GeometryRecord readComponent(JsonReader &r, const QJsonObject &o, const QString &path)
{
    const QHash<QByteArray, QStringList> &members = allowedMembers();
    GeometryRecord rec;
    // Unknown members of the component itself are checked before any field is read.
    r.checkMembers(o, path, members.value(QByteArray()));
    const char *group = nullptr;
    QJsonObject groupObject;
    QString groupPath;
    forEachField(rec, [&](const RecordField &field, auto &value) {
        if (!field.group) {
            // Clearing the group here means a group that resumes after an ungrouped field is
            // fetched again.
            group = nullptr;
            r.read(o, path, field.key, value);
            return;
        }
        // The group object is fetched and checked when a field's group differs from the previous
        // field's, so this happens once per run of that group's fields.
        if (qstrcmp(field.group, group) != 0) {
            group = field.group;
            groupObject = r.object(o, path, group, members.value(group));
            groupPath = JsonReader::join(path, group);
        }
        // After a fault every read returns at once, so the empty object returned for a missing
        // group does no harm.
        r.read(groupObject, groupPath, field.key, value);
    });
    return rec;
}

} // namespace

QByteArray jsonSceneText(const Scene &scene)
{
    JsonWriter w;
    // Output: a root object with one array of component objects, each holding its ungrouped
    // members and one nested object per group.
    w.open(nullptr, '{');
    w.open("components", '[');
    for (const GeometryRecord &r : scene) {
        w.open(nullptr, '{');
        const char *group = nullptr;
        forEachField(r, [&](const RecordField &field, const auto &value) {
            // Each change of group closes the open group object, if there is one, and opens the
            // new group's object.
            if (qstrcmp(field.group, group) != 0) {
                if (group)
                    w.close('}');
                group = field.group;
                if (group)
                    w.open(group, '{');
            }
            w.member(field.key, value);
        });
        // The last field's group is still open when a component ends.
        if (group)
            w.close('}');
        w.close('}');
    }
    w.close(']');
    w.close('}');
    // The text ends with a line end.
    w.out.append('\n');
    return w.out;
}

JsonReadResult readJsonScene(const QByteArray &json, Scene &scene)
{
    JsonReadResult result;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // The offset is a byte offset into the input.
    if (parseError.error != QJsonParseError::NoError) {
        result.detail =
            QStringLiteral("malformed JSON at byte %1: %2").arg(parseError.offset).arg(parseError.errorString());
        return result;
    }
    if (json.contains("\\u")) {
        result.detail = SurrogateScan(json).firstProblem();
        if (!result.detail.isEmpty())
            return result;
    }
    if (!doc.isObject()) {
        result.detail = QStringLiteral("the document is not an object");
        return result;
    }
    JsonReader r;
    const QJsonObject root = doc.object();
    // The root may hold only "components", and this check comes before the array's own checks.
    r.checkMembers(root, QStringLiteral("(document)"), {"components"});
    const auto it = root.constFind(QLatin1StringView("components"));
    if (r.failed()) {
        result.detail = r.error;
        return result;
    }
    if (it == root.constEnd() || !it->isArray()) {
        result.detail = QStringLiteral("components: expected an array");
        return result;
    }
    const QJsonArray components = it->toArray();
    // An empty scene is rejected, as is one with more than kMaxComponents components.
    if (components.isEmpty()) {
        result.detail = QStringLiteral("components: the scene holds no components");
        return result;
    }
    if (components.size() > kMaxComponents) {
        result.detail =
            QStringLiteral("components: %1 components, more than %2").arg(components.size()).arg(kMaxComponents);
        return result;
    }
    Scene read;
    read.reserve(components.size());
    // Stops at the first fault. Each component's path is its index, for example components[2].
    for (qsizetype i = 0; i < components.size() && !r.failed(); ++i) {
        const QString path = QStringLiteral("components[%1]").arg(i);
        if (!components.at(i).isObject()) {
            r.fail(path, QStringLiteral("expected an object"));
            break;
        }
        read.push_back(readComponent(r, components.at(i).toObject(), path));
    }
    if (r.failed()) {
        result.detail = r.error;
        return result;
    }
    // scene is left untouched on every failure path above.
    scene = std::move(read);
    return result;
}
