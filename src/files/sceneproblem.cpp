#include "files/sceneproblem.h"

namespace {

// The first word of the shape's parameter line: its key.
QString paramKey(const QString &params, int paramLine)
{
    const QString line = params.section(QStringLiteral("\r\n"), paramLine, paramLine);
    return line.trimmed().section(QLatin1Char(' '), 0, 0);
}

} // namespace

SceneProblemPlace sceneProblemPlace(const Scene &scene, const VrmlLineMap &lines, const VrmlProblemSite &site)
{
    // The line of the text the problem is on, or else the line its component starts on: textures
    // and inlined files are loaded after reading, away from any line.
    const bool ownLine = site.inText && site.line > 0;
    if (!ownLine && site.nodeLine <= 0)
        return {};
    const VrmlLineSource source = lines.at(ownLine ? site.line : site.nodeLine);
    if (source.component < 0 || size_t(source.component) >= scene.size())
        return {};
    const GeometryRecord &r = scene[size_t(source.component)];

    SceneProblemPlace place;
    place.component = source.component;
    if (ownLine) {
        if (source.group)
            place.group = QString::fromLatin1(source.group);
        if (place.group == QLatin1String("shapeParams"))
            place.paramKey = paramKey(r.ShapeParams, source.paramLine);
    } else if (site.depth == 0 && site.fileProblem) {
        // The component's own texture, or the file it inlines.
        place.group = r.ShapeKind == ShapeKind::External ? QStringLiteral("shapeParams") : QStringLiteral("texture");
    } else if (!site.inText || site.depth > 0) {
        return {};
    }
    return place;
}
