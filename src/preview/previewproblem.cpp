#include "preview/previewproblem.h"

#include "files/vrmlwriter.h"
#include "scene/params.h"
#include "scene/recordfields.h"

#include <QCoreApplication>

namespace {

// The context of these texts in the translations.
struct PreviewProblem
{
    Q_DECLARE_TR_FUNCTIONS(PreviewProblem)
};

QString reasonText(VrmlProblem problem, bool property)
{
    switch (problem) {
    case VrmlProblem::NotANumber:
        return PreviewProblem::tr("数値ではありません");
    case VrmlProblem::MissingFile:
        return PreviewProblem::tr("ファイルが見つかりません");
    case VrmlProblem::BadFile:
        return PreviewProblem::tr("ファイルを読み込めません");
    case VrmlProblem::OutOfRange:
        return PreviewProblem::tr("値が大きすぎて表示できません");
    case VrmlProblem::Other:
        break;
    }
    return property ? PreviewProblem::tr("読み取れない値があります") : PreviewProblem::tr("表示できない部分があります");
}

// The first word of the shape's parameter line: its key.
QString paramKey(const QString &params, int paramLine)
{
    const QString line = params.section(QStringLiteral("\r\n"), paramLine, paramLine);
    return line.trimmed().section(QLatin1Char(' '), 0, 0);
}

QString propertyOf(const GeometryRecord &r, const VrmlLineSource &source)
{
    if (!source.group)
        return QString();
    const QString group = QString::fromLatin1(source.group);
    if (group == QLatin1String("shapeParams")) {
        const QString label = paramLabel(r.ShapeKind, paramKey(r.ShapeParams, source.paramLine));
        return label.isEmpty() ? recordGroupLabel(group) : label;
    }
    return recordGroupLabel(group);
}

bool isFileProblem(VrmlProblem problem)
{
    return problem == VrmlProblem::MissingFile || problem == VrmlProblem::BadFile;
}

} // namespace

QString previewProblemText(const Scene &scene, const VrmlLineMap &lines, const QString &path,
                           const VrmlWarning &warning)
{
    // The line of the preview file the problem is on, or else the line its component starts on:
    // textures and inlined files are loaded after reading, away from any line.
    const bool ownLine = warning.file == path && warning.line > 0;
    if (!ownLine && warning.nodeLine <= 0)
        return QString();
    const VrmlLineSource source = lines.at(ownLine ? warning.line : warning.nodeLine);
    if (source.component < 0 || size_t(source.component) >= scene.size())
        return QString();
    const GeometryRecord &r = scene[size_t(source.component)];

    QString property;
    if (ownLine) {
        property = propertyOf(r, source);
    } else if (warning.depth == 0 && isFileProblem(warning.problem)) {
        // The component's own texture, or the file it inlines.
        property = r.ShapeKind == ShapeKind::External ? paramLabel(r.ShapeKind, QString())
                                                      : recordGroupLabel(QStringLiteral("texture"));
    } else if (warning.file != path || warning.depth > 0) {
        return QString();
    }

    QString name = r.Name;
    name.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString who = name.isEmpty() ? PreviewProblem::tr("部品 %1").arg(source.component + 1)
                                       : PreviewProblem::tr("「%1」").arg(name);
    const QString reason = reasonText(warning.problem, !property.isEmpty());
    return property.isEmpty() ? PreviewProblem::tr("%1: %2").arg(who, reason)
                              : PreviewProblem::tr("%1の%2: %3").arg(who, property, reason);
}
