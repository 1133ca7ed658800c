#pragma once

#include <QString>
#include <QStringList>

// Other programs' 3D models that Plovera reads through assimp (the editor's import, the converter's
// INPUT), by suffix. Only the names live here: reading them needs assimp, which the converter loads
// with its drawing module.

// The suffixes, lower case without the dot, as a file dialog lists them.
inline constexpr const char *kModelSuffixes[] = {
    "stl",     "obj", "gltf", "glb", "ply",  "3mf", "dae",     "fbx",  "3ds", "blend", "x",
    "ase",     "ifc", "lwo",  "lws", "md2",  "md3", "md5mesh", "ms3d", "off", "ac",    "b3d",
    "irrmesh", "cob", "nff",  "smd", "ogex", "xgl", "zgl",     "amf",  "dxf",
};

// The most a model may be: its file's bytes (what assimp holds in memory grows with them), and the
// triangles of every mesh placed by every node, counted before any array is made.
inline constexpr qint64 kMaxModelBytes = qint64(256) << 20;
inline constexpr std::size_t kMaxModelTriangles = 2'000'000;

// Whether path's suffix (any letter case) is one of them.
inline bool isModelPath(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || path.indexOf(QLatin1Char('/'), dot) >= 0)
        return false;
    const QString suffix = path.mid(dot + 1).toLower();
    for (const char *known : kModelSuffixes)
        if (suffix == QLatin1StringView(known))
            return true;
    return false;
}

// "*.stl *.obj …", for a file dialog's filter.
inline QString modelFilterPatterns()
{
    QStringList patterns;
    for (const char *suffix : kModelSuffixes)
        patterns << QStringLiteral("*.") + QLatin1StringView(suffix);
    return patterns.join(QLatin1Char(' '));
}
