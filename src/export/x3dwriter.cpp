/*
 * Writes a mesh scene as an X3D XML document, streamed to a file through an atomic write.
 * Writer::write emits the header, then one Shape per part in scene order, releasing each part's
 * arrays once it is written. shape builds the IndexedFaceSet and calls appearance, which renders
 * the Appearance contents into a separate buffer and uses those bytes as a key to share identical
 * Appearances. Every DEF name, for shapes and appearances alike, passes through unique and its one
 * set of names, so no name is given twice in a file.
 */
#include "export/x3dwriter.h"

#include "export/textureaddress.h"
#include "export/xmltext.h"
#include "io/atomicfile.h"
#include "io/bytebuffer.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <charconv>

namespace {

// A DEF name is an XML ID: a letter or "_" first, then letters, digits, "_", "-" and ".".
QString x3dName(const QString &name)
{
    QString id;
    for (const QChar c : name)
        id += c.isLetter() || c.isDigit() || c == u'_' || c == u'-' || c == u'.' ? c : QChar(u'_');
    if (id.isEmpty() || !(id.at(0).isLetter() || id.at(0) == u'_'))
        id.prepend(u'_');
    return id;
}

class Writer
{
public:
    Writer(FileSink &sink, const QString &folder) : m_out(kFilePiece, &sink), m_folder(folder) {}

    bool write(MeshScene &scene)
    {
        text(
            // The document type by its public identifier, which X3D tools know (an XML catalog finds
            // the DTD by it); the system literal is the DTD's file name.
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE X3D PUBLIC \"ISO//Web3D//DTD X3D 3.3//EN\" \"x3d-3.3.dtd\">\n"
            "<X3D profile=\"Interchange\" version=\"3.3\">\n"
            "<head>\n");
        text("<meta name=\"title\" content=\"");
        // The scene name is escaped for use inside an attribute value.
        text(xmlText(scene.name));
        text("\"/>\n<meta name=\"generator\" content=\"Plovera\"/>\n</head>\n<Scene>\n");
        for (MeshComponent &component : scene.components) {
            const QString name = x3dName(component.name);
            for (MeshPart &part : component.parts) {
                shape(part, name);
                // The arrays go as soon as they are written.
                part = MeshPart();
            }
            std::vector<MeshPart>().swap(component.parts);
        }
        text("</Scene>\n</X3D>\n");
        // The flush's result is the success reported back to writeFileAtomically.
        return m_out.flush();
    }

private:
    void text(QByteArrayView bytes) { m_out.append(bytes.data(), bytes.size()); }
    void number(float value)
    {
        char *at = m_out.room(32);
        m_out.commit(std::to_chars(at, at + 32, value).ptr - at);
    }
    void number(std::uint32_t value)
    {
        char *at = m_out.room(16);
        m_out.commit(std::to_chars(at, at + 16, value).ptr - at);
    }
    void numbers(const char *attribute, const float *v, int count)
    {
        text(" ");
        text(attribute);
        text("=\"");
        for (int i = 0; i < count; ++i) {
            if (i)
                text(" ");
            number(v[i]);
        }
        text("\"");
    }
    void numbers(const char *attribute, const std::vector<float> &v) { numbers(attribute, v.data(), int(v.size())); }

    // A name not given before in the file: the name itself, or with "_2", "_3"... after it.
    QString unique(const QString &name)
    {
        QString id = name;
        // Example: with "a" and "a_2" already given, "a" yields "a_3". The result is recorded, so
        // a later call cannot return it again.
        for (int n = 2; m_defs.contains(id); ++n)
            id = QStringLiteral("%1_%2").arg(name).arg(n);
        m_defs.insert(id);
        return id;
    }

    void shape(const MeshPart &part, const QString &name)
    {
        text("<Shape DEF=\"");
        // m_shapes counts across the whole file, not per component, so numbers keep rising from
        // one component to the next. unique still guards against a component name that already
        // yields the same text.
        text(unique(QStringLiteral("%1_IDX_%2").arg(name).arg(m_shapes++)).toUtf8());
        text("\">\n");
        appearance(part.material);
        text("<IndexedFaceSet");
        if (part.material.twoSided)
            text(" solid=\"false\"");
        text(" coordIndex=\"");
        // Triangles are separated by a space and each ends with -1, for example "0 1 2 -1 2 3 0
        // -1". A trailing incomplete triangle is dropped.
        for (size_t i = 0; i + 2 < part.indices.size(); i += 3) {
            if (i)
                text(" ");
            for (size_t k = 0; k < 3; ++k) {
                number(part.indices[i + k]);
                text(" ");
            }
            text("-1");
        }
        text("\">\n<Coordinate");
        numbers("point", part.positions);
        text("/>\n<Normal");
        numbers("vector", part.normals);
        text("/>\n");
        if (!part.uvs.empty()) {
            text("<TextureCoordinate");
            numbers("point", part.uvs);
            text("/>\n");
        }
        text("</IndexedFaceSet>\n</Shape>\n");
    }

    // The Appearance's contents; the first Appearance of its kind gets a DEF, the others USE it.
    void appearance(const MeshMaterial &m)
    {
        ByteBuffer body;
        const auto put = [&body](QByteArrayView bytes) { body.append(bytes.data(), bytes.size()); };
        const auto colour = [&](const char *attribute, const float *v) {
            put(" ");
            put(attribute);
            put("=\"");
            for (int i = 0; i < 3; ++i) {
                char buffer[32];
                if (i)
                    put(" ");
                put(QByteArrayView(buffer, std::to_chars(buffer, buffer + sizeof buffer, v[i]).ptr - buffer));
            }
            put("\"");
        };
        const float black[3] = {0, 0, 0};
        put("<Material");
        // An unlit, untextured shape keeps its colour as the emissive colour over a black diffuse,
        // with no specular colour or shininess.
        if (!m.lit && m.texture.isEmpty()) {
            // A shape drawn in one flat colour: in X3D, as in VRML, that colour glows and no light
            // adds to it.
            colour("diffuseColor", black);
            colour("emissiveColor", m.diffuse);
        } else {
            colour("diffuseColor", m.diffuse);
            if (m.emissive[0] != 0 || m.emissive[1] != 0 || m.emissive[2] != 0)
                colour("emissiveColor", m.emissive);
            if (m.specular[0] != 0 || m.specular[1] != 0 || m.specular[2] != 0)
                colour("specularColor", m.specular);
            // 0.2 is the X3D default shininess, so that value is left out.
            if (m.shininess != 0.2f) {
                char buffer[32];
                put(" shininess=\"");
                put(QByteArrayView(buffer, std::to_chars(buffer, buffer + sizeof buffer, m.shininess).ptr - buffer));
                put("\"");
            }
        }
        // Transparency is written for lit and unlit shapes alike; for example alpha 0.4 gives 0.6.
        if (m.alpha != 1) {
            char buffer[32];
            put(" transparency=\"");
            put(QByteArrayView(buffer, std::to_chars(buffer, buffer + sizeof buffer, 1 - m.alpha).ptr - buffer));
            put("\"");
        }
        put("/>\n");
        if (!m.texture.isEmpty()) {
            // url is an MFString: its address in quotes, within the attribute's own.
            put("<ImageTexture url=\"&quot;");
            put(xmlText(textureUri(m.texture, m_folder)));
            put("&quot;\"");
            if (!m.repeatS)
                put(" repeatS=\"false\"");
            if (!m.repeatT)
                put(" repeatT=\"false\"");
            put("/>\n");
        }
        // The whole body text is the key, so two parts share an Appearance only when every written
        // attribute, texture address included, matches byte for byte.
        const QByteArray key = body.take();
        if (const auto found = m_appearances.constFind(key); found != m_appearances.constEnd()) {
            text("<Appearance USE=\"");
            text(*found);
            text("\"/>\n");
            return;
        }
        // Names count appearances from 1; unique adds a suffix if a shape DEF has already taken
        // the name.
        const QByteArray def = unique(QStringLiteral("appearance_%1").arg(m_appearances.size() + 1)).toUtf8();
        m_appearances.insert(key, def);
        text("<Appearance DEF=\"");
        text(def);
        text("\">\n");
        text(key);
        text("</Appearance>\n");
    }

    ByteBuffer m_out;
    QString m_folder;
    QSet<QString> m_defs;
    QHash<QByteArray, QByteArray> m_appearances; // contents → DEF
    int m_shapes = 0;
};

} // namespace

MeshWriteResult writeX3d(MeshScene &&scene, const QString &path)
{
    // The absolute directory of the output, used for texture addresses.
    const QString folder = QFileInfo(path).absolutePath();
    const FileWriteResult written = writeFileAtomically(path, [&](FileSink &sink) {
        Writer writer(sink, folder);
        return writer.write(scene);
    });
    // An empty message means success.
    return {written.ok() ? QString() : QStringLiteral("%1: %2").arg(path, written.detail)};
}
