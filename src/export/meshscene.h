#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// How one part of a component looks, as the preview draws it.
struct MeshMaterial
{
    float diffuse[3] = {0.8f, 0.8f, 0.8f};
    float emissive[3] = {0, 0, 0};
    float specular[3] = {0, 0, 0};
    float shininess = 0.2f; // 0 to 1, as VRML has it
    float alpha = 1;        // 1 - transparency
    bool lit = true;        // false: drawn in the diffuse colour alone (a shape without appearance)
    bool twoSided = false;  // a surface seen from both sides (VRML "solid FALSE")
    QString texture;        // absolute path of the image; empty without a texture (or when it is missing)
    bool repeatS = true;
    bool repeatT = true;

    friend bool operator==(const MeshMaterial &, const MeshMaterial &) = default;
};

// The triangles of one component that share a material: vertices in world coordinates (metres,
// Y up), counter-clockwise seen from the front.
struct MeshPart
{
    MeshMaterial material;
    std::vector<float> positions;       // x y z per vertex
    std::vector<float> normals;         // x y z per vertex, unit length
    std::vector<float> uvs;             // u v per vertex (origin bottom left), only with a texture
    std::vector<std::uint32_t> indices; // three per triangle

    std::size_t vertexCount() const { return positions.size() / 3; }
    std::size_t triangleCount() const { return indices.size() / 3; }
};

// One component of the scene: its name and its parts (usually one).
struct MeshComponent
{
    QString name;
    std::vector<MeshPart> parts;
};

struct MeshScene
{
    QString name;                          // the scene's own name (the input file's base name)
    std::vector<MeshComponent> components; // those that have triangles, in scene order
    QStringList warnings;                  // shapes left out ("NAME: what"), each once or more
};

// What a writer of meshes did: ok, or why not, naming the file.
struct MeshWriteResult
{
    QString detail; // "a.glb: no space left on the device"; empty when every file is written
    bool ok() const { return detail.isEmpty(); }
};
