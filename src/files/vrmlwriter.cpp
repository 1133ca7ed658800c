#include "files/vrmlwriter.h"

#include <QFile>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

class Lines
{
public:
    QString text;

    void line(int tabs, QStringView content)
    {
        text.append(QString(tabs, QLatin1Char('\t')));
        text.append(content);
        text.append(kCrLf);
    }

    // A keyword ("translation ") and its values separated by single spaces.
    void values(int tabs, QLatin1StringView keyword, std::initializer_list<const SettingValue *> parts)
    {
        QString content = keyword;
        bool first = true;
        for (const SettingValue *v : parts) {
            if (!first)
                content.append(QLatin1Char(' '));
            content.append(v->toText());
            first = false;
        }
        line(tabs, content);
    }

    void color(QLatin1StringView keyword, const Vector3Setting &c)
    {
        if (c.Enabled != kFalse)
            values(5, keyword, {&c.X, &c.Y, &c.Z});
    }
};

// A VRML string: a double quote and a backslash are escaped, nothing else.
QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The name goes into a comment line, which a line break would end.
QString commentText(const QString &name)
{
    QString text = name;
    text.replace(kCrLf, QStringLiteral(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QLatin1StringView geometryLine(std::int16_t kind)
{
    switch (kind) {
    case ShapeKind::Box:
        return QLatin1StringView("geometry Box{");
    case ShapeKind::Cone:
        return QLatin1StringView("geometry Cone{");
    case ShapeKind::Cylinder:
        return QLatin1StringView("geometry Cylinder{");
    case ShapeKind::Sphere:
        return QLatin1StringView("geometry Sphere{");
    default:
        return QLatin1StringView();
    }
}

QLatin1StringView repeatValue(std::int16_t choice)
{
    if (choice == 1)
        return QLatin1StringView("FALSE");
    if (choice == 2)
        return QLatin1StringView("TRUE");
    return QLatin1StringView();
}

void appendShape(Lines &out, const GeometryRecord &r)
{
    out.line(2, u"Shape{");
    const bool appearance = r.Transparency.Enabled != kFalse || r.Color1.Enabled != kFalse ||
                            r.Color2.Enabled != kFalse || r.Color3.Enabled != kFalse || !r.Texture.Url.isEmpty();
    if (appearance) {
        out.line(3, u"appearance Appearance{");
        out.line(4, u"material Material{");
        out.color(QLatin1StringView("diffuseColor "), r.Color1);
        out.color(QLatin1StringView("emissiveColor "), r.Color2);
        out.color(QLatin1StringView("specularColor "), r.Color3);
        if (r.Transparency.Enabled != kFalse)
            out.values(5, QLatin1StringView("transparency "), {&r.Transparency.Value});
        out.line(4, u"}");
        if (r.Texture.Enabled != kFalse) {
            out.line(4, u"texture ImageTexture{");
            out.line(5, QString(QStringLiteral("url ") + quoted(r.Texture.Url)));
            if (const auto s = repeatValue(r.Texture.RepeatS); !s.isEmpty())
                out.line(5, QString(QStringLiteral("repeatS ") + s));
            if (const auto t = repeatValue(r.Texture.RepeatT); !t.isEmpty())
                out.line(5, QString(QStringLiteral("repeatT ") + t));
            out.line(4, u"}");
        }
        out.line(3, u"}");
    }
    if (const auto geometry = geometryLine(r.ShapeKind); !geometry.isEmpty())
        out.line(3, QString(geometry));
    QString params = r.ShapeParams;
    params.replace(kCrLf, QStringLiteral("\r\n\t\t\t\t"));
    out.line(4, params);
    out.line(3, u"}");
    out.line(2, u"}");
}

} // namespace

QString VrmlText(const Scene &scene)
{
    Lines out;
    out.text.reserve(qsizetype(64 + scene.size() * 240));
    out.line(0, u"#VRML V2.0 utf8");
    for (const GeometryRecord &r : scene) {
        if (r.ShapeKind == ShapeKind::Undefined || (r.ShapeKind == ShapeKind::External && r.ShapeParams.isEmpty()))
            continue;
        out.line(0, QString(QStringLiteral("# ") + commentText(r.Name)));
        out.line(0, u"Transform{");
        out.values(1, QLatin1StringView("translation "), {&r.Position.X, &r.Position.Y, &r.Position.Z});
        if (r.Rotation.Enabled != kFalse)
            out.values(1, QLatin1StringView("rotation "), {&r.Rotation.X, &r.Rotation.Y, &r.Rotation.Z, &r.Rotation.Angle});
        if (r.Scale.Enabled != kFalse)
            out.values(1, QLatin1StringView("scale "), {&r.Scale.X, &r.Scale.Y, &r.Scale.Z});
        out.line(1, u"children[");
        if (r.ShapeKind == ShapeKind::External) {
            out.line(2, u"Inline{");
            out.line(3, QString(QStringLiteral("url ") + quoted(r.ShapeParams)));
            out.line(2, u"}");
        } else {
            appendShape(out, r);
        }
        out.line(1, u"]");
        out.line(0, u"}");
    }
    return out.text;
}

VrmlWriteResult WriteVrml(const QString &path, const Scene &scene)
{
    const QByteArray bytes = VrmlText(scene).toUtf8();
    QFile file(path);
    VrmlWriteResult result;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        result.errorText = file.errorString();
        return result;
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        result.errorText = file.errorString();
        return result;
    }
    file.close();
    if (file.error() != QFileDevice::NoError)
        result.errorText = file.errorString();
    return result;
}
