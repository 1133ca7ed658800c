/*
 * Turns a reader warning about the preview file into a sentence that names the component, the
 * property and the reason, as the property list words them. previewProblemText finds the component
 * through the writer's line map and looks again in the edited copy when the problem lies in the
 * replaced record. It then builds the text from propertyLabel and reasonText.
 */
#include "preview/previewproblem.h"

#include "files/sceneproblem.h"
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
    // Other, and any value not matched above, gets a general text that differs by whether a
    // property was found.
    return property ? PreviewProblem::tr("読み取れない値があります") : PreviewProblem::tr("表示できない部分があります");
}

// The property as the property list names it.
QString propertyLabel(const GeometryRecord &r, const SceneProblemPlace &place)
{
    if (place.group == QLatin1String("shapeParams")) {
        const QString label = paramLabel(r.ShapeKind, place.paramKey);
        // A parameter that has no label of its own for this shape kind falls back to the label of
        // its group.
        return label.isEmpty() ? recordGroupLabel(place.group) : label;
    }
    return place.group.isEmpty() ? QString() : recordGroupLabel(place.group);
}

bool isFileProblem(VrmlProblem problem)
{
    return problem == VrmlProblem::MissingFile || problem == VrmlProblem::BadFile;
}

} // namespace

QString previewProblemText(const ShownRecords &scene, const VrmlLineMap &lines, const QString &path,
                           const VrmlWarning &warning)
{
    const VrmlProblemSite site{warning.file == path, warning.line, warning.nodeLine, warning.depth,
                               isFileProblem(warning.problem)};
    // The lines tell the component; the records of the others are the scene's own.
    SceneProblemPlace place = sceneProblemPlace(scene.base(), lines, site);
    // The base scene is searched first; when the place found is the replaced component, it is
    // located again in the edited copy.
    if (place.ok() && place.component == scene.replacedIndex())
        place = sceneProblemPlace(scene.copy(), lines, site);
    if (!place.ok())
        return QString();
    const GeometryRecord &r = scene[size_t(place.component)];
    const QString property = propertyLabel(r, place);

    QString name = r.Name;
    // Line breaks in the name become spaces so the message stays on one line; CRLF is replaced
    // first so it gives one space, not two.
    name.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // An unnamed component is numbered from 1, so component 0 reads as 部品 1.
    const QString who = name.isEmpty() ? PreviewProblem::tr("部品 %1").arg(place.component + 1)
                                       : PreviewProblem::tr("「%1」").arg(name);
    const QString reason = reasonText(warning.problem, !property.isEmpty());
    return property.isEmpty() ? PreviewProblem::tr("%1: %2").arg(who, reason)
                              : PreviewProblem::tr("%1の%2: %3").arg(who, property, reason);
}
