#include "editor/propertyrows.h"

#include "scene/params.h"

namespace {

QString mark(bool on)
{
    return on ? QStringLiteral("○") : QStringLiteral("×");
}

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

QString row(const QString &label, int tabs, const QString &value)
{
    return label + QString(tabs, QLatin1Char('\t')) + QStringLiteral("| ") + value;
}

QString kindName(std::int16_t kind)
{
    switch (kind) {
    case ShapeKind::Undefined:
        return QStringLiteral("未定義");
    case ShapeKind::Sphere:
        return QStringLiteral("球");
    case ShapeKind::Cylinder:
        return QStringLiteral("円柱");
    case ShapeKind::Cone:
        return QStringLiteral("円錐");
    case ShapeKind::Box:
        return QStringLiteral("箱");
    case ShapeKind::External:
        return QStringLiteral("別ファイル");
    default:
        return QString();
    }
}

// The key of ShapeParams that row 10 or 11 shows, or the empty text.
QString paramKey(std::int16_t kind, int rowNumber)
{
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
    static const char *const kFixed[] = {"名前",   "位置",   "回転",   "倍率",      "通常色",
                                         "鏡面色", "発光色", "透明度", "テクスチャ"};
    if (rowNumber >= 0 && rowNumber < 9)
        return QString::fromUtf8(kFixed[rowNumber]);
    if (kindName(r.ShapeKind).isEmpty())
        return QString();
    if (rowNumber == 9)
        return QStringLiteral("形");
    if (r.ShapeKind == ShapeKind::External)
        return rowNumber == 10 ? paramLabel(r.ShapeKind, QString()) : QString();
    return paramLabel(r.ShapeKind, paramKey(r.ShapeKind, rowNumber));
}

QStringList propertyRows(const GeometryRecord &r)
{
    const auto label = [&r](int n) { return propertyRowLabel(r, n); };
    QStringList rows{
        row(QStringLiteral("－") + label(0), 2, r.Name),
        row(QStringLiteral("－") + label(1), 2, vector(r.Position)),
        row(mark(r.Rotation.Enabled == kTrue) + label(2), 2,
            joined({&r.Rotation.X, &r.Rotation.Y, &r.Rotation.Z, &r.Rotation.Angle})),
        row(mark(r.Scale.Enabled == kTrue) + label(3), 2, vector(r.Scale)),
        row(mark(r.Color1.Enabled == kTrue) + label(4), 1, vector(r.Color1)),
        row(mark(r.Color2.Enabled == kTrue) + label(5), 1, vector(r.Color2)),
        row(mark(r.Color3.Enabled == kTrue) + label(6), 1, vector(r.Color3)),
        row(mark(r.Transparency.Enabled == kTrue) + label(7), 1, r.Transparency.Value.toText()),
        row(mark(r.Texture.Enabled != kFalse) + label(8), 1, r.Texture.Url),
    };
    const QString kind = kindName(r.ShapeKind);
    if (kind.isEmpty())
        return rows;
    rows << row(QStringLiteral("－") + label(9), 2, kind);
    // The shape's parameters, or the file's address, under the kind.
    for (int n = 10; n <= 11; ++n) {
        if (label(n).isEmpty())
            continue;
        const QString value =
            r.ShapeKind == ShapeKind::External ? r.ShapeParams : GetParam(r.ShapeParams, paramKey(r.ShapeKind, n));
        rows << row(QStringLiteral("　－") + label(n), 1, value);
    }
    return rows;
}

QString componentListName(const GeometryRecord &record)
{
    return record.Name.isEmpty() ? QStringLiteral("(名称未定義)") : record.Name;
}
