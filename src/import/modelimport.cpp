/*
 * Reads another program's model through assimp and turns it into a mesh scene, then writes that
 * scene as VRML or in another mesh format. readModel checks the file's size and its placed
 * triangle count before assimp's heavier post-processing runs, then lets a Reader turn each node
 * that places meshes into a component of parts in world coordinates. Images held inside the model
 * are written into an image folder. The two writers copy or write further files. Each file made
 * goes into a written list, and on any failure the files in that list are removed, so a refused
 * import leaves none of them behind.
 */
#include "import/modelimport.h"

#include "export/vrmlmeshwriter.h"
#include "io/atomicfile.h"
#include "io/regularfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// The triangles a face becomes: a polygon of n corners is n - 2 of them.
std::size_t trianglesOf(const aiMesh &mesh)
{
    // Runs on faces that are not yet triangulated, so the total equals what triangulation will
    // make: a quad counts 2 and a pentagon counts 3. Points and lines (fewer than 3 indices) count
    // nothing.
    std::size_t count = 0;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f)
        if (mesh.mFaces[f].mNumIndices >= 3)
            count += mesh.mFaces[f].mNumIndices - 2;
    return count;
}

// Every node that places meshes, with its whole transform; depth first, parents before children.
std::vector<std::pair<const aiNode *, aiMatrix4x4>> placedNodes(const aiScene &scene)
{
    // An explicit stack rather than recursion, so a deep hierarchy costs heap memory and not call
    // stack. The root node must not be null; readModel checks this before each call.
    std::vector<std::pair<const aiNode *, aiMatrix4x4>> nodes;
    std::vector<std::pair<const aiNode *, aiMatrix4x4>> pending{{scene.mRootNode, scene.mRootNode->mTransformation}};
    while (!pending.empty()) {
        const auto [node, transform] = pending.back();
        pending.pop_back();
        if (node->mNumMeshes > 0)
            nodes.emplace_back(node, transform);
        // Children are pushed last to first so that they pop in their own order. Each child
        // carries its parent's accumulated transform times its own, so a grandchild's transform is
        // root × child × grandchild.
        for (unsigned i = node->mNumChildren; i-- > 0;)
            pending.emplace_back(node->mChildren[i], transform * node->mChildren[i]->mTransformation);
    }
    return nodes;
}

// NaN and infinities become 0, and other values are clamped to [0, 1]: 1.5 gives 1, and -0.2 gives
// 0.
float clamped(float value)
{
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

// Alpha is dropped here; callers set it on its own.
void setColour(float target[3], const aiColor4D &colour)
{
    target[0] = clamped(colour.r);
    target[1] = clamped(colour.g);
    target[2] = clamped(colour.b);
}

// Built for one import and used at once. It holds references to the scene, the result and the
// notice, so it must not outlive them. m_images keeps each address resolving or writing only once.
class Reader
{
public:
    Reader(const QString &path, const QString &imageFolder, const aiScene &scene, ModelMeshes &result,
           const WriteNotice &notice)
        : m_path(path), m_folder(QFileInfo(path).absolutePath()), m_imageFolder(imageFolder), m_scene(scene),
          m_result(result), m_notice(notice)
    {
    }

    void read(const std::vector<std::pair<const aiNode *, aiMatrix4x4>> &nodes)
    {
        const QString base = QFileInfo(m_path).completeBaseName();
        for (const auto &[node, transform] : nodes) {
            MeshComponent component;
            component.name = QString::fromUtf8(node->mName.C_Str(), qsizetype(node->mName.length));
            // An empty name, or one starting with '<', becomes the model's base name and the count
            // of components kept so far plus one. With two components already kept for chair.obj,
            // the name is "chair 3".
            if (component.name.isEmpty() || component.name.startsWith(QLatin1Char('<')))
                component.name = QStringLiteral("%1 %2").arg(base).arg(m_result.meshes.components.size() + 1);
            for (unsigned i = 0; i < node->mNumMeshes; ++i) {
                if (node->mMeshes[i] >= m_scene.mNumMeshes)
                    continue;
                MeshPart part = partOf(*m_scene.mMeshes[node->mMeshes[i]], transform);
                // Parts without a valid triangle are dropped, and so are components without parts.
                // readModel relies on this to detect "no triangles" by an empty component list.
                if (!part.indices.empty())
                    component.parts.push_back(std::move(part));
            }
            if (!component.parts.empty())
                m_result.meshes.components.push_back(std::move(component));
        }
    }

private:
    MeshPart partOf(const aiMesh &mesh, const aiMatrix4x4 &transform)
    {
        MeshPart part;
        // An out-of-range material index keeps a default MeshMaterial.
        if (mesh.mMaterialIndex < m_scene.mNumMaterials)
            part.material = materialOf(*m_scene.mMaterials[mesh.mMaterialIndex]);
        // Vertex colours (PLY's, STL's) for a mesh of no colour of its own: their average.
        if (mesh.mColors[0] && mesh.mNumVertices > 0) {
            // Summed in double so that many vertices lose no precision. Alpha of the vertex
            // colours is ignored. A red and a blue vertex give (0.5, 0, 0.5).
            double sum[3] = {0, 0, 0};
            for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
                sum[0] += mesh.mColors[0][v].r;
                sum[1] += mesh.mColors[0][v].g;
                sum[2] += mesh.mColors[0][v].b;
            }
            for (int c = 0; c < 3; ++c)
                part.material.diffuse[c] = clamped(float(sum[c] / mesh.mNumVertices));
        }
        // A texture is kept only when the mesh has a first UV channel, since without one nothing
        // maps it.
        const bool uvs = !part.material.texture.isEmpty() && mesh.mTextureCoords[0];
        if (!part.material.texture.isEmpty() && !uvs)
            part.material.texture.clear();
        // A negative determinant means the transform mirrors, so winding must flip. The
        // inverse-transpose keeps normals perpendicular under non-uniform scale: a scale of
        // (2,1,1) scales normal x by 0.5 before renormalising.
        aiMatrix3x3 normalTransform(transform);
        const bool mirrored = normalTransform.Determinant() < 0;
        normalTransform.Inverse().Transpose();
        part.positions.reserve(std::size_t(mesh.mNumVertices) * 3);
        part.normals.reserve(std::size_t(mesh.mNumVertices) * 3);
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            const aiVector3D p = transform * mesh.mVertices[v];
            part.positions.insert(part.positions.end(), {p.x, p.y, p.z});
            aiVector3D n = mesh.mNormals ? normalTransform * mesh.mNormals[v] : aiVector3D(0, 1, 0);
            const float length = n.Length();
            // A normal that comes out zero-length or non-finite is replaced by (0,1,0).
            n = std::isfinite(length) && length > 0 ? n / length : aiVector3D(0, 1, 0);
            part.normals.insert(part.normals.end(), {n.x, n.y, n.z});
            if (uvs)
                part.uvs.insert(part.uvs.end(), {mesh.mTextureCoords[0][v].x, mesh.mTextureCoords[0][v].y});
        }
        part.indices.reserve(std::size_t(mesh.mNumFaces) * 3);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace &face = mesh.mFaces[f];
            // After post-processing, points and lines are already removed. Any face that is not a
            // triangle, or whose index is out of range, is skipped.
            if (face.mNumIndices != 3 || face.mIndices[0] >= mesh.mNumVertices ||
                face.mIndices[1] >= mesh.mNumVertices || face.mIndices[2] >= mesh.mNumVertices)
                continue; // assimp's validation refuses such a face; none reaches the arrays anyway
            // Swapping the second and third corners keeps front faces outward under a mirror:
            // (0,1,2) becomes (0,2,1).
            if (mirrored)
                part.indices.insert(part.indices.end(), {face.mIndices[0], face.mIndices[2], face.mIndices[1]});
            else
                part.indices.insert(part.indices.end(), {face.mIndices[0], face.mIndices[1], face.mIndices[2]});
        }
        return part;
    }

    MeshMaterial materialOf(const aiMaterial &material)
    {
        MeshMaterial m;
        aiColor4D colour;
        bool alphaGiven = false;
        // The base colour wins over diffuse because the first successful Get stops the test.
        if (material.Get(AI_MATKEY_BASE_COLOR, colour) == AI_SUCCESS ||
            material.Get(AI_MATKEY_COLOR_DIFFUSE, colour) == AI_SUCCESS) {
            setColour(m.diffuse, colour);
            m.alpha = clamped(colour.a);
            alphaGiven = true;
        }
        float opacity = 1;
        // Opacity overrides alpha only when no colour was read or when it is below 1. Diffuse
        // alpha 1 with opacity 0.4 gives 0.4, while diffuse alpha 0.5 with opacity 1 stays at 0.5.
        if (material.Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && (!alphaGiven || opacity < 1))
            m.alpha = clamped(opacity);
        if (material.Get(AI_MATKEY_COLOR_EMISSIVE, colour) == AI_SUCCESS)
            setColour(m.emissive, colour);
        if (material.Get(AI_MATKEY_COLOR_SPECULAR, colour) == AI_SUCCESS)
            setColour(m.specular, colour);
        float shininess = 0;
        if (material.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS)
            m.shininess = clamped(shininess / 128); // VRML's 1 is OpenGL's 128
        int twoSided = 0;
        if (material.Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS)
            m.twoSided = twoSided != 0;
        // The base-colour texture is tried before the diffuse one, and the first found is used.
        // Clamp and decal modes stop repeating, and any other stored mode repeats. A mode that is
        // not stored leaves MeshMaterial's default.
        for (const aiTextureType type : {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE}) {
            aiString address;
            aiTextureMapMode modes[2] = {aiTextureMapMode_Wrap, aiTextureMapMode_Wrap};
            if (material.GetTexture(type, 0, &address) != AI_SUCCESS)
                continue;
            if (material.Get(AI_MATKEY_MAPPINGMODE_U(type, 0), modes[0]) == AI_SUCCESS)
                m.repeatS = modes[0] != aiTextureMapMode_Clamp && modes[0] != aiTextureMapMode_Decal;
            if (material.Get(AI_MATKEY_MAPPINGMODE_V(type, 0), modes[1]) == AI_SUCCESS)
                m.repeatT = modes[1] != aiTextureMapMode_Clamp && modes[1] != aiTextureMapMode_Decal;
            m.texture = imageOf(QString::fromUtf8(address.C_Str(), qsizetype(address.length)));
            break;
        }
        return m;
    }

    // The absolute path of the image an address names; an embedded image written out first.
    QString imageOf(const QString &address)
    {
        // A failed address is cached too, as an empty path, so its warning and its write are not
        // repeated for each material that names it.
        if (const auto it = m_images.constFind(address); it != m_images.constEnd())
            return *it;
        QString path;
        // assimp's lookup among the images held in the file comes first. An empty address without
        // an embedded match gives an empty path with no warning.
        if (const aiTexture *embedded = m_scene.GetEmbeddedTexture(address.toUtf8().constData()))
            path = writeEmbedded(*embedded);
        else if (!address.isEmpty())
            path = fileOf(address);
        m_images.insert(address, path);
        return path;
    }

    QString fileOf(QString address)
    {
        // Backslashes become slashes so Windows-style paths resolve here. A file: URL becomes a
        // local path.
        address.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (address.startsWith(QLatin1String("file:")))
            address = QUrl(address).toLocalFile();
        // The name is tried as written, then percent-decoded: "my%20wood.png" becomes "my
        // wood.png". Relative names resolve against the model's folder, and absolute ones stand as
        // given.
        for (const QString &name : {address, QUrl::fromPercentEncoding(address.toUtf8())}) {
            const QFileInfo file(QDir(m_folder), name);
            if (file.isFile())
                return file.absoluteFilePath();
        }
        // Models often name their images by a folder of the machine they were made on.
        const QFileInfo beside(QDir(m_folder), QFileInfo(address).fileName());
        if (beside.isFile())
            return beside.absoluteFilePath();
        m_result.meshes.warnings
            << QStringLiteral("%1: the image %2 is missing; drawn without it").arg(m_path, address);
        return QString();
    }

    QString writeEmbedded(const aiTexture &texture)
    {
        // A nonzero mHeight means uncompressed texels, which are not written. Otherwise pcData
        // holds mWidth bytes of an encoded image.
        if (texture.mHeight != 0 || !texture.pcData) {
            m_result.meshes.warnings << QStringLiteral("%1: an image held as raw pixels is left out").arg(m_path);
            return QString();
        }
        QString suffix = QString::fromLatin1(texture.achFormatHint).toLower();
        if (suffix == QLatin1String("jpeg"))
            suffix = QStringLiteral("jpg");
        // An empty hint, or one with other characters, falls back to png, so the hint never puts a
        // separator or a dot into the name.
        if (suffix.isEmpty() ||
            !std::all_of(suffix.cbegin(), suffix.cend(), [](QChar c) { return c.isLetterOrNumber(); }))
            suffix = QStringLiteral("png");
        // The name is "base_N.suffix", where N counts embedded images from 0 within this Reader
        // and advances even when a write fails. A name already taken moves on, so chair_0.png
        // becomes "chair_0 (2).png".
        const QString name = freeFileName(
            m_imageFolder,
            QStringLiteral("%1_%2.%3").arg(QFileInfo(m_path).completeBaseName()).arg(m_embedded++).arg(suffix));
        const QString path = QDir(m_imageFolder).filePath(name);
        const QByteArray bytes(reinterpret_cast<const char *>(texture.pcData), qsizetype(texture.mWidth));
        if (m_notice)
            m_notice(QFileInfo(path).absoluteFilePath());
        // Replace keeps writeFileAtomically from resolving links at the name, so the rename
        // replaces the name itself.
        const FileWriteResult written = writeFileAtomically(path, bytes, LinkPolicy::Replace);
        if (!written.ok()) {
            m_result.meshes.warnings << QStringLiteral("%1: %2; drawn without it").arg(path, written.detail);
            return QString();
        }
        // Recorded so that a later refusal or a failed write can remove it.
        m_result.written << QFileInfo(path).absoluteFilePath();
        return QFileInfo(path).absoluteFilePath();
    }

    QString m_path;
    QString m_folder;
    QString m_imageFolder;
    const aiScene &m_scene;
    ModelMeshes &m_result;
    const WriteNotice &m_notice;
    QHash<QString, QString> m_images; // address → absolute path (empty: none)
    int m_embedded = 0;
};

void removeFiles(const QStringList &files)
{
    // Best effort: failures to remove are ignored.
    for (const QString &file : files)
        QFile::remove(file);
}

bool sameBytes(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    // Sizes are compared before opening. A file that cannot be opened counts as different, so
    // copyFor tries the next name.
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    // Compared in 1 MiB pieces, so neither file is held whole.
    while (!fa.atEnd())
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    return true;
}

// A copy of the file at from made at to as any other file is written: whole or not at all.
bool copyFile(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    return writeFileAtomically(to,
                               [&source](FileSink &sink) {
                                   QByteArray piece;
                                   while (!source.atEnd()) {
                                       // An empty read before the end is a read error. Returning
                                       // false makes the atomic write discard its temporary file
                                       // and leave the target untouched.
                                       piece = source.read(kFilePiece);
                                       if (piece.isEmpty() || !sink.write(piece.constData(), piece.size()))
                                           return false;
                                   }
                                   return true;
                               })
        .ok();
}

// Where image goes in folder: a file of its name there with its bytes already (copied by an
// earlier import), else the first free name ("wood.png", "wood (2).png", …).
QString copyFor(const QString &image, const QString &folder)
{
    const QFileInfo file(image);
    const QString base = file.completeBaseName();
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    // n = 1 is the image's own name. From 2 on, the name is "base (n).suffix".
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? file.fileName() : QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        const QString path = QDir(folder).filePath(name);
        const QFileInfo there(path);
        // exists() follows links, so a dangling link reads as absent; isSymLink keeps such a name
        // from being taken.
        if (!there.exists() && !there.isSymLink())
            return path;
        // A file there with the same bytes is reused, so repeated imports do not pile up copies. A
        // folder, or different bytes, moves on to the next n.
        if (there.isFile() && sameBytes(image, path))
            return path;
    }
}

} // namespace

QString freeFileName(const QString &folder, const QString &name)
{
    const QDir dir(folder);
    if (!QFileInfo::exists(dir.filePath(name)) && !QFileInfo(dir.filePath(name)).isSymLink())
        return name;
    const QFileInfo file(name);
    const QString base = file.completeBaseName();
    // The suffix is the part after the last dot: "a.tar.gz" gives "a.tar (2).gz".
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!QFileInfo::exists(dir.filePath(candidate)) && !QFileInfo(dir.filePath(candidate)).isSymLink())
            return candidate;
    }
}

ModelMeshes readModel(const QString &path, const QString &imageFolder, const ModelLimits &limits,
                      const WriteNotice &notice)
{
    ModelMeshes result;
    result.meshes.name = QFileInfo(path).completeBaseName();
    // Returns a copy of result after removing any images already written, so each early return
    // leaves nothing behind.
    const auto refuse = [&](const QString &why) {
        removeFiles(result.written);
        result.written.clear();
        result.detail = QStringLiteral("%1: %2").arg(path, why);
        return result;
    };
    struct stat st;
    // stat first, so the size limit is checked without assimp reading the file.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return refuse(errno == ENOENT ? QStringLiteral("file not found") : systemErrorText(errno));
    if (!S_ISREG(st.st_mode))
        return refuse(QStringLiteral("not a regular file, not read"));
    if (st.st_size > limits.maxBytes)
        return refuse(
            QStringLiteral("larger than %1, the most a model may be; not read").arg(byteSizeText(limits.maxBytes)));

    Assimp::Importer importer;
    // Takes effect when SortByPType runs, leaving only triangles in the meshes.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // Only validation runs at first, so triangulation and normal generation never allocate for a
    // model the triangle limit will refuse.
    const aiScene *scene = importer.ReadFile(QFile::encodeName(path).constData(), aiProcess_ValidateDataStructure);
    if (!scene) {
        const QString reason = QString::fromUtf8(importer.GetErrorString()).trimmed();
        return refuse(reason.isEmpty() ? QStringLiteral("assimp cannot read the file") : reason);
    }
    if (!scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || scene->mNumMeshes == 0)
        return refuse(QStringLiteral("the file holds no meshes"));
    // The triangles every node places, before anything of their size is made.
    std::size_t triangles = 0;
    // A mesh placed by several nodes counts once per node, as Reader makes it once per node: a
    // 1000-triangle mesh placed three times counts 3000. The check returns as soon as the limit is
    // passed.
    for (const auto &[node, transform] : placedNodes(*scene)) {
        for (unsigned i = 0; i < node->mNumMeshes; ++i) {
            if (node->mMeshes[i] < scene->mNumMeshes)
                triangles += trianglesOf(*scene->mMeshes[node->mMeshes[i]]);
            if (triangles > limits.maxTriangles)
                return refuse(QStringLiteral("more than %L1 triangles, the most a model may have")
                                  .arg(qulonglong(limits.maxTriangles)));
        }
    }
    // Post-processing can fail and return null, so the pointer is taken again and checked.
    scene = importer.ApplyPostProcessing(aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_GenSmoothNormals |
                                         aiProcess_JoinIdenticalVertices | aiProcess_ValidateDataStructure);
    if (!scene || !scene->mRootNode) {
        const QString reason = QString::fromUtf8(importer.GetErrorString()).trimmed();
        return refuse(reason.isEmpty() ? QStringLiteral("assimp cannot read the file") : reason);
    }
    // placedNodes is called again because post-processing may rebuild meshes and the nodes' mesh
    // lists.
    Reader(path, imageFolder, *scene, result, notice).read(placedNodes(*scene));
    if (result.meshes.components.empty())
        return refuse(QStringLiteral("the file holds no triangles"));
    // The same warning can be raised more than once, for instance per embedded image or per path;
    // each is kept once.
    result.meshes.warnings.removeDuplicates();
    return result;
}

ModelWriteResult writeModelVrml(const QString &input, const QString &output, const ModelLimits &limits,
                                const WriteNotice &notice)
{
    ModelWriteResult result;
    const QString folder = QFileInfo(output).absolutePath();
    // Embedded images are written into the output's folder, beside the VRML.
    ModelMeshes read = readModel(input, folder, limits, notice);
    if (!read.ok()) {
        result.detail = read.detail;
        return result;
    }
    result.warnings = read.meshes.warnings;
    result.written = read.written;
    // The images that are files of their own go beside the VRML, as a folder of its own keeps them.
    QHash<QString, QString> copies;
    for (MeshComponent &component : read.meshes.components) {
        for (MeshPart &part : component.parts) {
            QString &texture = part.material.texture;
            // A texture already in the folder, or one just written by readModel, needs no copy.
            if (texture.isEmpty() || QFileInfo(texture).absolutePath() == folder || read.written.contains(texture))
                continue;
            if (const auto it = copies.constFind(texture); it != copies.constEnd()) {
                texture = *it;
                continue;
            }
            const QString copy = copyFor(texture, folder);
            // A copy that copyFor found already there with the same bytes is neither written nor
            // listed, so cleanup never removes a file that predates this import.
            if (!QFileInfo::exists(copy)) {
                if (notice)
                    notice(copy);
                if (!copyFile(texture, copy)) {
                    // result.written includes readModel's embedded images, so these go too.
                    removeFiles(result.written);
                    result.written.clear();
                    result.detail = QStringLiteral("%1: cannot copy the image %2 there").arg(copy, texture);
                    return result;
                }
                result.written << copy;
            }
            copies.insert(texture, copy);
            // The part's texture path now names the copy, which is what the VRML writer receives.
            texture = copy;
        }
    }
    const QByteArray text = vrmlMeshText(read.meshes, folder);
    if (notice)
        notice(QFileInfo(output).absoluteFilePath());
    // The output is written last and listed last, after every image it refers to.
    const FileWriteResult written = writeFileAtomically(output, text);
    if (!written.ok()) {
        removeFiles(result.written);
        result.written.clear();
        result.detail = QStringLiteral("%1: %2").arg(output, written.detail);
        return result;
    }
    result.written << QFileInfo(output).absoluteFilePath();
    return result;
}

ModelWriteResult writeModelMeshes(const QString &input, const QString &output, MeshFormat format,
                                  const MeshExportOptions &options, const ModelLimits &limits,
                                  const WriteNotice &notice)
{
    if (format == MeshFormat::VrmlMeshes)
        return writeModelVrml(input, output, limits, notice);
    ModelWriteResult result;
    // Embedded images still go beside the output, but external textures stay where they are.
    ModelMeshes read = readModel(input, QFileInfo(output).absolutePath(), limits, notice);
    if (!read.ok()) {
        result.detail = read.detail;
        return result;
    }
    result.warnings = read.meshes.warnings;
    if (notice)
        notice(QFileInfo(output).absoluteFilePath());
    // Only the meshes are moved, so read.written stays usable for cleanup below.
    const MeshWriteResult written = writeMeshes(std::move(read.meshes), output, format, options);
    if (!written.ok()) {
        removeFiles(read.written);
        result.detail = written.detail;
        return result;
    }
    result.written = read.written;
    result.written << QFileInfo(output).absoluteFilePath();
    return result;
}
