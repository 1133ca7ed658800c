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

} // namespace

QStringList propertyRows(const GeometryRecord &r)
{
    QStringList rows{
        row(QStringLiteral("－名前"), 2, r.Name),
        row(QStringLiteral("－位置"), 2, vector(r.Position)),
        row(mark(r.Rotation.Enabled == kTrue) + QStringLiteral("回転"), 2,
            joined({&r.Rotation.X, &r.Rotation.Y, &r.Rotation.Z, &r.Rotation.Angle})),
        row(mark(r.Scale.Enabled == kTrue) + QStringLiteral("倍率"), 2, vector(r.Scale)),
        row(mark(r.Color1.Enabled == kTrue) + QStringLiteral("通常色"), 1, vector(r.Color1)),
        row(mark(r.Color2.Enabled == kTrue) + QStringLiteral("鏡面色"), 1, vector(r.Color2)),
        row(mark(r.Color3.Enabled == kTrue) + QStringLiteral("発光色"), 1, vector(r.Color3)),
        row(mark(r.Transparency.Enabled == kTrue) + QStringLiteral("透明度"), 1, r.Transparency.Value.toText()),
        row(mark(r.Texture.Enabled != kFalse) + QStringLiteral("テクスチャ"), 1, r.Texture.Url),
    };
    const QString kind = QStringLiteral("－形");
    const QString radius = QStringLiteral("　－半径");
    const QString height = QStringLiteral("　－高さ");
    switch (r.ShapeKind) {
    case ShapeKind::Undefined:
        rows << row(kind, 2, QStringLiteral("未定義"));
        break;
    case ShapeKind::Sphere:
        rows << row(kind, 2, QStringLiteral("球")) << row(radius, 1, GetParam(r.ShapeParams, QStringLiteral("radius")));
        break;
    case ShapeKind::Cylinder:
        rows << row(kind, 2, QStringLiteral("円柱"))
             << row(radius, 1, GetParam(r.ShapeParams, QStringLiteral("radius")))
             << row(height, 1, GetParam(r.ShapeParams, QStringLiteral("height")));
        break;
    case ShapeKind::Cone:
        rows << row(kind, 2, QStringLiteral("円錐"))
             << row(radius, 1, GetParam(r.ShapeParams, QStringLiteral("bottomRadius")))
             << row(height, 1, GetParam(r.ShapeParams, QStringLiteral("height")));
        break;
    case ShapeKind::Box:
        rows << row(kind, 2, QStringLiteral("箱"))
             << row(QStringLiteral("　－サイズ"), 1, GetParam(r.ShapeParams, QStringLiteral("size")));
        break;
    case ShapeKind::External:
        rows << row(kind, 2, QStringLiteral("別ファイル")) << row(QStringLiteral("　－アドレス"), 1, r.ShapeParams);
        break;
    default:
        break;
    }
    return rows;
}

QString componentListName(const GeometryRecord &record)
{
    return record.Name.isEmpty() ? QStringLiteral("(名称未定義)") : record.Name;
}
