#pragma once

#include "scene/settingvalue.h"

#include <QString>

#include <cstdint>
#include <vector>

using Flag = std::int16_t;
constexpr Flag kTrue = -1;
constexpr Flag kFalse = 0;

struct Vector3Setting
{
    SettingValue X, Y, Z;
    Flag Enabled = kFalse;
    friend bool operator==(const Vector3Setting &, const Vector3Setting &) = default;
};

struct RotationSetting
{
    SettingValue X, Y, Z;
    SettingValue Angle;
    Flag Enabled = kFalse;
    friend bool operator==(const RotationSetting &, const RotationSetting &) = default;
};

struct ScalarSetting
{
    SettingValue Value;
    Flag Enabled = kFalse;
    friend bool operator==(const ScalarSetting &, const ScalarSetting &) = default;
};

// The only group whose flag comes first (the scene file keeps this order).
struct TextureSetting
{
    Flag Enabled = kFalse;
    QString Url;
    std::int16_t RepeatS = 0; // 0 "無効", 1 "False", 2 "True"
    std::int16_t RepeatT = 0;
    friend bool operator==(const TextureSetting &, const TextureSetting &) = default;
};

namespace ShapeKind {
constexpr std::int16_t Undefined = -1; // also marks a record that is to be removed
constexpr std::int16_t Sphere = 0;
constexpr std::int16_t Cylinder = 1;
constexpr std::int16_t Cone = 2;
constexpr std::int16_t Box = 3;
constexpr std::int16_t External = 4;
} // namespace ShapeKind

// One component. A default-constructed record is the "fresh" record: every text empty, every slot
// holding nothing, every flag 0.
struct GeometryRecord
{
    QString Name;
    QString Reserved;
    Vector3Setting Position;
    RotationSetting Rotation;
    Vector3Setting Scale;
    Vector3Setting Color1; // diffuseColor, shown as "通常色"
    Vector3Setting Color2; // emissiveColor, shown as "鏡面色"
    Vector3Setting Color3; // specularColor, shown as "発光色"
    ScalarSetting Transparency;
    TextureSetting Texture;
    std::int16_t ShapeKind = 0;
    QString ShapeParams;
    friend bool operator==(const GeometryRecord &, const GeometryRecord &) = default;
};

// An array of records indexed from 0. Copying it copies every record.
using Scene = std::vector<GeometryRecord>;

// The most records a scene can hold: its last index must fit a 16-bit integer.
constexpr int kMaxComponents = 32768;

// The ShapeParams text a kind starts with when it is chosen (the empty text for -1, 4 and unknown codes).
QString DefaultShapeParams(std::int16_t kind);

// Fills the template from which every new component starts.
void InitDefaultRecord(GeometryRecord &defaultRecord);

// The scene the program starts with and New makes: one cone "部品 1" of half the usual size.
Scene MakeInitialScene(const GeometryRecord &defaultRecord);

// Removes every record of ShapeKind -1, keeping the order. Never leaves the array empty: when every
// record goes, a single fresh record of kind -1 remains.
void CompactScene(Scene &scratchScene);
