#pragma once

#include "scene/geometryrecord.h"

#include <QByteArray>
#include <QFile>
#include <QString>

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
