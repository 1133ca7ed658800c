#include "export/vrmlmeshwriter.h"

#include "export/textureaddress.h"

#include <cctype>
#include <charconv>

namespace {

class Text
{
public:
    QByteArray bytes;

    Text &line(int tabs)
    {
        bytes.append(tabs, '\t');
        return *this;
    }
    Text &operator<<(const char *s)
    {
        bytes.append(s);
        return *this;
    }
    Text &operator<<(const QByteArray &s)
    {
        bytes.append(s);
        return *this;
    }
    Text &operator<<(float value)
    {
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        bytes.append(buffer, end - buffer);
        return *this;
    }
    Text &operator<<(std::uint32_t value)
    {
        char buffer[16];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        bytes.append(buffer, end - buffer);
        return *this;
    }
    void end() { bytes.append("\r\n"); }

    void values(int tabs, const char *field, const float *v, int count)
    {
        line(tabs) << field;
        for (int i = 0; i < count; ++i) {
            bytes.append(' ');
            *this << v[i];
        }
        end();
    }
};

// A VRML identifier: no control characters, spaces, quotes, "#", ",", ".", "[", "\", "]", "{",
// "}" (nor "+", "-" or a digit first).
QByteArray vrmlId(const QString &name)
{
    QByteArray id;
    for (const char c : name.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        const bool bad = u <= 0x20 || u == 0x7f || QByteArrayView("\"#',.[\\]{}").contains(c);
        id.append(bad ? '_' : c);
    }
    if (!id.isEmpty() && (std::isdigit(static_cast<unsigned char>(id.at(0))) || id.at(0) == '+' || id.at(0) == '-'))
        id.prepend('_');
    return id;
}

QByteArray quoted(const QString &s)
{
    QByteArray out = "\"";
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
    t.line(3) << "appearance Appearance{";
    t.end();
    if (m.lit) {
        t.line(4) << "material Material{";
        t.end();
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
        t.line(4) << "}";
        t.end();
    }
    if (!m.texture.isEmpty()) {
        t.line(4) << "texture ImageTexture{";
        t.end();
        t.line(5) << "url " << quoted(textureAddress(m.texture, folder));
        t.end();
        if (!m.repeatS) {
            t.line(5) << "repeatS FALSE";
            t.end();
        }
        if (!m.repeatT) {
            t.line(5) << "repeatT FALSE";
            t.end();
        }
        t.line(4) << "}";
        t.end();
    }
    t.line(3) << "}";
    t.end();
}

void writePoints(Text &t, const char *node, const char *field, const std::vector<float> &values, int size)
{
    t.line(4) << node << "{";
    t.end();
    t.line(5) << field << "[";
    t.end();
    for (size_t i = 0; i + size_t(size) <= values.size(); i += size_t(size)) {
        t.line(6);
        for (int k = 0; k < size; ++k) {
            if (k)
                t.bytes.append(' ');
            t << values[i + size_t(k)];
        }
        t.bytes.append(',');
        t.end();
    }
    t.line(5) << "]";
    t.end();
    t.line(4) << "}";
    t.end();
}

void writePart(Text &t, const MeshPart &part, const QString &folder)
{
    t.line(2) << "Shape{";
    t.end();
    writeAppearance(t, part.material, folder);
    t.line(3) << "geometry IndexedFaceSet{";
    t.end();
    if (part.material.twoSided) {
        t.line(4) << "solid FALSE";
        t.end();
    }
    writePoints(t, "coord Coordinate", "point", part.positions, 3);
    writePoints(t, "normal Normal", "vector", part.normals, 3);
    if (!part.uvs.empty())
        writePoints(t, "texCoord TextureCoordinate", "point", part.uvs, 2);
    t.line(4) << "coordIndex[";
    t.end();
    for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
        t.line(5) << part.indices[i];
        t.bytes.append(' ');
        t << part.indices[i + 1];
        t.bytes.append(' ');
        t << part.indices[i + 2];
        t.bytes.append(" -1,");
        t.end();
    }
    t.line(4) << "]";
    t.end();
    t.line(3) << "}";
    t.end();
    t.line(2) << "}";
    t.end();
}

} // namespace

QByteArray vrmlMeshText(const MeshScene &scene, const QString &folder)
{
    Text t;
    t << "#VRML V2.0 utf8";
    t.end();
    for (const MeshComponent &component : scene.components) {
        // A line break in a name would end the comment.
        QString comment = component.name;
        comment.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        t << "# " << comment.toUtf8();
        t.end();
        const QByteArray id = vrmlId(component.name);
        if (!id.isEmpty())
            t << "DEF " << id << " ";
        t << "Group{";
        t.end();
        t.line(1) << "children[";
        t.end();
        for (const MeshPart &part : component.parts)
            writePart(t, part, folder);
        t.line(1) << "]";
        t.end();
        t << "}";
        t.end();
    }
    return t.bytes;
}
