/*
 * Builds a scene by copying one default record count times and varying each copy only by its
 * index, so the same count always gives the same scene.
 */
#pragma once

#include "scene/geometryrecord.h"

// A scene of the given size with every kind of component, text slots as the dialogs store them and
// Japanese names.
inline Scene makeBenchScene(int count)
{
    GeometryRecord def;
    InitDefaultRecord(def);
    Scene scene;
    scene.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        GeometryRecord r = def;
        // The kind cycles with the index, i % 5, so the kinds take turns in order.
        const auto kind = std::int16_t(i % 5);
        r.Name = QStringLiteral("部品 %1").arg(i + 1);
        r.ShapeKind = kind;
        r.ShapeParams =
            kind == ShapeKind::External ? QStringLiteral("models\\部品%1.wrl").arg(i % 7) : DefaultShapeParams(kind);
        // x runs 0 to 99 and z 0 to -36 and then repeat, so distant components share positions.
        r.Position = {SettingValue(QString::number(i % 100)), SettingValue(QStringLiteral("0.5")),
                      SettingValue(QString::number(-(i % 37))), kTrue};
        r.Color1 = {SettingValue(QStringLiteral("0.5")), SettingValue(QStringLiteral("0.25")),
                    SettingValue(QStringLiteral("1")), kTrue};
        // Every third component is rotated, every fourth transparent, every sixth textured; index
        // 12, for one, gets all three.
        if (i % 3 == 0)
            r.Rotation = {SettingValue(QStringLiteral("0")), SettingValue(QStringLiteral("1")),
                          SettingValue(QStringLiteral("0")), SettingValue(QStringLiteral("1.57")), kTrue};
        if (i % 4 == 0)
            r.Transparency = {SettingValue(QStringLiteral("0.3")), kTrue};
        if (i % 6 == 0)
            r.Texture = {kTrue, QStringLiteral("wood.jpg"), 2, 1};
        scene.push_back(std::move(r));
    }
    return scene;
}
