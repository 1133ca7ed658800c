#include "export/objwriter.h"

#include "export/textureaddress.h"
#include "io/atomicfile.h"
#include "io/bytebuffer.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <array>
#include <cstring>
#include <unordered_map>

namespace {

// The text on one line: a line break would end a name's line or a comment.
QString oneLine(QString text)
{
    for (QChar &c : text)
        if (c.unicode() < 0x20)
            c = u' ';
    return text;
}

// Names after a component, each name once: OBJ finds materials by name, and takes groups of one
// name for one group.
class UniqueNames
{
public:
    QString take(const QString &text)
    {
        const QString component = oneLine(text);
        QString name = component;
        for (int n = 2; m_used.contains(name); ++n)
            name = QStringLiteral("%1 (%2)").arg(component).arg(n);
        m_used.insert(name);
        return name;
    }

private:
    QSet<QString> m_used;
};

void line(ByteBuffer &out, const char *key, const float *values, int count)
{
    out.append(key, qsizetype(std::strlen(key)));
    for (int i = 0; i < count; ++i) {
        out.append(' ');
        out.appendNumber(values[i]);
    }
    out.append('\n');
}

// One material of the library. A shape drawn in one flat colour stays a lit colour: OBJ readers
// mostly ignore emissive ones.
void material(ByteBuffer &out, const MeshMaterial &m, const QString &name, const QString &folder)
{
    out.append("newmtl ");
    out.appendUtf8(name);
    out.append('\n');
    line(out, "Kd", m.diffuse, 3);
    line(out, "Ks", m.specular, 3);
    line(out, "Ke", m.emissive, 3);
    line(out, "d", &m.alpha, 1);
    // OBJ holds an OpenGL exponent, VRML 0 to 1; illumination model 2 adds the highlight.
    const float exponent = m.shininess * 128;
    if (exponent > 0)
        line(out, "Ns", &exponent, 1);
    out.append(exponent > 0 ? "illum 2\n" : "illum 1\n");
    if (!m.texture.isEmpty()) {
        out.append("map_Kd ");
        out.appendUtf8(textureAddress(m.texture, folder));
        out.append('\n');
    }
    out.append('\n');
}

// Index i (counted from 0 in the file) as OBJ counts it, from 1.
void index(ByteBuffer &out, std::uint64_t i)
{
    out.appendNumber(i + 1);
}

// The distinct values of one kind (N floats a vertex), each written once on its own line: OBJ
// numbers positions, normals and texture coordinates apart, so a box's 24 face corners are 8
// positions and 6 normals, and shapes turned alike share their normals. Equal means equal bits.
// What it remembers is bounded: past kRemembered values, new ones are written without being kept.
template <int N>
class DistinctValues
{
public:
    // Writes the values of vertices [0, count) not written before as "key" lines, and numbers each
    // vertex by the line of its value (from 0 for the file's first line of this kind).
    void write(ByteBuffer &out, const char *key, const float *values, size_t count)
    {
        m_index.resize(count);
        for (size_t v = 0; v < count; ++v) {
            Value value;
            std::memcpy(value.data(), values + N * v, sizeof value);
            const auto found = m_seen.find(value);
            if (found != m_seen.end()) {
                m_index[v] = found->second;
                continue;
            }
            line(out, key, values + N * v, N);
            if (m_seen.size() < kRemembered)
                m_seen.emplace(value, m_lines);
            m_index[v] = m_lines++;
        }
    }
    // Lets go of the values written so far: they are not written again only within one part.
    void forget() { m_seen.clear(); }
    std::uint64_t operator[](size_t vertex) const { return m_index[vertex]; }

private:
    static constexpr size_t kRemembered = size_t(1) << 20;
    using Value = std::array<std::uint32_t, N>;
    struct Hash
    {
        size_t operator()(const Value &value) const
        {
            std::uint64_t h = 0;
            for (std::uint32_t bits : value)
                h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
            return size_t(h ^ (h >> 29));
        }
    };
    std::unordered_map<Value, std::uint64_t, Hash> m_seen;
    std::vector<std::uint64_t> m_index;
    std::uint64_t m_lines = 0;
};

} // namespace

MeshWriteResult writeObj(MeshScene &&scene, const QString &path)
{
    const QFileInfo output(path);
    const QString folder = output.absolutePath();
    const QString baseName =
        output.fileName().contains(u'.') ? output.fileName().section(u'.', 0, -2) : output.fileName();
    const QString library = baseName + QStringLiteral(".mtl");

    // Names first: the library is written before the meshes that name its materials.
    UniqueNames groupNames;
    UniqueNames materialNames;
    std::vector<QString> groups;
    std::vector<QStringList> materials;
    groups.reserve(scene.components.size());
    materials.reserve(scene.components.size());
    for (MeshComponent &component : scene.components) {
        groups.push_back(groupNames.take(component.name));
        QStringList names;
        for (size_t p = 0; p < component.parts.size(); ++p)
            names << materialNames.take(groups.back());
        materials.push_back(names);
    }

    const auto writeLibrary = [&](FileSink &sink) {
        ByteBuffer out(kFilePiece, &sink);
        out.append("# Materials of ");
        out.appendUtf8(oneLine(output.fileName()));
        out.append(", written by Plovera\n\n");
        for (size_t c = 0; c < scene.components.size(); ++c)
            for (size_t p = 0; p < scene.components[c].parts.size(); ++p)
                material(out, scene.components[c].parts[p].material, materials[c][qsizetype(p)], folder);
        return out.flush();
    };
    const auto writeMeshes = [&](FileSink &sink) {
        ByteBuffer out(kFilePiece, &sink);
        out.append("# ");
        out.appendUtf8(oneLine(scene.name));
        out.append(", written by Plovera\n\nmtllib ");
        out.appendUtf8(library);
        out.append('\n');
        // Positions rarely repeat beyond a part; normals and texture coordinates of shapes
        // alike do across the scene.
        DistinctValues<3> position;
        DistinctValues<2> uv;
        DistinctValues<3> normal;
        for (size_t c = 0; c < scene.components.size(); ++c) {
            out.append("\ng ");
            out.appendUtf8(groups[c]);
            out.append('\n');
            for (size_t p = 0; p < scene.components[c].parts.size(); ++p) {
                MeshPart &part = scene.components[c].parts[p];
                out.append("usemtl ");
                out.appendUtf8(materials[c][qsizetype(p)]);
                out.append('\n');
                const size_t vertices = part.vertexCount();
                const bool uvs = part.uvs.size() == 2 * vertices && vertices > 0;
                position.forget();
                position.write(out, "v", part.positions.data(), vertices);
                if (uvs)
                    uv.write(out, "vt", part.uvs.data(), vertices);
                normal.write(out, "vn", part.normals.data(), vertices);
                // "f v/vt/vn" or "f v//vn" for each corner.
                for (size_t t = 0; t < part.triangleCount(); ++t) {
                    out.append('f');
                    for (int k = 0; k < 3; ++k) {
                        const std::uint32_t vertex = part.indices[3 * t + size_t(k)];
                        out.append(' ');
                        index(out, position[vertex]);
                        out.append('/');
                        if (uvs)
                            index(out, uv[vertex]);
                        out.append('/');
                        index(out, normal[vertex]);
                    }
                    out.append('\n');
                }
                // The arrays go as soon as they are written.
                part = MeshPart();
            }
        }
        return out.flush();
    };
    // The library takes its name first, the meshes last.
    const FileWriteResult written =
        writeFilesAtomically(QList<FileFill>{{QDir(folder).filePath(library), writeLibrary}, {path, writeMeshes}});
    return {written.ok() ? QString() : QStringLiteral("%1: %2").arg(written.path, written.detail)};
}
