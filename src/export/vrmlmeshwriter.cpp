/*
 * Turns a mesh scene into VRML 2.0 text, either all in memory or streamed to a file. A Text wraps
 * a byte buffer and adds the tab indentation and line ends. writeComponent emits the name comment
 * and the Group for one component, then calls writePart for each of its parts; writePart in turn
 * calls writeAppearance and writePoints. Both entry points write the same header and then the
 * components in scene order, so the two produce the same text.
 */
#include "export/vrmlmeshwriter.h"

#include "export/textureaddress.h"
#include "io/atomicfile.h"
#include "io/bytebuffer.h"

#include <QFileInfo>

#include <cctype>
#include <charconv>
#include <cstring>

namespace {

// VRML text as Plovera writes it: tab indentation, CR LF after every line.
class Text
{
public:
    explicit Text(FileSink *sink) : bytes(kFilePiece, sink) {}

    ByteBuffer bytes;

    // A whole line: the tabs, the text, the line end.
    void line(int tabs, QByteArrayView text)
    {
        start(tabs);
        append(text);
        end();
    }
    void append(QByteArrayView text) { bytes.append(text.data(), text.size()); }
    void start(int tabs)
    {
        // The tabs are reserved first and then filled in place, so zero tabs writes nothing.
        std::memset(bytes.room(tabs), '\t', size_t(tabs));
        bytes.commit(tabs);
    }
    void end() { bytes.append("\r\n"); }
    void number(float value)
    {
        // to_chars writes the shortest text that reads back as the same float, so 32 bytes are
        // ample room; only the bytes it used are committed.
        char *at = bytes.room(32);
        bytes.commit(std::to_chars(at, at + 32, value).ptr - at);
    }
    void number(std::uint32_t value)
    {
        // A 32-bit value has at most ten digits.
        char *at = bytes.room(16);
        bytes.commit(std::to_chars(at, at + 16, value).ptr - at);
    }
    // A field and its numbers on one line.
    void values(int tabs, QByteArrayView field, const float *v, int count)
    {
        start(tabs);
        append(field);
        for (int i = 0; i < count; ++i) {
            bytes.append(' ');
            number(v[i]);
        }
        end();
    }
};

// A VRML identifier: no control characters, spaces, quotes, "#", ",", ".", "[", "\", "]", "{",
// "}" (nor "+", "-" or a digit first).
QByteArray vrmlId(const QString &name)
{
    QByteArray id;
    // Works on UTF-8 bytes. Bytes of non-ASCII characters are 0x80 or above, so they are kept,
    // while every space and control byte becomes "_". Example: "2 box" gives "2_box", then
    // "_2_box" because it starts with a digit.
    for (const char c : name.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        const bool bad = u <= 0x20 || u == 0x7f || QByteArrayView("\"#',.[\\]{}").contains(c);
        id.append(bad ? '_' : c);
    }
    // An empty name stays empty, and writeComponent then writes the Group without a DEF.
    if (!id.isEmpty() && (std::isdigit(static_cast<unsigned char>(id.at(0))) || id.at(0) == '+' || id.at(0) == '-'))
        id.prepend('_');
    return id;
}

QByteArray quoted(const QString &s)
{
    QByteArray out = "\"";
    // Only the quote and the backslash take a backslash in a VRML string; for example a\b becomes
    // "a\\b".
    for (const char c : s.toUtf8()) {
        if (c == '"' || c == '\\')
            out.append('\\');
        out.append(c);
    }
    return out + '"';
}

bool isZero(const float *v)
{
    return v[0] == 0 && v[1] == 0 && v[2] == 0;
}

void writeAppearance(Text &t, const MeshMaterial &m, const QString &folder)
{
    // A shape drawn without lighting is a shape without material, as it came.
    if (!m.lit && m.texture.isEmpty())
        return;
    t.line(3, "appearance Appearance{");
    if (m.lit) {
        t.line(4, "material Material{");
        // The diffuse colour is always written. Each other field is left out when it equals its
        // VRML default: black emissive and specular, shininess 0.2, no transparency. Example:
        // alpha 0.75 gives transparency 0.25.
        t.values(5, "diffuseColor", m.diffuse, 3);
        if (!isZero(m.emissive))
            t.values(5, "emissiveColor", m.emissive, 3);
        if (!isZero(m.specular))
            t.values(5, "specularColor", m.specular, 3);
        if (m.shininess != 0.2f)
            t.values(5, "shininess", &m.shininess, 1);
        if (m.alpha != 1) {
            const float transparency = 1 - m.alpha;
            t.values(5, "transparency", &transparency, 1);
        }
        t.line(4, "}");
    }
    if (!m.texture.isEmpty()) {
        t.line(4, "texture ImageTexture{");
        // The address comes from textureAddress, relative to the folder of the output file.
        t.line(5, "url " + quoted(textureAddress(m.texture, folder)));
        if (!m.repeatS)
            t.line(5, "repeatS FALSE");
        if (!m.repeatT)
            t.line(5, "repeatT FALSE");
        t.line(4, "}");
    }
    t.line(3, "}");
}

// node{ field[ one line of size numbers for each item, ] }
void writePoints(Text &t, QByteArrayView node, QByteArrayView field, const std::vector<float> &values, int size)
{
    t.start(4);
    t.append(node);
    t.bytes.append('{');
    t.end();
    t.start(5);
    t.append(field);
    t.bytes.append('[');
    t.end();
    // Items are size floats each, and a trailing group shorter than size is not written. Each item
    // ends with a comma, for example "1 0 0," for a position.
    for (size_t i = 0; i + size_t(size) <= values.size(); i += size_t(size)) {
        t.start(6);
        for (int k = 0; k < size; ++k) {
            if (k)
                t.bytes.append(' ');
            t.number(values[i + size_t(k)]);
        }
        t.bytes.append(',');
        t.end();
    }
    t.line(5, "]");
    t.line(4, "}");
}

void writePart(Text &t, const MeshPart &part, const QString &folder)
{
    t.line(2, "Shape{");
    writeAppearance(t, part.material, folder);
    t.line(3, "geometry IndexedFaceSet{");
    if (part.material.twoSided)
        t.line(4, "solid FALSE");
    writePoints(t, "coord Coordinate", "point", part.positions, 3);
    writePoints(t, "normal Normal", "vector", part.normals, 3);
    if (!part.uvs.empty())
        writePoints(t, "texCoord TextureCoordinate", "point", part.uvs, 2);
    t.line(4, "coordIndex[");
    // Only whole triangles are written, each as its three indices and -1 to end the face, for
    // example "0 1 2 -1,".
    for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
        t.start(5);
        for (size_t k = 0; k < 3; ++k) {
            t.number(part.indices[i + k]);
            t.bytes.append(' ');
        }
        t.bytes.append("-1,");
        t.end();
    }
    t.line(4, "]");
    t.line(3, "}");
    t.line(2, "}");
}

void writeComponent(Text &t, const MeshComponent &component, const QString &folder)
{
    // A line break in a name would end the comment.
    QString comment = component.name;
    comment.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.line(0, "# " + comment.toUtf8());
    const QByteArray id = vrmlId(component.name);
    t.line(0, id.isEmpty() ? QByteArray("Group{") : "DEF " + id + " Group{");
    t.line(1, "children[");
    for (const MeshPart &part : component.parts)
        writePart(t, part, folder);
    t.line(1, "]");
    t.line(0, "}");
}

constexpr QByteArrayView kHeader = "#VRML V2.0 utf8";

} // namespace

QByteArray vrmlMeshText(const MeshScene &scene, const QString &folder)
{
    // With no sink every byte stays in the buffer until take.
    Text t(nullptr);
    t.line(0, kHeader);
    for (const MeshComponent &component : scene.components)
        writeComponent(t, component, folder);
    return t.bytes.take();
}

MeshWriteResult writeVrmlMeshes(MeshScene &&scene, const QString &path)
{
    // Texture addresses are made relative to the directory that holds the output file.
    const QString folder = QFileInfo(path).absolutePath();
    const FileWriteResult written = writeFileAtomically(path, [&](FileSink &sink) {
        Text t(&sink);
        t.line(0, kHeader);
        for (MeshComponent &component : scene.components) {
            writeComponent(t, component, folder);
            // Swapping with an empty vector releases the storage itself, not only the elements.
            std::vector<MeshPart>().swap(component.parts); // the arrays go as soon as they are written
        }
        return t.bytes.flush();
    });
    // An empty message means success; otherwise the message is the path followed by the writer's
    // detail.
    return {written.ok() ? QString() : QStringLiteral("%1: %2").arg(path, written.detail)};
}
