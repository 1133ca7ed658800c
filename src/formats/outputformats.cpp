/*
 * Answers questions about kOutputFormats by scanning its rows in order: the format a path's suffix
 * names, the row of a mesh format, the files an output is made of, and the mesh formats with their
 * translated dialog filters. Two compile-time checks keep the table in the shape these lookups
 * assume, so outputFormatOf can treat a missing row as impossible. Suffixes are compared in lower
 * case, and the filter lookups compare translated text.
 */
#include "formats/outputformats.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// A row the readers of the table could not take is a build error, not a run-time surprise.
constexpr bool rowsAgree()
{
    // Mesh kind and a mesh format come together or not at all; a mesh row also needs a dialog
    // filter and a drawing function, which meshFormats and the converter rely on.
    for (const OutputFormat &row : kOutputFormats) {
        const bool meshes = row.kind == OutputKind::Meshes;
        if (meshes != row.mesh.has_value() || (meshes && (!row.filter || !row.drawn())))
            return false;
    }
    return true;
}
static_assert(rowsAgree(),
              "a mesh row has a mesh format, a filter and a drawing function; no other row has a mesh format");

constexpr bool eachMeshFormatOnce()
{
    // Walks MeshFormat by its integer values from Glb to WebPage, so those must stay its first and
    // last enumerators.
    for (int format = int(MeshFormat::Glb); format <= int(MeshFormat::WebPage); ++format) {
        int rows = 0;
        // An empty optional compares unequal to every format, so non-mesh rows count for none.
        for (const OutputFormat &row : kOutputFormats)
            rows += row.mesh == MeshFormat(format) ? 1 : 0;
        if (rows != 1)
            return false;
    }
    return true;
}
static_assert(eachMeshFormatOnce(), "every mesh format has one row");

QString suffixOf(const QString &path)
{
    // QFileInfo takes what follows the last dot of the file name: "scene.v2.GLB" gives "glb", and
    // a name without a dot gives an empty suffix that no row has.
    return QFileInfo(path).suffix().toLower();
}

} // namespace

const OutputFormat *outputFormatOfPath(const QString &path)
{
    const QString suffix = suffixOf(path);
    // Rows are scanned in table order, so "wrl" finds the Vrml row, never VrmlMeshes.
    for (const OutputFormat &row : kOutputFormats)
        if (suffix == QLatin1StringView(row.suffix))
            return &row;
    return nullptr;
}

const OutputFormat &outputFormatOf(MeshFormat format)
{
    for (const OutputFormat &row : kOutputFormats)
        if (row.mesh == format)
            return row;
    Q_UNREACHABLE(); // eachMeshFormatOnce()
}

QStringList outputFiles(const QString &path, const OutputFormat &format)
{
    if (!format.second)
        return {path};
    const QFileInfo file(path);
    // completeBaseName drops only the last suffix, and the folder is kept as path writes it rather
    // than made absolute: "out/a.b.gltf" gives "out/a.b.bin".
    const QString second = file.completeBaseName() + QLatin1Char('.') + QLatin1StringView(format.second);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return {path, slash < 0 ? second : path.left(slash + 1) + second};
}

QStringList outputSuffixes()
{
    QStringList suffixes;
    // A suffix that two rows share appears once, at the first row's place.
    for (const OutputFormat &row : kOutputFormats)
        if (!suffixes.contains(QLatin1StringView(row.suffix)))
            suffixes << QString::fromLatin1(row.suffix);
    return suffixes;
}

QList<MeshFormatInfo> meshFormats()
{
    QList<MeshFormatInfo> formats;
    for (const OutputFormat &row : kOutputFormats)
        if (row.mesh)
            formats.append(
                {*row.mesh, QString::fromLatin1(row.suffix), QCoreApplication::translate("MeshExport", row.filter)});
    return formats;
}

QString meshFormatFilters()
{
    QStringList filters;
    for (const MeshFormatInfo &info : meshFormats())
        filters << info.filter;
    filters << QCoreApplication::translate("MeshExport", "すべてのファイル(*)");
    return filters.join(QStringLiteral(";;"));
}

std::optional<MeshFormat> meshFormatOfFilter(const QString &filter)
{
    // Compares translated text, so filter must come from meshFormats in the language the program
    // has now.
    for (const MeshFormatInfo &info : meshFormats())
        if (info.filter == filter)
            return info.format;
    return std::nullopt;
}

std::optional<MeshFormat> meshFormatOfPath(const QString &path)
{
    const QString suffix = suffixOf(path);
    // Only mesh rows are searched, which is why ".wrl" here gives VrmlMeshes.
    for (const OutputFormat &row : kOutputFormats)
        if (row.mesh && suffix == QLatin1StringView(row.suffix))
            return row.mesh;
    return std::nullopt;
}
