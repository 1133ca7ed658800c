/*
 * Writes the scene as one ASCII PLY mesh: it counts every part's vertices and triangles first,
 * because the header names both counts before any data. Each vertex line carries its position,
 * normal and its part's colour. The parts' vertices follow one another, so each part's indices are
 * shifted by the vertices of the parts before it. The vertex arrays are freed once written, and
 * each component's parts once its faces are written.
 */
#include "export/plywriter.h"

#include "io/atomicfile.h"
#include "io/bytebuffer.h"

#include <algorithm>
#include <cmath>

namespace {

// A colour component as a byte, 0 to 1 going to 0 to 255.
unsigned byteOf(float value)
{
    // Out-of-range values are clamped before scaling: 0.5 gives 127.5, which rounds to 128; -0.2
    // gives 0 and 1.3 gives 255.
    return unsigned(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
}

} // namespace

MeshWriteResult writePly(MeshScene &&scene, const QString &path)
{
    // Summed over the parts in the same order the vertex and face lines are written later, so the
    // counts match the lines.
    std::uint64_t vertices = 0;
    std::uint64_t faces = 0;
    for (const MeshComponent &component : scene.components)
        for (const MeshPart &part : component.parts) {
            vertices += part.vertexCount();
            faces += part.triangleCount();
        }
    // The faces' indices are ints.
    if (vertices > 0x7fffffffu)
        return {QStringLiteral("%1: too many vertices for a PLY file (2,147,483,647 at most)").arg(path)};

    // The file is written whole or not at all; when the fill fails, the old file stays as it was.
    const FileWriteResult written = writeFileAtomically(path, [&](FileSink &sink) {
        ByteBuffer out(kFilePiece, &sink);
        out.append("ply\nformat ascii 1.0\ncomment Plovera\nelement vertex ");
        out.appendNumber(vertices);
        out.append(
            "\nproperty float x\nproperty float y\nproperty float z\n"
            "property float nx\nproperty float ny\nproperty float nz\n"
            "property uchar red\nproperty uchar green\nproperty uchar blue\nproperty uchar alpha\n"
            "element face ");
        out.appendNumber(faces);
        out.append("\nproperty list uchar int vertex_index\nend_header\n");
        // Each part's vertex count is kept here because its positions are freed before its faces
        // are numbered.
        std::vector<std::uint64_t> partVertices; // each part's, kept for numbering the faces
        for (MeshComponent &component : scene.components)
            for (MeshPart &part : component.parts) {
                partVertices.push_back(part.vertexCount());
                const MeshMaterial &m = part.material;
                // Only the diffuse colour and alpha are written, the same for every vertex of the
                // part; the emissive and specular colours and the texture are left out.
                const unsigned colour[4] = {byteOf(m.diffuse[0]), byteOf(m.diffuse[1]), byteOf(m.diffuse[2]),
                                            byteOf(m.alpha)};
                for (size_t v = 0; v < part.vertexCount(); ++v) {
                    for (int k = 0; k < 3; ++k) {
                        out.appendNumber(part.positions[3 * v + size_t(k)]);
                        out.append(' ');
                    }
                    for (int k = 0; k < 3; ++k) {
                        out.appendNumber(part.normals[3 * v + size_t(k)]);
                        out.append(' ');
                    }
                    for (int k = 0; k < 4; ++k) {
                        out.appendNumber(colour[k]);
                        out.append(k < 3 ? ' ' : '\n');
                    }
                }
                // Only the triangles are still to be written.
                std::vector<float>().swap(part.positions);
                std::vector<float>().swap(part.normals);
                std::vector<float>().swap(part.uvs);
            }
        // The offset of the part's first vertex: with parts of 8 and then 6 vertices, the second
        // part's index 0 is written as 8.
        std::uint64_t first = 0;
        size_t p = 0;
        for (MeshComponent &component : scene.components) {
            for (MeshPart &part : component.parts) {
                for (size_t t = 0; t < part.triangleCount(); ++t) {
                    out.append('3');
                    for (int k = 0; k < 3; ++k) {
                        out.append(' ');
                        out.appendNumber(first + part.indices[3 * t + size_t(k)]);
                    }
                    out.append('\n');
                }
                first += partVertices[p++];
            }
            // The triangles are written, so the component's parts are freed.
            std::vector<MeshPart>().swap(component.parts);
        }
        return out.flush();
    });
    // A failure is reported with the output path in front of the reason.
    return {written.ok() ? QString() : QStringLiteral("%1: %2").arg(path, written.detail)};
}
