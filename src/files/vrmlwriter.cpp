#include "files/vrmlwriter.h"

#include "io/bytebuffer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

const char kTabs[] = "\t\t\t\t\t";

// The most bytes of a record's VRML besides its texts: every line it can have, each integer slot at
// six characters ("-32768").
constexpr qsizetype kMaxRecordFixed = 512;
// The most UTF-8 bytes one UTF-16 unit of a text becomes (a CR LF of the parameters, two units,
// becomes six bytes).
constexpr qsizetype kMaxBytesPerUnit = 3;
const char kHeader[] = "#VRML V2.0 utf8";
// A record as the editor makes them, in VRML.
constexpr qsizetype kTypicalRecord = 256;

template <typename Text>
int lineFeeds(const Text &text)
{
    return int(std::count(text.begin(), text.end(), '\n'));
}

} // namespace

// Builds the text in UTF-8. A piece is a C string literal (ASCII) or a text. For a writer that
// fills a line map, it counts the lines as they are written (texts may hold line feeds), and marks
// say where what follows comes from; without a map the counting is left out.
class VrmlLines
{
public:
    explicit VrmlLines(VrmlWriter &writer) : out(writer.m_out), m_writer(writer) {}
    ByteBuffer &out;

    void mark(int component, const char *group = nullptr, int paramLine = -1)
    {
        if (m_writer.m_lines)
            m_writer.m_lines->m_marks.push_back({m_writer.m_line, {component, group, paramLine}});
    }

    template <typename... Pieces>
    void line(int tabs, const Pieces &...pieces)
    {
        out.append(kTabs, tabs);
        (put(pieces), ...);
        endLine();
    }

    // A keyword ("translation ") and its values separated by single spaces.
    void values(int tabs, const char *keyword, std::initializer_list<const SettingValue *> parts)
    {
        out.append(kTabs, tabs);
        out.append(keyword, qsizetype(std::strlen(keyword)));
        bool first = true;
        for (const SettingValue *v : parts) {
            if (!first)
                out.append(' ');
            if (v->kind() == SettingValue::Kind::Text)
                v->textView().visit([this](auto view) { put(view); });
            else if (v->kind() == SettingValue::Kind::Integer)
                putInteger(v->integer());
            first = false;
        }
        endLine();
    }

    void color(int component, const char *group, const char *keyword, const Vector3Setting &c)
    {
        if (c.Enabled == kFalse)
            return;
        mark(component, group);
        values(5, keyword, {&c.X, &c.Y, &c.Z});
    }

    void putInteger(std::int16_t value)
    {
        char digits[8];
        const auto end = std::to_chars(digits, digits + sizeof digits, int(value)).ptr;
        out.append(digits, end - digits);
    }

    void endLine()
    {
        out.append("\r\n");
        if (m_writer.m_lines)
            ++m_writer.m_line;
    }

    // ASCII pieces are the writer's own words, without line feeds.
    void put(const char *ascii) { out.append(ascii, qsizetype(std::strlen(ascii))); }
    void put(QStringView text)
    {
        out.appendUtf8(text);
        count(text);
    }
    void put(const QString &text) { put(QStringView(text)); }
    void put(QLatin1StringView text)
    {
        out.appendLatin1(text);
        count(text);
    }
    void put(QUtf8StringView text) // never: slots hold Latin-1 or UTF-16
    {
        out.append(text.data(), text.size());
        count(text);
    }

private:
    template <typename Text>
    void count(const Text &text)
    {
        if (m_writer.m_lines)
            m_writer.m_line += lineFeeds(text);
    }

    VrmlWriter &m_writer;
};

namespace {
// A VRML string: a double quote and a backslash are escaped, nothing else.
QString quoted(const QString &text)
{
    if (!text.contains(QLatin1Char('\\')) && !text.contains(QLatin1Char('"')))
        return QLatin1Char('"') + text + QLatin1Char('"');
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The name goes into a comment line, which a line break would end.
QString commentText(const QString &name)
{
    if (!name.contains(QLatin1Char('\r')) && !name.contains(QLatin1Char('\n')))
        return name;
    QString text = name;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

const char *geometryLine(std::int16_t kind)
{
    switch (kind) {
    case ShapeKind::Box:
        return "geometry Box{";
    case ShapeKind::Cone:
        return "geometry Cone{";
    case ShapeKind::Cylinder:
        return "geometry Cylinder{";
    case ShapeKind::Sphere:
        return "geometry Sphere{";
    default:
        return nullptr;
    }
}

const char *repeatValue(std::int16_t choice)
{
    if (choice == 1)
        return "FALSE";
    if (choice == 2)
        return "TRUE";
    return nullptr;
}

// Every line of the geometry's fields behind four tabs: each CR LF is followed by four tabs (a lone
// CR or LF is copied as it is).
void appendParams(VrmlLines &out, int component, const QString &params)
{
    QStringView rest(params);
    int paramLine = 0;
    out.mark(component, "shapeParams", paramLine);
    out.out.append(kTabs, 4);
    for (qsizetype at; (at = rest.indexOf(u"\r\n")) >= 0; rest = rest.mid(at + 2)) {
        out.put(rest.left(at + 2));
        out.mark(component, "shapeParams", ++paramLine);
        out.out.append(kTabs, 4);
    }
    out.put(rest);
    out.endLine();
}

void appendShape(VrmlLines &out, int component, const GeometryRecord &r)
{
    out.line(2, "Shape{");
    const bool appearance = r.Transparency.Enabled != kFalse || r.Color1.Enabled != kFalse ||
                            r.Color2.Enabled != kFalse || r.Color3.Enabled != kFalse || !r.Texture.Url.isEmpty();
    if (appearance) {
        out.line(3, "appearance Appearance{");
        out.line(4, "material Material{");
        out.color(component, "color1", "diffuseColor ", r.Color1);
        out.color(component, "color2", "emissiveColor ", r.Color2);
        out.color(component, "color3", "specularColor ", r.Color3);
        if (r.Transparency.Enabled != kFalse) {
            out.mark(component, "transparency");
            out.values(5, "transparency ", {&r.Transparency.Value});
        }
        out.mark(component);
        out.line(4, "}");
        if (r.Texture.Enabled != kFalse) {
            out.mark(component, "texture");
            out.line(4, "texture ImageTexture{");
            out.line(5, "url ", quoted(r.Texture.Url));
            if (const char *s = repeatValue(r.Texture.RepeatS))
                out.line(5, "repeatS ", s);
            if (const char *t = repeatValue(r.Texture.RepeatT))
                out.line(5, "repeatT ", t);
            out.line(4, "}");
            out.mark(component);
        }
        out.line(3, "}");
    }
    if (const char *geometry = geometryLine(r.ShapeKind))
        out.line(3, geometry);
    appendParams(out, component, r.ShapeParams);
    out.mark(component);
    out.line(3, "}");
    out.line(2, "}");
}

} // namespace

VrmlWriter::VrmlWriter(qsizetype capacity, FileSink *sink, VrmlLineMap *lines) : m_out(capacity, sink), m_lines(lines)
{
    VrmlLines out(*this);
    out.mark(-1);
    out.line(0, kHeader);
}

void VrmlWriter::append(const GeometryRecord &r)
{
    const int i = m_component++;
    if (!writesRecord(r))
        return;
    VrmlLines out(*this);
    out.mark(i);
    out.line(0, "# ", commentText(r.Name));
    out.line(0, "Transform{");
    out.mark(i, "position");
    out.values(1, "translation ", {&r.Position.X, &r.Position.Y, &r.Position.Z});
    if (r.Rotation.Enabled != kFalse) {
        out.mark(i, "rotation");
        out.values(1, "rotation ", {&r.Rotation.X, &r.Rotation.Y, &r.Rotation.Z, &r.Rotation.Angle});
    }
    if (r.Scale.Enabled != kFalse) {
        out.mark(i, "scale");
        out.values(1, "scale ", {&r.Scale.X, &r.Scale.Y, &r.Scale.Z});
    }
    out.mark(i);
    out.line(1, "children[");
    if (r.ShapeKind == ShapeKind::External) {
        out.line(2, "Inline{");
        out.mark(i, "shapeParams");
        out.line(3, "url ", quoted(r.ShapeParams));
        out.mark(i);
        out.line(2, "}");
    } else {
        appendShape(out, i, r);
    }
    out.line(1, "]");
    out.line(0, "}");
}

bool writesRecord(const GeometryRecord &r)
{
    return r.ShapeKind != ShapeKind::Undefined && !(r.ShapeKind == ShapeKind::External && r.ShapeParams.isEmpty());
}

QByteArray VrmlWriter::take()
{
    return m_out.take();
}

bool VrmlWriter::finish()
{
    return m_out.flush();
}

qsizetype VrmlWriter::boundForSceneFile(qsizetype fileSize, int records)
{
    // Each byte of a text in the file is at most one UTF-16 unit.
    return qsizetype(sizeof kHeader) + 2 + qsizetype(records) * kMaxRecordFixed + kMaxBytesPerUnit * fileSize;
}

QByteArray VrmlText(const Scene &scene, VrmlLineMap *lines)
{
    VrmlWriter writer(qsizetype(sizeof kHeader) + 2 + qsizetype(scene.size()) * kTypicalRecord, nullptr, lines);
    for (const GeometryRecord &r : scene)
        writer.append(r);
    return writer.take();
}

VrmlLineSource VrmlLineMap::at(int line) const
{
    // The last mark at or before the line.
    const auto after =
        std::upper_bound(m_marks.begin(), m_marks.end(), line, [](int l, const Mark &mark) { return l < mark.line; });
    return after == m_marks.begin() ? VrmlLineSource() : std::prev(after)->source;
}

FileWriteResult WriteVrml(const QString &path, const Scene &scene, LinkPolicy links, Durability durability,
                          VrmlLineMap *lines)
{
    // The text goes to the new file as it is made.
    return writeFileAtomically(
        path,
        [&scene, lines](FileSink &sink) {
            if (lines)
                *lines = VrmlLineMap();
            VrmlWriter writer(kFilePiece, &sink, lines);
            for (const GeometryRecord &r : scene)
                writer.append(r);
            return writer.finish();
        },
        links, durability);
}
