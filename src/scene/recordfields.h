#pragma once

#include "scene/geometryrecord.h"

#include <QString>

#include <type_traits>
#include <vector>

// One leaf field of a component, as every format and message names it.
struct RecordField
{
    const char *name;  // "Position.X": the member in the scene file's English texts
    const char *group; // the JSON object that holds it ("position"), or nullptr for a member of the component
    const char *key;   // its JSON key ("x")
    const char *label; // how the editor's messages name it ("位置 (X)"), in UTF-8, before translation
};

// The field table: calls visit(field, value) for every leaf field of the record, in the scene file's
// order (which is also the order of the JSON members). value is the record's QString, SettingValue or
// std::int16_t, const for a const record. A new field, or a new format, starts here.
template <typename Record, typename Visit>
void forEachField(Record &r, Visit &&visit)
{
    static_assert(std::is_same_v<std::remove_const_t<Record>, GeometryRecord>);
    const auto field = [&visit](const char *name, const char *group, const char *key, const char *label, auto &value) {
        visit(RecordField{name, group, key, label}, value);
    };
    // clang-format off
    field("Name",               nullptr,        "name",        QT_TRANSLATE_NOOP("RecordField", "名前"),                          r.Name);
    field("Reserved",           nullptr,        "reserved",    QT_TRANSLATE_NOOP("RecordField", "予備"),                          r.Reserved);
    field("Position.X",         "position",     "x",           QT_TRANSLATE_NOOP("RecordField", "位置 (X)"),                      r.Position.X);
    field("Position.Y",         "position",     "y",           QT_TRANSLATE_NOOP("RecordField", "位置 (Y)"),                      r.Position.Y);
    field("Position.Z",         "position",     "z",           QT_TRANSLATE_NOOP("RecordField", "位置 (Z)"),                      r.Position.Z);
    field("Position.Enabled",   "position",     "enabled",     QT_TRANSLATE_NOOP("RecordField", "位置 (有効)"),                   r.Position.Enabled);
    field("Rotation.X",         "rotation",     "x",           QT_TRANSLATE_NOOP("RecordField", "回転 (X)"),                      r.Rotation.X);
    field("Rotation.Y",         "rotation",     "y",           QT_TRANSLATE_NOOP("RecordField", "回転 (Y)"),                      r.Rotation.Y);
    field("Rotation.Z",         "rotation",     "z",           QT_TRANSLATE_NOOP("RecordField", "回転 (Z)"),                      r.Rotation.Z);
    field("Rotation.Angle",     "rotation",     "angle",       QT_TRANSLATE_NOOP("RecordField", "回転 (角度)"),                   r.Rotation.Angle);
    field("Rotation.Enabled",   "rotation",     "enabled",     QT_TRANSLATE_NOOP("RecordField", "回転 (有効)"),                   r.Rotation.Enabled);
    field("Scale.X",            "scale",        "x",           QT_TRANSLATE_NOOP("RecordField", "倍率 (X)"),                      r.Scale.X);
    field("Scale.Y",            "scale",        "y",           QT_TRANSLATE_NOOP("RecordField", "倍率 (Y)"),                      r.Scale.Y);
    field("Scale.Z",            "scale",        "z",           QT_TRANSLATE_NOOP("RecordField", "倍率 (Z)"),                      r.Scale.Z);
    field("Scale.Enabled",      "scale",        "enabled",     QT_TRANSLATE_NOOP("RecordField", "倍率 (有効)"),                   r.Scale.Enabled);
    field("Color1.X",           "color1",       "x",           QT_TRANSLATE_NOOP("RecordField", "通常色 (赤)"),                   r.Color1.X);
    field("Color1.Y",           "color1",       "y",           QT_TRANSLATE_NOOP("RecordField", "通常色 (緑)"),                   r.Color1.Y);
    field("Color1.Z",           "color1",       "z",           QT_TRANSLATE_NOOP("RecordField", "通常色 (青)"),                   r.Color1.Z);
    field("Color1.Enabled",     "color1",       "enabled",     QT_TRANSLATE_NOOP("RecordField", "通常色 (有効)"),                 r.Color1.Enabled);
    field("Color2.X",           "color2",       "x",           QT_TRANSLATE_NOOP("RecordField", "鏡面色 (赤)"),                   r.Color2.X);
    field("Color2.Y",           "color2",       "y",           QT_TRANSLATE_NOOP("RecordField", "鏡面色 (緑)"),                   r.Color2.Y);
    field("Color2.Z",           "color2",       "z",           QT_TRANSLATE_NOOP("RecordField", "鏡面色 (青)"),                   r.Color2.Z);
    field("Color2.Enabled",     "color2",       "enabled",     QT_TRANSLATE_NOOP("RecordField", "鏡面色 (有効)"),                 r.Color2.Enabled);
    field("Color3.X",           "color3",       "x",           QT_TRANSLATE_NOOP("RecordField", "発光色 (赤)"),                   r.Color3.X);
    field("Color3.Y",           "color3",       "y",           QT_TRANSLATE_NOOP("RecordField", "発光色 (緑)"),                   r.Color3.Y);
    field("Color3.Z",           "color3",       "z",           QT_TRANSLATE_NOOP("RecordField", "発光色 (青)"),                   r.Color3.Z);
    field("Color3.Enabled",     "color3",       "enabled",     QT_TRANSLATE_NOOP("RecordField", "発光色 (有効)"),                 r.Color3.Enabled);
    field("Transparency.Value", "transparency", "value",       QT_TRANSLATE_NOOP("RecordField", "透明度"),                        r.Transparency.Value);
    field("Transparency.Enabled", "transparency", "enabled",   QT_TRANSLATE_NOOP("RecordField", "透明度 (有効)"),                 r.Transparency.Enabled);
    field("Texture.Enabled",    "texture",      "enabled",     QT_TRANSLATE_NOOP("RecordField", "テクスチャ (有効)"),             r.Texture.Enabled);
    field("Texture.Url",        "texture",      "url",         QT_TRANSLATE_NOOP("RecordField", "テクスチャ"),                    r.Texture.Url);
    field("Texture.RepeatS",    "texture",      "repeatS",     QT_TRANSLATE_NOOP("RecordField", "テクスチャ (S 方向の繰り返し)"), r.Texture.RepeatS);
    field("Texture.RepeatT",    "texture",      "repeatT",     QT_TRANSLATE_NOOP("RecordField", "テクスチャ (T 方向の繰り返し)"), r.Texture.RepeatT);
    field("ShapeKind",          nullptr,        "shapeKind",   QT_TRANSLATE_NOOP("RecordField", "形の種類"),                      r.ShapeKind);
    field("ShapeParams",        nullptr,        "shapeParams", QT_TRANSLATE_NOOP("RecordField", "形"),                            r.ShapeParams);
    // clang-format on
}

// Every field of the table, in its order.
const std::vector<RecordField> &recordFields();

// The label of the field named name ("Color1.X" → "通常色 (赤)"), in the program's language; the
// name itself for a name the table does not hold.
QString recordFieldLabel(const QString &name);

// How the property list names a group of fields ("position" → "位置", "color2" → "鏡面色") or a
// member of the component by its key ("shapeParams" → "形"); the text itself for one the table does
// not hold.
QString recordGroupLabel(const QString &group);

// How the scene file's English texts name a group of fields or a member by its key ("position" →
// "Position", "shapeParams" → "ShapeParams"); the text itself for one the table does not hold.
QString recordGroupName(const QString &group);
