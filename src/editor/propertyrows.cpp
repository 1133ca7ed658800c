/*
 * Builds the text rows of the property list for one component and the labels that name them. Each
 * row is a lead mark, a translated label, enough tabs to reach one shared column, then "| " and
 * the value. barColumn finds that column from the labels it measures, and row pads each label to
 * it. Rows 9 to 11 appear only for a shape kind that kindName knows, and paramKey picks which
 * ShapeParams entry rows 10 and 11 read.
 */
#include "editor/propertyrows.h"

#include "editor/propertydelegate.h"
#include "scene/params.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

// The context of these texts in the translations.
struct PropertyRows
{
    // Gives the anonymous struct a tr() in the "PropertyRows" context, which matches the
    // QT_TRANSLATE_NOOP entries below, so the labels are translated only when shown.
    Q_DECLARE_TR_FUNCTIONS(PropertyRows)
};

// The labels of rows 0 to 8.
const char *const kFixedLabels[] = {
    QT_TRANSLATE_NOOP("PropertyRows", "名前"),       QT_TRANSLATE_NOOP("PropertyRows", "位置"),
    QT_TRANSLATE_NOOP("PropertyRows", "回転"),       QT_TRANSLATE_NOOP("PropertyRows", "倍率"),
    QT_TRANSLATE_NOOP("PropertyRows", "通常色"),     QT_TRANSLATE_NOOP("PropertyRows", "鏡面色"),
    QT_TRANSLATE_NOOP("PropertyRows", "発光色"),     QT_TRANSLATE_NOOP("PropertyRows", "透明度"),
    QT_TRANSLATE_NOOP("PropertyRows", "テクスチャ"),
};
const char *const kKindLabel = QT_TRANSLATE_NOOP("PropertyRows", "形");

QString mark(bool on)
{
    return on ? QStringLiteral("○") : QStringLiteral("×");
}

// Each value's text, separated by single spaces: texts "1", "0" and "0" give "1 0 0".
QString joined(std::initializer_list<const SettingValue *> values)
{
    QStringList texts;
    for (const SettingValue *v : values)
        texts << v->toText();
    return texts.join(QLatin1Char(' '));
}

QString vector(const Vector3Setting &v)
{
    return joined({&v.X, &v.Y, &v.Z});
}

constexpr int kCellsPerTab = 8;

// The tab stop at or before the end of a label (as the list draws it): a tab after the label goes
// to the next one.
int stopBefore(const QString &label)
{
    // Rounds the label's width in cells down to a multiple of eight: a label of 10 cells gives 8,
    // and one of 16 gives 16.
    return int(std::floor(propertyTextCells(label) / kCellsPerTab)) * kCellsPerTab;
}

// The cell the "| " of every row starts in: 16, the second tab stop, while every label fits before
// it (the program's Japanese labels all do); otherwise the first tab stop after the widest label.
int barColumn()
{
    int column = 2 * kCellsPerTab;
    // Each label pushes the column to the stop after its own: a 20-cell label, whose stop before
    // is 16, makes it 24. Fixed labels are measured with each of the three leads, because the
    // lead's width counts as part of the label.
    const auto fit = [&column](const QString &label) { column = std::max(column, stopBefore(label) + kCellsPerTab); };
    for (const char *label : kFixedLabels) {
        for (const QString &lead : {QStringLiteral("○"), QStringLiteral("×"), QStringLiteral("－")})
            fit(lead + PropertyRows::tr(label));
    }
    fit(QStringLiteral("－") + PropertyRows::tr(kKindLabel));
    // Only these kinds' parameter labels are measured, with the indented lead of the parameter
    // rows; the external kind is measured with the empty key.
    for (const auto &[kind, key] : {std::pair{ShapeKind::Sphere, "radius"}, std::pair{ShapeKind::Cone, "height"},
                                    std::pair{ShapeKind::Box, "size"}, std::pair{ShapeKind::External, ""}})
        fit(QStringLiteral("　－") + paramLabel(kind, QLatin1StringView(key)));
    return column;
}

// The label, tabs to the bar's column, "| " and the value.
QString row(const QString &label, int column, const QString &value)
{
    // Counts tabs from the label's own stop to the column: a 6-cell label with column 16 gives (16
    // - 0) / 8 = 2 tabs, reaching 8 and then 16. At least one tab is written, so a label that
    // reaches the column still has a separator.
    const int tabs = (column - stopBefore(label)) / kCellsPerTab;
    return label + QString(std::max(tabs, 1), QLatin1Char('\t')) + QStringLiteral("| ") + value;
}

QString kindName(std::int16_t kind)
{
    switch (kind) {
    case ShapeKind::Undefined:
        return PropertyRows::tr("未定義");
    case ShapeKind::Sphere:
        return PropertyRows::tr("球");
    case ShapeKind::Cylinder:
        return PropertyRows::tr("円柱");
    case ShapeKind::Cone:
        return PropertyRows::tr("円錐");
    case ShapeKind::Box:
        return PropertyRows::tr("箱");
    case ShapeKind::External:
        return PropertyRows::tr("別ファイル");
    // An unknown kind gives the empty text, which hides rows 9 to 11 in propertyRows and
    // propertyRowLabel.
    default:
        return QString();
    }
}

// The key of ShapeParams that row 10 or 11 shows, or the empty text.
QString paramKey(std::int16_t kind, int rowNumber)
{
    // A sphere or box gets one parameter row and a cylinder or cone two; row 10 of a cone reads
    // bottomRadius rather than radius.
    if (rowNumber == 10 && (kind == ShapeKind::Sphere || kind == ShapeKind::Cylinder))
        return QStringLiteral("radius");
    if (rowNumber == 10 && kind == ShapeKind::Cone)
        return QStringLiteral("bottomRadius");
    if (rowNumber == 10 && kind == ShapeKind::Box)
        return QStringLiteral("size");
    if (rowNumber == 11 && (kind == ShapeKind::Cylinder || kind == ShapeKind::Cone))
        return QStringLiteral("height");
    return QString();
}

} // namespace

QString propertyRowLabel(const GeometryRecord &r, int rowNumber)
{
    if (rowNumber >= 0 && rowNumber < 9)
        return PropertyRows::tr(kFixedLabels[rowNumber]);
    if (kindName(r.ShapeKind).isEmpty())
        return QString();
    if (rowNumber == 9)
        return PropertyRows::tr(kKindLabel);
    // A file's row 10 is labelled through the empty key, and it has no row 11.
    if (r.ShapeKind == ShapeKind::External)
        return rowNumber == 10 ? paramLabel(r.ShapeKind, QString()) : QString();
    return paramLabel(r.ShapeKind, paramKey(r.ShapeKind, rowNumber));
}

QStringList propertyRows(const GeometryRecord &r)
{
    const auto label = [&r](int n) { return propertyRowLabel(r, n); };
    const int bar = barColumn();
    QStringList rows{
        row(QStringLiteral("－") + label(0), bar, r.Name),
        row(QStringLiteral("－") + label(1), bar, vector(r.Position)),
        row(mark(r.Rotation.Enabled == kTrue) + label(2), bar,
            joined({&r.Rotation.X, &r.Rotation.Y, &r.Rotation.Z, &r.Rotation.Angle})),
        row(mark(r.Scale.Enabled == kTrue) + label(3), bar, vector(r.Scale)),
        row(mark(r.Color1.Enabled == kTrue) + label(4), bar, vector(r.Color1)),
        row(mark(r.Color2.Enabled == kTrue) + label(5), bar, vector(r.Color2)),
        row(mark(r.Color3.Enabled == kTrue) + label(6), bar, vector(r.Color3)),
        row(mark(r.Transparency.Enabled == kTrue) + label(7), bar, r.Transparency.Value.toText()),
        row(mark(r.Texture.Enabled != kFalse) + label(8), bar, r.Texture.Url),
    };
    const QString kind = kindName(r.ShapeKind);
    if (kind.isEmpty())
        return rows;
    rows << row(QStringLiteral("－") + label(9), bar, kind);
    // The shape's parameters, or the file's address, under the kind.
    for (int n = 10; n <= 11; ++n) {
        // A row without a label, such as row 11 of a sphere, is left out.
        if (label(n).isEmpty())
            continue;
        // For a file, the address is the whole ShapeParams text; any other kind reads one entry of
        // it by the row's key.
        const QString value =
            r.ShapeKind == ShapeKind::External ? r.ShapeParams : GetParam(r.ShapeParams, paramKey(r.ShapeKind, n));
        rows << row(QStringLiteral("　－") + label(n), bar, value);
    }
    return rows;
}

QString componentListName(const GeometryRecord &record)
{
    // An unnamed component is listed under a translated placeholder.
    return record.Name.isEmpty() ? PropertyRows::tr("(名称未定義)") : record.Name;
}
