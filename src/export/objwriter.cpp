#include "export/objwriter.h"

#include "export/textureaddress.h"
#include "io/atomicfile.h"
#include "io/bytebuffer.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// Names after a component, each name once: OBJ finds materials by name, and takes groups of one
// name for one group.
class UniqueNames
{
public:
    QString take(QString component)
    {
        // A line break would end the name's line.
        for (QChar &c : component)
            if (c.unicode() < 0x20)
                c = u' ';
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

} // namespace

MeshWriteResult writeObj(MeshScene &&scene, const QString &path)
{
    const QFileInfo output(path);
    const QString folder = output.absolutePath();
    const QString baseName =
        output.fileName().contains(u'.') ? output.fileName().section(u'.', 0, -2) : output.fileName();
    const QString library = baseName + QStringLiteral(".mtl");
    const char header[] = "# Plovera\n";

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
        out.append(header);
        out.append('\n');
        for (size_t c = 0; c < scene.components.size(); ++c)
            for (size_t p = 0; p < scene.components[c].parts.size(); ++p)
                material(out, scene.components[c].parts[p].material, materials[c][qsizetype(p)], folder);
        return out.flush();
    };
    const auto writeMeshes = [&](FileSink &sink) {
        ByteBuffer out(kFilePiece, &sink);
        out.append(header);
        out.append("\nmtllib ");
        out.appendUtf8(library);
        out.append('\n');
        std::uint64_t first = 0;   // the file's vertices so far
        std::uint64_t firstUv = 0; // and texture coordinates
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
                for (size_t v = 0; v < vertices; ++v)
                    line(out, "v", &part.positions[3 * v], 3);
                for (size_t v = 0; uvs && v < vertices; ++v)
                    line(out, "vt", &part.uvs[2 * v], 2);
                for (size_t v = 0; v < vertices; ++v)
                    line(out, "vn", &part.normals[3 * v], 3);
                // Each vertex has its normal and texture coordinate at the same place: "f a/a/a"
                // or "f a//a".
                for (size_t t = 0; t < part.triangleCount(); ++t) {
                    out.append('f');
                    for (int k = 0; k < 3; ++k) {
                        const std::uint64_t vertex = first + part.indices[3 * t + size_t(k)];
                        out.append(' ');
                        index(out, vertex);
                        out.append('/');
                        if (uvs)
                            index(out, firstUv + part.indices[3 * t + size_t(k)]);
                        out.append('/');
                        index(out, vertex);
                    }
                    out.append('\n');
                }
                first += vertices;
                if (uvs)
                    firstUv += vertices;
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
