/*
 * Writes the scene as one binary STL: an 80-byte header, a 32-bit facet count, then one 50-byte
 * record per triangle. Each record holds the normal from the triangle's winding, its three corners
 * copied from the part's positions, and a zero attribute count. The facet count is summed before
 * writing, so a scene past 32 bits fails without touching the file. Each component's parts are
 * freed once written.
 */
#include "export/stlwriter.h"

#include "io/atomicfile.h"
#include "io/bytebuffer.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace {

constexpr qsizetype kHeader = 80;
constexpr qsizetype kFacet = 50; // normal, three corners, attribute count

static_assert(std::endian::native == std::endian::little, "STL is little-endian; the floats are copied as they are");

// The normal of the triangle a, b, c from its winding, in double precision so that thin triangles
// keep their direction.
void windingNormal(const float *a, const float *b, const float *c, float *normal)
{
    const double u[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double v[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    // A length of zero (a flat triangle) or of infinity (coordinates so far apart that the
    // products overflow) leaves a zero normal.
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int k = 0; k < 3; ++k)
        normal[k] = length > 0 && std::isfinite(length) ? float(n[k] / length) : 0.0f;
}

// The 80 bytes before the facets: never "solid" first, which readers take for an ASCII file.
QByteArray header(const QString &sceneName)
{
    QString text = QStringLiteral("Plovera ") + sceneName;
    for (QChar &c : text)
        if (c.unicode() < 0x20)
            c = u' ';
    // Drops the last character until the UTF-8 fits, taking a surrogate pair as one character so
    // no half pair is left.
    while (text.toUtf8().size() > kHeader) // whole characters only
        text.chop(text.size() > 1 && text.back().isLowSurrogate() ? 2 : 1);
    // Padded with spaces to exactly 80 bytes.
    return text.toUtf8().leftJustified(kHeader, ' ');
}

} // namespace

MeshWriteResult writeStl(MeshScene &&scene, const QString &path)
{
    std::uint64_t facets = 0;
    for (const MeshComponent &component : scene.components)
        for (const MeshPart &part : component.parts)
            facets += part.triangleCount();
    // The count field of a binary STL is an unsigned 32-bit integer.
    if (facets > 0xffffffffu)
        return {QStringLiteral("%1: too many triangles for an STL file (4,294,967,295 at most)").arg(path)};

    const FileWriteResult written = writeFileAtomically(path, [&](FileSink &sink) {
        ByteBuffer out(kFilePiece, &sink);
        const QByteArray head = header(scene.name);
        out.append(head.constData(), head.size());
        const auto count = std::uint32_t(facets);
        out.append(reinterpret_cast<const char *>(&count), 4);
        for (MeshComponent &component : scene.components) {
            for (MeshPart &part : component.parts) {
                const float *p = part.positions.data();
                const std::uint32_t *index = part.indices.data();
                for (size_t t = 0; t < part.triangleCount(); ++t, index += 3) {
                    float facet[12];
                    const float *corner[3] = {p + 3 * size_t(index[0]), p + 3 * size_t(index[1]),
                                              p + 3 * size_t(index[2])};
                    windingNormal(corner[0], corner[1], corner[2], facet);
                    for (int k = 0; k < 3; ++k)
                        std::memcpy(facet + 3 + 3 * k, corner[k], 3 * sizeof(float));
                    // Takes room for one facet in the buffer, fills it in place and commits it.
                    char *at = out.room(kFacet);
                    // The first 48 bytes are the twelve floats: the normal, then the three
                    // corners.
                    std::memcpy(at, facet, sizeof facet);
                    // The two-byte attribute count is zero.
                    at[48] = at[49] = 0;
                    out.commit(kFacet);
                }
            }
            // The arrays go as soon as they are written.
            std::vector<MeshPart>().swap(component.parts);
        }
        return out.flush();
    });
    // A failure is reported with the output path in front of the reason.
    return {written.ok() ? QString() : QStringLiteral("%1: %2").arg(path, written.detail)};
}
