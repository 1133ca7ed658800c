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

// A component that is one shared shape placed in the scene: the shape, where it stands and how it
// looks. Its triangles are the shape's, each vertex taken through matrix (normals through the
// inverse transpose of its linear part; a matrix that mirrors turns the triangles round).
struct MeshPlacement
{
    int shape = -1; // into MeshScene::shapes; -1: the component is not placed so
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // shape to world, column by column
    MeshMaterial material;
};

// One component of the scene: its name and its parts (usually one), or a placement of a shared
// shape instead of parts.
struct MeshComponent
{
    QString name;
    std::vector<MeshPart> parts;
    MeshPlacement placed; // only without parts

    bool isPlaced() const { return placed.shape >= 0; }
};

struct MeshScene
{
    QString name;                          // the scene's own name (the input file's base name)
    std::vector<MeshComponent> components; // those that have triangles, in scene order
    // Shapes placed by components (only when the tessellation was asked to share them): their
    // triangles in their own coordinates, their materials unused.
    std::vector<MeshPart> shapes;
    QStringList warnings; // shapes left out ("NAME: what"), each once or more
};

// What a writer of meshes did: ok, or why not, naming the file.
struct MeshWriteResult
{
    QString detail; // "a.glb: no space left on the device"; empty when every file is written
    bool ok() const { return detail.isEmpty(); }
};
