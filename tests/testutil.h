#pragma once

#include "scene/geometryrecord.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

inline QByteArray readFixture(const QString &name)
{
    QFile f(QStringLiteral(PLOVERA_TEST_DATA "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

inline QByteArray readAllOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAllTo(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

inline Scene startupScene()
{
    GeometryRecord def;
    InitDefaultRecord(def);
    return MakeInitialScene(def);
}

// A component named name of kind, as the editor adds one: the default record with the kind's own
// parameters.
inline GeometryRecord namedComponent(const QString &name, std::int16_t kind = ShapeKind::Cone)
{
    GeometryRecord r;
    InitDefaultRecord(r);
    r.Name = name;
    r.ShapeKind = kind;
    r.ShapeParams = DefaultShapeParams(kind);
    return r;
}

// A component of the start-up scene's kind of record: a shape of kind with its parameters, at a
// position ("1 0 0"), in a colour ("1 0 0").
inline GeometryRecord makeComponent(std::int16_t kind, const QString &params, const QString &position,
                                    const QString &colour = QStringLiteral("1 1 1"))
{
    GeometryRecord r = startupScene().front();
    r.ShapeKind = kind;
    r.ShapeParams = params;
    const QStringList at = position.split(QLatin1Char(' '));
    r.Position = {SettingValue(at.value(0)), SettingValue(at.value(1)), SettingValue(at.value(2)), kTrue};
    const QStringList rgb = colour.split(QLatin1Char(' '));
    r.Color1 = {SettingValue(rgb.value(0)), SettingValue(rgb.value(1)), SettingValue(rgb.value(2)), kTrue};
    return r;
}
