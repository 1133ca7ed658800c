/*
 * Turns a MeshScene into an assimp aiScene and has assimp's exporter write it as OBJ or PLY.
 * writeWithAssimp makes the root node and hands the scene to one of two builders. perPart gives
 * OBJ one node per component and one mesh and material per part. merged gives PLY one mesh for
 * everything, coloured per vertex. Both copy each part's arrays into assimp's and then free them,
 * so the MeshScene passed in ends up with no geometry. The exporter renders the aiScene into
 * in-memory blobs, and writeFilesAtomically writes them together, the main file last.
 */
#include "export/assimpwriter.h"

#include "export/textureaddress.h"
#include "io/atomicfile.h"

#include <assimp/Exporter.hpp>
#include <assimp/config.h>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <memory>

namespace {

// Maps the format to the id assimp's exporter knows it by; any other format gets no id.
const char *exporterId(MeshFormat format)
{
    switch (format) {
    case MeshFormat::Obj:
        return "obj";
    case MeshFormat::Ply:
        return "ply";
    default:
        return nullptr;
    }
}

// assimp strings hold UTF-8, so names outside ASCII keep their characters.
aiString text(const QString &s)
{
    return aiString(s.toUtf8().toStdString());
}

// Names after a component, each name once: OBJ finds materials by name, and takes groups of one
// name for one group.
class UniqueNames
{
public:
    // Control characters in the name become spaces. The cleaned name is then given back as it is,
    // or as "name (2)", "name (3)" and so on, whichever is free first. Taking "Box" three times
    // gives "Box", "Box (2)" and "Box (3)". If a component literally named "Box (2)" was taken
    // before, the second "Box" becomes "Box (3)".
    QString take(QString component)
    {
        // A line break would end the name's line in OBJ and MTL.
        for (QChar &c : component)
            if (c.unicode() < 0x20)
                c = u' ';
        QString name = component;
        for (int n = 2; m_used.contains(name); ++n)
            name = QStringLiteral("%1 (%2)").arg(component).arg(n);
        m_used.insert(name);
        return name;
    }

private:
    QSet<QString> m_used;
};

// Builds one assimp material from a part's colours, held by the caller until it is handed to the
// scene. A texture is named by the address textureAddress gives for it and folder, the output's
// own folder.
aiMaterial *material(const MeshMaterial &m, const QString &name, const QString &folder)
{
    auto *out = new aiMaterial;
    const aiString materialName = text(name);
    out->AddProperty(&materialName, AI_MATKEY_NAME);
    // A shape drawn in one flat colour stays a lit colour: OBJ readers mostly ignore emissive ones.
    const aiColor3D diffuse(m.diffuse[0], m.diffuse[1], m.diffuse[2]);
    const aiColor3D emissive(m.emissive[0], m.emissive[1], m.emissive[2]);
    const aiColor3D specular(m.specular[0], m.specular[1], m.specular[2]);
    out->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    out->AddProperty(&emissive, 1, AI_MATKEY_COLOR_EMISSIVE);
    out->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    // OBJ holds an OpenGL exponent, VRML 0 to 1.
    const float shininess = m.shininess * 128;
    out->AddProperty(&shininess, 1, AI_MATKEY_SHININESS);
    out->AddProperty(&m.alpha, 1, AI_MATKEY_OPACITY);
    // assimp reads the two-sided flag as an int, so the bool is stored as 0 or 1.
    const int twoSided = m.twoSided ? 1 : 0;
    out->AddProperty(&twoSided, 1, AI_MATKEY_TWOSIDED);
    if (!m.texture.isEmpty()) {
        const aiString address = text(textureAddress(m.texture, folder));
        out->AddProperty(&address, AI_MATKEY_TEXTURE_DIFFUSE(0));
        // Each texture direction either repeats or stops at the edge, as the part asks.
        const int wrapS = m.repeatS ? aiTextureMapMode_Wrap : aiTextureMapMode_Clamp;
        const int wrapT = m.repeatT ? aiTextureMapMode_Wrap : aiTextureMapMode_Clamp;
        out->AddProperty(&wrapS, 1, AI_MATKEY_MAPPINGMODE_U_DIFFUSE(0));
        out->AddProperty(&wrapT, 1, AI_MATKEY_MAPPINGMODE_V_DIFFUSE(0));
    }
    return out;
}

template <typename T>
void release(std::vector<T> &v)
{
    // Swapping with an empty vector gives the memory back, where clear() would keep it as
    // capacity, so a large scene's arrays are freed as soon as they are copied.
    std::vector<T>().swap(v);
}

// Room for the given number of vertices and triangles; the caller fills it.
aiMesh *newMesh(const QString &name, unsigned materialIndex, size_t vertices, size_t faces, bool uvs, bool colours)
{
    // Every array is sized for the given counts, UVs with two components each, colours only when
    // asked for. The faces are left empty, so fill must set every one of them before the mesh is
    // exported.
    auto *out = new aiMesh;
    out->mName = text(name);
    out->mMaterialIndex = materialIndex;
    out->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    out->mNumVertices = unsigned(vertices);
    out->mVertices = new aiVector3D[vertices];
    out->mNormals = new aiVector3D[vertices];
    if (uvs) {
        out->mTextureCoords[0] = new aiVector3D[vertices];
        out->mNumUVComponents[0] = 2;
    }
    if (colours)
        out->mColors[0] = new aiColor4D[vertices];
    out->mNumFaces = unsigned(faces);
    out->mFaces = new aiFace[faces];
    return out;
}

// Copies the part into mesh from vertex and face firstVertex and firstFace on, and lets go of it.
void fill(aiMesh *mesh, MeshPart &part, unsigned firstVertex, unsigned firstFace)
{
    const auto vertices = unsigned(part.vertexCount());
    for (unsigned v = 0; v < vertices; ++v) {
        // Positions and normals are flat x, y, z triples, three floats per vertex.
        mesh->mVertices[firstVertex + v].Set(part.positions[3 * v], part.positions[3 * v + 1],
                                             part.positions[3 * v + 2]);
        mesh->mNormals[firstVertex + v].Set(part.normals[3 * v], part.normals[3 * v + 1], part.normals[3 * v + 2]);
    }
    // A mesh made without UVs ignores the part's; a part without UVs leaves those slots as they
    // were allocated.
    if (mesh->mTextureCoords[0] && !part.uvs.empty()) {
        for (unsigned v = 0; v < vertices; ++v)
            mesh->mTextureCoords[0][firstVertex + v].Set(part.uvs[2 * v], part.uvs[2 * v + 1], 0);
    }
    // Colours give every vertex of the part its diffuse colour together with the part's alpha.
    if (mesh->mColors[0]) {
        const MeshMaterial &m = part.material;
        std::fill_n(mesh->mColors[0] + firstVertex, vertices,
                    aiColor4D(m.diffuse[0], m.diffuse[1], m.diffuse[2], m.alpha));
    }
    const auto faces = unsigned(part.triangleCount());
    for (unsigned f = 0; f < faces; ++f) {
        aiFace &face = mesh->mFaces[firstFace + f];
        face.mNumIndices = 3;
        // Indices are local to the part, so they are shifted by where its vertices start: in a
        // part that begins at vertex 100, local index 5 becomes 105.
        face.mIndices = new unsigned[3]{firstVertex + part.indices[3 * f], firstVertex + part.indices[3 * f + 1],
                                        firstVertex + part.indices[3 * f + 2]};
    }
    // Freed once copied, so the scene is never held twice in memory.
    release(part.positions);
    release(part.normals);
    release(part.uvs);
    release(part.indices);
}

template <typename T>
void take(std::vector<T *> &list, T **&array, unsigned &count)
{
    // Copies the pointers into a new array sized to the list; the aiScene's array holds them from
    // here on, and the vector was only for building.
    count = unsigned(list.size());
    array = new T *[list.size()];
    std::copy(list.begin(), list.end(), array);
}

// One node, mesh and material per part.
void perPart(MeshScene &scene, MeshFormat format, const QString &folder, aiScene &out)
{
    std::vector<aiMesh *> meshes;
    std::vector<aiMaterial *> materials;
    std::vector<aiNode *> nodes;
    UniqueNames materialNames;
    UniqueNames groupNames;
    for (MeshComponent &component : scene.components) {
        // OBJ reads same-named groups back as one group. Each component's name is therefore made
        // unique and stored back into the component, and the material names below follow it.
        if (format == MeshFormat::Obj)
            component.name = groupNames.take(component.name);
        auto *node = new aiNode(component.name.toUtf8().toStdString());
        node->mParent = out.mRootNode;
        node->mNumMeshes = unsigned(component.parts.size());
        node->mMeshes = new unsigned[node->mNumMeshes];
        for (size_t p = 0; p < component.parts.size(); ++p) {
            MeshPart &part = component.parts[p];
            // Each part gets its own material, named after the component: a component of three
            // parts gives "Name", "Name (2)" and "Name (3)".
            materials.push_back(material(part.material, materialNames.take(component.name), folder));
            // The mesh's index is the one it takes when it is pushed below.
            node->mMeshes[p] = unsigned(meshes.size());
            aiMesh *mesh = newMesh(component.name, unsigned(materials.size() - 1), part.vertexCount(),
                                   part.triangleCount(), !part.uvs.empty(), false);
            fill(mesh, part, 0, 0);
            meshes.push_back(mesh);
        }
        nodes.push_back(node);
        component.parts.clear();
    }
    if (materials.empty()) // exporters expect one material at least
        materials.push_back(material(MeshMaterial(), QStringLiteral("default"), folder));
    take(meshes, out.mMeshes, out.mNumMeshes);
    take(materials, out.mMaterials, out.mNumMaterials);
    take(nodes, out.mRootNode->mChildren, out.mRootNode->mNumChildren);
}

// Everything in one mesh: the format keeps no more (and assimp's merging of many meshes takes time
// that grows with their square).
void merged(MeshScene &scene, MeshFormat format, const QString &folder, aiScene &out)
{
    // Totals first, so that the single mesh's arrays are allocated once.
    size_t vertices = 0;
    size_t faces = 0;
    for (const MeshComponent &component : scene.components)
        for (const MeshPart &part : component.parts) {
            vertices += part.vertexCount();
            faces += part.triangleCount();
        }
    // The one material takes MeshMaterial's defaults and the scene's name; the parts' colours go
    // on the vertices instead.
    std::vector<aiMaterial *> materials{material(MeshMaterial(), scene.name, folder)};
    take(materials, out.mMaterials, out.mNumMaterials);
    // With no triangles, the scene keeps its one material but has no mesh, and the root node
    // refers to none.
    if (faces == 0)
        return;
    aiMesh *mesh = newMesh(scene.name, 0, vertices, faces, false, format == MeshFormat::Ply);
    unsigned firstVertex = 0;
    unsigned firstFace = 0;
    for (MeshComponent &component : scene.components) {
        for (MeshPart &part : component.parts) {
            const auto partVertices = unsigned(part.vertexCount());
            const auto partFaces = unsigned(part.triangleCount());
            // Parts follow one another in the mesh, and the running offsets keep each part's
            // indices pointing into its own vertices.
            fill(mesh, part, firstVertex, firstFace);
            firstVertex += partVertices;
            firstFace += partFaces;
        }
        component.parts.clear();
    }
    std::vector<aiMesh *> meshes{mesh};
    take(meshes, out.mMeshes, out.mNumMeshes);
    out.mRootNode->mNumMeshes = 1;
    out.mRootNode->mMeshes = new unsigned[1]{0};
}

} // namespace

MeshWriteResult writeWithAssimp(MeshScene &&scene, const QString &path, MeshFormat format)
{
    const QFileInfo output(path);
    const QString folder = output.absolutePath();
    auto assimp = std::make_unique<aiScene>();
    // The root node carries the scene's name; perPart hangs component nodes on it, and merged
    // gives it the mesh.
    assimp->mRootNode = new aiNode(scene.name.toUtf8().toStdString());
    if (format == MeshFormat::Ply)
        merged(scene, format, folder, *assimp);
    else
        perPart(scene, format, folder, *assimp);

    Assimp::Exporter exporter;
    Assimp::ExportProperties properties;
    // The blob carries the output's name, so that a second file (.mtl) is named after it.
    properties.SetPropertyString(AI_CONFIG_EXPORT_BLOB_NAME, output.fileName().toUtf8().toStdString());
    // The zero asks for no post-processing steps, so the scene is exported as built.
    const aiExportDataBlob *blob = exporter.ExportToBlob(assimp.get(), exporterId(format), 0, &properties);
    // The aiScene is freed as soon as the blob exists, and with it the meshes, materials and nodes
    // it was given; the blob stays with the exporter.
    assimp.reset();
    if (!blob)
        return {QStringLiteral("%1: cannot be written: %2").arg(path, QString::fromUtf8(exporter.GetErrorString()))};

    // The second files (.mtl) and the main one take their names together, the main one last.
    QList<FilePart> parts;
    // Extra files, such as an OBJ's .mtl, follow the main blob in its next chain; only their file
    // names are kept, placed in the output's folder.
    for (const aiExportDataBlob *extra = blob->next; extra; extra = extra->next) {
        const QString name = QFileInfo(QString::fromUtf8(extra->name.C_Str())).fileName();
        // fromRawData copies nothing: the bytes stay the exporter's, so the exporter must still
        // exist when writeFilesAtomically runs below.
        parts.append({QDir(folder).filePath(name),
                      QByteArray::fromRawData(static_cast<const char *>(extra->data), qsizetype(extra->size))});
    }
    parts.append({path, QByteArray::fromRawData(static_cast<const char *>(blob->data), qsizetype(blob->size))});
    const FileWriteResult written = writeFilesAtomically(parts);
    if (!written.ok())
        return {QStringLiteral("%1: %2").arg(written.path, written.detail)};
    return {};
}
