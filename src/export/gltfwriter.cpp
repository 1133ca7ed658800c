/*
 * Writes a MeshScene as glTF 2.0, either as a .gltf with a separate .bin or as a single .glb,
 * making the JSON by hand. Writer works in two passes. json() lays out where each array lies in
 * the binary data and plans the meshes: components with their own parts, and placed components
 * that share a shape and material. It then writes nodes, meshes, accessors, materials, textures
 * and buffer views. fill() afterwards streams the arrays in that same order and frees each, so
 * json() must come before dataSize() and fill(). binaryGltf frames the result in GLB chunks.
 * writeGltf picks the file form and writes atomically, and the in-memory binaryGltf embeds images.
 */
#include "export/gltfwriter.h"

#include "export/textureaddress.h"
#include "io/atomicfile.h"
#include "io/bytebuffer.h"

#include "io/regularfile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QUrl>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>

// assimp's glTF writer grows its data buffer by exactly what each accessor adds, copying all of it
// every time, and tinygltf's takes seconds for a large scene: the JSON is made here, directly.

namespace {

// The glTF codes for the component types and wrap modes this file uses.
constexpr int kFloat = 5126;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kRepeat = 10497;
constexpr int kClampToEdge = 33071;
// The largest image file put inside a file.
constexpr qint64 kMaxEmbeddedImageBytes = qint64(256) << 20;

// Appends JSON text piece by piece, each call returning the same object so calls chain. It checks
// no structure: callers place commas, brackets and braces themselves.
class Json
{
public:
    QByteArray text;

    Json &raw(const char *s)
    {
        text.append(s);
        return *this;
    }
    Json &string(const QByteArray &utf8)
    {
        text.append('"');
        for (const char c : utf8) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                text.append('\\').append(c);
            } else if (u < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
                text.append(escaped);
            } else {
                text.append(c);
            }
        }
        text.append('"');
        return *this;
    }
    Json &string(const QString &s) { return string(s.toUtf8()); }
    // Integers as decimal text; 24 characters hold any 64-bit value.
    Json &number(std::uint64_t n)
    {
        char buffer[24];
        text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, n).ptr - buffer);
        return *this;
    }
    // The shortest text that reads back as the same float.
    Json &number(float f)
    {
        char buffer[32];
        text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, f).ptr - buffer);
        return *this;
    }
    // Exactly the float's value (accessor bounds must match the data to the bit).
    Json &exact(float f)
    {
        // Through double, whose shortest text reads back to the very same value: 0.1f is written
        // as 0.10000000149011612, where number writes 0.1.
        char buffer[32];
        text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, double(f)).ptr - buffer);
        return *this;
    }
    Json &key(const char *name)
    {
        // The name is not escaped; every caller passes a fixed ASCII key.
        text.append('"').append(name).append("\":");
        return *this;
    }
    Json &comma()
    {
        text.append(',');
        return *this;
    }
};

// Where one part's arrays lie in the data.
struct Layout
{
    // Byte offsets of the part's arrays within their views, not within the whole buffer.
    size_t positions = 0; // in the vec3 view
    size_t normals = 0;
    size_t uvs = 0;     // in the uv view
    size_t indices = 0; // in the index view
    // Whether the part's indices are written as 32-bit rather than 16-bit numbers.
    bool wideIndices = false;
};

size_t padded(size_t n)
{
    // Rounds up to a multiple of four, so every array and image starts on a four-byte boundary: 6
    // gives 8, and 8 stays 8.
    return (n + 3) & ~size_t(3);
}

// An image's bytes as a glTF file can hold them: PNG and JPEG as they are, any other image read
// and written as PNG. Empty when it cannot be read.
struct EmbeddedImage
{
    QByteArray bytes;
    const char *mimeType = "image/png";
};

EmbeddedImage embeddedImage(const QString &path)
{
    // A file that readRegularFile cannot give, within kMaxEmbeddedImageBytes, yields an empty
    // image.
    const FileBytes file = readRegularFile(path, kMaxEmbeddedImageBytes);
    if (!file.ok())
        return {};
    // PNG and JPEG files are recognised by their first bytes and kept unchanged.
    if (file.bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return {file.bytes, "image/png"};
    if (file.bytes.startsWith("\xff\xd8\xff"))
        return {file.bytes, "image/jpeg"};
    // Any other format Qt can read is converted to PNG in memory; one it cannot read gives an
    // empty image.
    QImage image;
    if (!image.loadFromData(file.bytes))
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? EmbeddedImage{png, "image/png"} : EmbeddedImage{};
}

// Bytes handed on a piece at a time into memory that holds them all.
class MemorySink : public FileSink
{
public:
    // The caller sizes the memory for everything that will be written; each write copies at the
    // current position and moves on.
    explicit MemorySink(char *data) : m_at(data) {}
    bool write(const char *data, qsizetype size) override
    {
        std::memcpy(m_at, data, size_t(size));
        m_at += size;
        return true;
    }

private:
    char *m_at;
};

template <typename T>
void appendArray(ByteBuffer &out, const std::vector<T> &values)
{
    // The elements go in as they lie in memory.
    out.append(reinterpret_cast<const char *>(values.data()), qsizetype(values.size() * sizeof(T)));
}

template <typename T>
void release(std::vector<T> &values)
{
    // Swapping with an empty vector frees the memory, where clear() would keep it.
    std::vector<T>().swap(values);
}

// A mesh of the file: a component's own parts, or a shared shape in one material.
struct MeshPlan
{
    // component >= 0 draws that component's own parts, each in its own material; otherwise shape
    // and material name a shared shape drawn in one material.
    int component = -1; // its parts; -1: a shared shape
    int shape = -1;
    int material = -1;
};

// The accessors of a shape's arrays, written once for every mesh that draws it.
struct ShapeAccessors
{
    std::uint64_t position = 0;
    std::uint64_t normal = 0;
    // -1 when the shape has no UVs.
    std::int64_t uv = -1;
    std::uint64_t indices = 0;
};

class Writer
{
public:
    // The scene is held by reference and emptied by fill. With embedImages, textures go into the
    // data rather than being referred to by address.
    Writer(MeshScene &scene, const QString &folder, bool embedImages = false)
        : m_scene(scene), m_folder(folder), m_embed(embedImages)
    {
    }

    // The JSON of the whole scene; bufferUri names the data file (.gltf) or is empty (.glb).
    QByteArray json(const QString &bufferUri)
    {
        // Layout and plan come first: the nodes need m_meshOf, and the accessors written with the
        // meshes need the offsets.
        layOut();
        planMeshes();
        Json &j = m_json;
        j.raw("{").key("asset").raw("{").key("version").raw("\"2.0\",").key("generator").raw("\"Plovera\"}");
        j.comma().key("scene").raw("0,").key("scenes").raw("[{").key("nodes").raw("[0]}]");

        // Node 0 carries the scene's name and has every component's node as its child, so
        // component c becomes node c + 1.
        j.comma().key("nodes").raw("[{").key("name").string(m_scene.name);
        if (!m_scene.components.empty()) {
            j.comma().key("children").raw("[");
            for (size_t c = 0; c < m_scene.components.size(); ++c)
                (c ? j.comma() : j).number(std::uint64_t(c + 1));
            j.raw("]");
        }
        j.raw("}");
        for (size_t c = 0; c < m_scene.components.size(); ++c) {
            const MeshComponent &component = m_scene.components[c];
            // Each component node points at its planned mesh, which several placed components may
            // share.
            j.raw(",{").key("name").string(component.name).comma().key("mesh").number(std::uint64_t(m_meshOf[c]));
            // Only placed components carry a matrix, since their geometry is the shared shape's.
            if (component.isPlaced())
                matrix(component.placed.matrix);
            j.raw("}");
        }
        j.raw("]");

        if (!m_meshes.empty()) // glTF allows no empty arrays
            writeMeshes();
        // Writing the materials also places embedded images in the data and adds them to
        // m_dataSize, so the size is tested only after this.
        writeMaterials();
        // With no data at all, accessors, buffer views and the buffer are left out.
        if (!m_dataSize) {
            j.raw("}");
            return j.text;
        }
        writeViews();
        j.comma().key("buffers").raw("[{").key("byteLength").number(std::uint64_t(m_dataSize));
        // A .glb's buffer has no uri, since its data is the file's binary chunk.
        if (!bufferUri.isEmpty())
            j.comma().key("uri").string(bufferUri);
        j.raw("}]}");
        return j.text;
    }

    size_t dataSize() const { return m_dataSize; }

    // Hands every array to out (dataSize() bytes, in the order of the views) and lets go of each
    // once it is written.
    void fill(ByteBuffer &out)
    {
        // The order must match layOut and writeViews. First come all positions and normals, parts
        // before shared shapes; then all UVs; then all indices; then the embedded images.
        for (MeshComponent &component : m_scene.components)
            for (MeshPart &part : component.parts)
                fillPoints(out, part);
        for (MeshPart &shape : m_scene.shapes)
            fillPoints(out, shape);
        for (MeshComponent &component : m_scene.components)
            for (MeshPart &part : component.parts)
                fillUvs(out, part);
        for (MeshPart &shape : m_scene.shapes)
            fillUvs(out, shape);
        for (MeshComponent &component : m_scene.components) {
            for (MeshPart &part : component.parts)
                fillIndices(out, part);
            // A component's parts are no longer needed once their indices are written.
            release(component.parts);
        }
        for (MeshPart &shape : m_scene.shapes)
            fillIndices(out, shape);
        release(m_scene.shapes);
        for (const EmbeddedImage &image : m_imageData) {
            out.append(image.bytes.constData(), image.bytes.size());
            // Each image is padded to four bytes, so a 10-byte image is followed by 2 zero bytes.
            // Four zeros are written into room, but only the padding is committed.
            const size_t pad = padded(size_t(image.bytes.size())) - size_t(image.bytes.size());
            std::memset(out.room(4), 0, 4);
            out.commit(qsizetype(pad));
        }
        m_imageData.clear();
    }

private:
    static void fillPoints(ByteBuffer &out, MeshPart &part)
    {
        appendArray(out, part.positions);
        appendArray(out, part.normals);
        release(part.positions);
        release(part.normals);
    }

    static void fillUvs(ByteBuffer &out, MeshPart &part)
    {
        // glTF counts the rows of an image from the top.
        for (size_t i = 0; i + 1 < part.uvs.size(); i += 2) {
            // A v of 0.25 is written as 0.75.
            const float uv[2] = {part.uvs[i], 1 - part.uvs[i + 1]};
            out.append(reinterpret_cast<const char *>(uv), sizeof uv);
        }
        release(part.uvs);
    }

    static void fillIndices(ByteBuffer &out, MeshPart &part)
    {
        // Wide indices go in as they are, four bytes each, already a multiple of four.
        if (wideIndices(part)) {
            appendArray(out, part.indices);
        } else {
            const size_t count = part.indices.size();
            // 16-bit indices are written straight into the buffer, with the padded length reserved
            // at once.
            auto *narrow = reinterpret_cast<std::uint16_t *>(out.room(qsizetype(padded(count * 2))));
            for (size_t i = 0; i < count; ++i)
                narrow[i] = std::uint16_t(part.indices[i]);
            if (count % 2) // up to the next accessor, four bytes on
                narrow[count] = 0;
            // Five indices take 10 bytes and commit 12, the last two being the zeroed slot.
            out.commit(qsizetype(padded(count * 2)));
        }
        release(part.indices);
    }

    // Up to 65535 vertices, every index fits in 16 bits.
    static bool wideIndices(const MeshPart &part) { return part.vertexCount() > 65535; }

    void matrix(const float *m)
    {
        static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // The identity is glTF's default, so it is left out.
        if (std::equal(m, m + 16, kIdentity))
            return;
        Json &j = m_json;
        j.comma().key("matrix").raw("[");
        for (int i = 0; i < 16; ++i)
            (i ? j.comma() : j).number(m[i]);
        j.raw("]");
    }

    // Gives the part's offsets and advances the three running view sizes past its arrays. A part
    // of 4 vertices starting at 0 has its positions at 0 and its normals at 48, and the next part
    // starts at 96. Index lengths are padded so that each part's indices start on four bytes.
    Layout layOut(const MeshPart &part, size_t &vec3, size_t &uv, size_t &index)
    {
        Layout at;
        at.positions = vec3;
        vec3 += part.positions.size() * sizeof(float);
        at.normals = vec3;
        vec3 += part.normals.size() * sizeof(float);
        at.uvs = uv;
        uv += part.uvs.size() * sizeof(float);
        at.indices = index;
        at.wideIndices = wideIndices(part);
        index += padded(part.indices.size() * (at.wideIndices ? 4 : 2));
        return at;
    }

    void layOut()
    {
        size_t vec3 = 0;
        size_t uv = 0;
        size_t index = 0;
        for (const MeshComponent &component : m_scene.components)
            for (const MeshPart &part : component.parts)
                m_layout.push_back(layOut(part, vec3, uv, index));
        for (const MeshPart &shape : m_scene.shapes)
            m_shapeLayout.push_back(layOut(shape, vec3, uv, index));
        m_vec3Size = vec3;
        m_uvSize = uv;
        m_indexSize = index;
        // The views follow one another in the buffer: vec3, then UVs, then indices. Both the vec3
        // and UV sizes are whole floats, so the index view starts on four bytes.
        m_uvStart = vec3;
        m_indexStart = vec3 + uv;
        m_dataSize = vec3 + uv + index;
    }

    // One mesh per component of its own parts, one per shared shape and material; the materials
    // of them all, each once.
    void planMeshes()
    {
        // Two placed components with the same shape and material share one mesh.
        std::map<std::pair<int, int>, int> shared; // shape and material to mesh
        m_meshOf.reserve(m_scene.components.size());
        for (size_t c = 0; c < m_scene.components.size(); ++c) {
            const MeshComponent &component = m_scene.components[c];
            // An unplaced component's part materials are stored in m_layout's order, where
            // writeMeshes finds them through the component's first part.
            if (!component.isPlaced()) {
                for (const MeshPart &part : component.parts)
                    m_partMaterials.push_back(material(part.material));
                m_meshOf.push_back(int(m_meshes.size()));
                m_meshes.push_back({int(c), -1, -1});
                continue;
            }
            const int m = material(component.placed.material);
            // The first component to use a shape and material pair makes its mesh, and later ones
            // reuse its index: two placed components of shape 3 in the same material point at one
            // mesh.
            const auto [found, made] = shared.try_emplace({component.placed.shape, m}, int(m_meshes.size()));
            if (made)
                m_meshes.push_back({-1, component.placed.shape, m});
            m_meshOf.push_back(found->second);
        }
    }

    // Opens one accessor object without closing it, so that the caller can add min and max before
    // the closing brace; a comma separates it from the one before.
    void accessor(int view, size_t offset, int componentType, size_t count, const char *type)
    {
        Json &j = m_accessors;
        if (!j.text.isEmpty())
            j.comma();
        j.raw("{")
            .key("bufferView")
            .number(std::uint64_t(view))
            .comma()
            .key("byteOffset")
            .number(std::uint64_t(offset));
        j.comma()
            .key("componentType")
            .number(std::uint64_t(componentType))
            .comma()
            .key("count")
            .number(std::uint64_t(count));
        j.comma().key("type").raw("\"").raw(type).raw("\"");
    }

    // The accessors of a part's arrays.
    ShapeAccessors accessors(const MeshPart &part, const Layout &at)
    {
        const int vec3View = 0;
        const int uvView = 1;
        // View numbers follow writeViews: vec3 is 0, UVs are 1 when there are any, and indices
        // take the next number.
        const int indexView = m_uvSize > 0 ? 2 : 1;
        const size_t vertices = part.vertexCount();
        ShapeAccessors made;
        accessor(vec3View, at.positions, kFloat, vertices, "VEC3");
        // POSITION accessors carry their data's bounds, found per coordinate over the flat x, y, z
        // array.
        float lo[3] = {1e30f, 1e30f, 1e30f};
        float hi[3] = {-1e30f, -1e30f, -1e30f};
        for (size_t i = 0; i < part.positions.size(); ++i) {
            lo[i % 3] = std::min(lo[i % 3], part.positions[i]);
            hi[i % 3] = std::max(hi[i % 3], part.positions[i]);
        }
        m_accessors.comma().key("min").raw("[").exact(lo[0]).comma().exact(lo[1]).comma().exact(lo[2]).raw("]");
        m_accessors.comma().key("max").raw("[").exact(hi[0]).comma().exact(hi[1]).comma().exact(hi[2]).raw("]}");
        // Accessors are numbered in the order they are written, which is their index in the
        // accessors array.
        made.position = m_accessorCount++;
        accessor(vec3View, at.normals, kFloat, vertices, "VEC3");
        m_accessors.raw("}");
        made.normal = m_accessorCount++;
        if (!part.uvs.empty()) {
            accessor(uvView, at.uvs, kFloat, vertices, "VEC2");
            m_accessors.raw("}");
            made.uv = std::int64_t(m_accessorCount++);
        }
        // The count is the number of indices, three per triangle, in the part's index width.
        accessor(indexView, at.indices, at.wideIndices ? kUnsignedInt : kUnsignedShort, part.indices.size(), "SCALAR");
        m_accessors.raw("}");
        made.indices = m_accessorCount++;
        return made;
    }

    // One primitive with the given accessors and material; no mode is written, so it is read as
    // triangles.
    void primitive(const ShapeAccessors &a, int material)
    {
        Json &j = m_json;
        j.raw("{").key("attributes").raw("{").key("POSITION").number(a.position);
        j.comma().key("NORMAL").number(a.normal);
        if (a.uv >= 0)
            j.comma().key("TEXCOORD_0").number(std::uint64_t(a.uv));
        j.raw("}").comma().key("indices").number(a.indices);
        j.comma().key("material").number(std::uint64_t(material)).raw("}");
    }

    void writeMeshes()
    {
        Json &j = m_json;
        // The first part of each component in m_layout and m_partMaterials.
        std::vector<size_t> firstPart(m_scene.components.size() + 1, 0);
        // A running sum of part counts: components of 2, 0 and 3 parts give 0, 2, 2, 5.
        for (size_t c = 0; c < m_scene.components.size(); ++c)
            firstPart[c + 1] = firstPart[c] + m_scene.components[c].parts.size();
        // A shared shape's accessors are made the first time a mesh draws it, and reused by every
        // other mesh of that shape, even in another material.
        std::vector<std::optional<ShapeAccessors>> shapes(m_scene.shapes.size());
        j.comma().key("meshes").raw("[");
        for (size_t m = 0; m < m_meshes.size(); ++m) {
            const MeshPlan &plan = m_meshes[m];
            (m ? j.comma() : j).raw("{");
            if (plan.component < 0) {
                std::optional<ShapeAccessors> &a = shapes[size_t(plan.shape)];
                if (!a)
                    a = accessors(m_scene.shapes[size_t(plan.shape)], m_shapeLayout[size_t(plan.shape)]);
                j.key("primitives").raw("[");
                primitive(*a, plan.material);
                j.raw("]}");
                continue;
            }
            const MeshComponent &component = m_scene.components[size_t(plan.component)];
            // A component's mesh is named after it and holds one primitive per part.
            j.key("name").string(component.name).comma().key("primitives").raw("[");
            for (size_t k = 0; k < component.parts.size(); ++k) {
                const size_t p = firstPart[size_t(plan.component)] + k;
                (k ? j.comma() : j);
                primitive(accessors(component.parts[k], m_layout[p]), m_partMaterials[p]);
            }
            j.raw("]}");
        }
        j.raw("]");
    }

    // The index of the material, written when it is the first of its colours, transparency and
    // texture.
    int material(const MeshMaterial &m)
    {
        // Built in its own Json so that its text can be compared with the materials made before.
        Json j;
        j.raw("{").key("pbrMetallicRoughness").raw("{");
        j.key("baseColorFactor")
            .raw("[")
            .number(m.diffuse[0])
            .comma()
            .number(m.diffuse[1])
            .comma()
            .number(m.diffuse[2]);
        // Roughness is taken as 1 - shininess, so 0.2 gives 0.8; nothing is metallic.
        j.comma()
            .number(m.alpha)
            .raw("],")
            .key("metallicFactor")
            .raw("0,")
            .key("roughnessFactor")
            .number(1 - m.shininess);
        if (!m.texture.isEmpty())
            j.comma().key("baseColorTexture").raw("{").key("index").number(std::uint64_t(texture(m))).raw("}");
        j.raw("}");
        // Emission is written only for lit materials that have some colour to emit; unlit ones are
        // drawn in their base colour through the unlit extension.
        if (m.lit && (m.emissive[0] != 0 || m.emissive[1] != 0 || m.emissive[2] != 0))
            j.comma()
                .key("emissiveFactor")
                .raw("[")
                .number(m.emissive[0])
                .comma()
                .number(m.emissive[1])
                .comma()
                .number(m.emissive[2])
                .raw("]");
        // Any transparency switches on blending.
        if (m.alpha < 1)
            j.comma().key("alphaMode").raw("\"BLEND\"");
        if (m.twoSided)
            j.comma().key("doubleSided").raw("true");
        if (!m.lit) {
            j.comma().key("extensions").raw("{").key("KHR_materials_unlit").raw("{}}");
            // Recorded so that writeMaterials lists the extension as used.
            m_unlit = true;
        }
        j.raw("}");
        // Materials whose text is identical share one index, so equal colours in many parts write
        // a single material.
        const auto [found, made] = m_materialIndex.try_emplace(j.text, m_materialCount);
        if (made) {
            if (!m_materials.text.isEmpty())
                m_materials.comma();
            m_materials.text.append(j.text);
            ++m_materialCount;
        }
        return found->second;
    }

    int texture(const MeshMaterial &m)
    {
        // Embedded images are known by their files; others by the address the output holds.
        const QString uri = m_embed ? m.texture : textureUri(m.texture, m_folder);
        // Samplers and textures are shared too: one image in two wrap modes gives one image, two
        // samplers and two textures.
        const int wrapS = m.repeatS ? kRepeat : kClampToEdge;
        const int wrapT = m.repeatT ? kRepeat : kClampToEdge;
        // Indices count up from 0 in the order keys first appear, each being the map's size when
        // its key is added.
        const int image = m_images.try_emplace(uri, int(m_images.size())).first->second;
        const int sampler = m_samplers.try_emplace({wrapS, wrapT}, int(m_samplers.size())).first->second;
        return m_textures.try_emplace({image, sampler}, int(m_textures.size())).first->second;
    }

    void writeMaterials()
    {
        Json &j = m_json;
        // An extension the materials use must also be named here.
        if (m_unlit)
            j.comma().key("extensionsUsed").raw("[\"KHR_materials_unlit\"]");
        if (m_materialCount)
            j.comma().key("materials").raw("[").raw(m_materials.text.constData()).raw("]");
        // With no textures, images, samplers and textures are all left out, as glTF allows no
        // empty arrays.
        if (m_textures.empty())
            return;
        j.comma().key("images").raw("[");
        const std::vector<QString> images = byIndex(m_images);
        for (size_t i = 0; i < images.size(); ++i) {
            (i ? j.comma() : j).raw("{");
            // Embedded images are read now, in their index order. Each is placed after the data
            // laid out so far and grows the data size. Its view follows the vec3, UV and index
            // views.
            if (m_embed) {
                // In a view of its own after the meshes' data.
                m_imageData.push_back(embeddedImage(images[i]));
                m_imageOffsets.push_back(m_dataSize);
                m_dataSize += padded(size_t(m_imageData.back().bytes.size()));
                j.key("bufferView").number(std::uint64_t((m_uvSize ? 3 : 2) + i));
                j.comma().key("mimeType").raw("\"").raw(m_imageData.back().mimeType).raw("\"}");
            } else {
                j.key("uri").string(images[i]).raw("}");
            }
        }
        j.raw("],").key("samplers").raw("[");
        const std::vector<std::pair<int, int>> samplers = byIndex(m_samplers);
        for (size_t i = 0; i < samplers.size(); ++i) {
            (i ? j.comma() : j).raw("{").key("wrapS").number(std::uint64_t(samplers[i].first));
            j.comma().key("wrapT").number(std::uint64_t(samplers[i].second)).raw("}");
        }
        j.raw("],").key("textures").raw("[");
        const std::vector<std::pair<int, int>> textures = byIndex(m_textures);
        for (size_t i = 0; i < textures.size(); ++i) {
            (i ? j.comma() : j).raw("{").key("source").number(std::uint64_t(textures[i].first));
            j.comma().key("sampler").number(std::uint64_t(textures[i].second)).raw("}");
        }
        j.raw("]");
    }

    // The keys of a map from key to index, in the order of their indexes.
    template <typename Key>
    static std::vector<Key> byIndex(const std::map<Key, int> &indexes)
    {
        // The indices run from 0 to size - 1, each once, since each was the map's size when its
        // key was added.
        std::vector<Key> keys(indexes.size());
        for (const auto &[key, index] : indexes)
            keys[size_t(index)] = key;
        return keys;
    }

    void writeViews()
    {
        Json &j = m_json;
        j.comma().key("accessors").raw("[").raw(m_accessors.text.constData()).raw("]");
        // Writes one buffer view; a stride of 0 writes none.
        auto view = [&j](size_t offset, size_t length, int stride, int target) {
            j.raw("{").key("buffer").raw("0,").key("byteOffset").number(std::uint64_t(offset));
            j.comma().key("byteLength").number(std::uint64_t(length));
            if (stride)
                j.comma().key("byteStride").number(std::uint64_t(stride));
            j.comma().key("target").number(std::uint64_t(target)).raw("}");
        };
        // Points and normals share a view, so it states their stride; indices have one of their own.
        j.comma().key("bufferViews").raw("[");
        // Positions and normals share a 12-byte stride, three floats per vertex.
        view(0, m_vec3Size, 12, 34962);
        if (m_uvSize) {
            j.comma();
            view(m_uvStart, m_uvSize, 8, 34962);
        }
        j.comma();
        view(m_indexStart, m_indexSize, 0, 34963);
        // Each embedded image gets a view with no stride or target, numbered as writeMaterials
        // referred to it.
        for (size_t i = 0; i < m_imageData.size(); ++i) {
            j.comma().raw("{").key("buffer").raw("0,").key("byteOffset").number(std::uint64_t(m_imageOffsets[i]));
            j.comma().key("byteLength").number(std::uint64_t(m_imageData[i].bytes.size())).raw("}");
        }
        j.raw("]");
    }

    MeshScene &m_scene;
    QString m_folder;
    bool m_embed;
    std::vector<EmbeddedImage> m_imageData; // embedded images, in the order of the images
    std::vector<size_t> m_imageOffsets;     // where each lies in the data
    std::vector<Layout> m_layout;           // the parts', component by component
    std::vector<Layout> m_shapeLayout;      // the shared shapes'
    std::vector<MeshPlan> m_meshes;
    std::vector<int> m_meshOf;        // per component
    std::vector<int> m_partMaterials; // per part, as m_layout
    // Accessors written so far, which is also the index of the next one.
    std::uint64_t m_accessorCount = 0;
    size_t m_vec3Size = 0;
    size_t m_uvSize = 0;
    size_t m_indexSize = 0;
    size_t m_uvStart = 0;
    size_t m_indexStart = 0;
    size_t m_dataSize = 0;
    Json m_json;
    Json m_accessors;
    Json m_materials;
    int m_materialCount = 0;
    std::map<QByteArray, int> m_materialIndex; // a material's JSON to its index
    bool m_unlit = false;
    std::map<QString, int> m_images;
    std::map<std::pair<int, int>, int> m_samplers;
    std::map<std::pair<int, int>, int> m_textures;
};

// Lowest byte first: 2 becomes 02 00 00 00.
void put32(char *at, std::uint32_t value)
{
    // glTF binaries are little-endian.
    for (int i = 0; i < 4; ++i)
        at[i] = char((value >> (8 * i)) & 0xff);
}

// The .glb file of the writer's scene, handed to sink: the header, the JSON chunk (padded with
// spaces), the binary chunk (padded with zeros). Empty, with error saying why, when the scene is
// too large for one.
bool binaryGltf(Writer &writer, QByteArray json, FileSink &sink, QString *error)
{
    const size_t dataSize = writer.dataSize();
    // The JSON chunk is padded with spaces to four bytes.
    json.append(qsizetype(padded(size_t(json.size())) - size_t(json.size())), ' ');
    const size_t binSize = padded(dataSize);
    // 12 bytes of file header, 8 of JSON chunk header, then the JSON; a binary chunk of 8 header
    // bytes and the padded data follows only when there is data.
    const size_t total = 12 + 8 + size_t(json.size()) + (dataSize ? 8 + binSize : 0);
    // The header and chunk headers hold 32-bit lengths.
    if (total > 0xffffffffu) {
        *error = QStringLiteral("too large for a binary glTF file (4 GB at most)");
        return false;
    }
    ByteBuffer out(kFilePiece, &sink);
    // The file header (magic, version 2, total length) and the JSON chunk's header (length, type)
    // go out together as 20 bytes.
    char *at = out.room(20);
    std::memcpy(at, "glTF", 4);
    put32(at + 4, 2);
    put32(at + 8, std::uint32_t(total));
    put32(at + 12, std::uint32_t(json.size()));
    std::memcpy(at + 16, "JSON", 4);
    out.commit(20);
    out.append(json.constData(), json.size());
    // The JSON is freed once copied, before the data is streamed.
    json = QByteArray();
    if (dataSize) {
        at = out.room(8);
        put32(at, std::uint32_t(binSize));
        // The chunk type is the three letters followed by a zero byte.
        std::memcpy(at + 4, "BIN\0", 4);
        out.commit(8);
        // fill writes exactly dataSize bytes, and the padding up to binSize follows.
        writer.fill(out);
        std::memset(out.room(4), 0, 4);
        out.commit(qsizetype(binSize - dataSize));
    }
    return out.flush();
}

} // namespace

MeshWriteResult writeGltf(MeshScene &&scene, const QString &path, bool binary)
{
    const QFileInfo output(path);
    const QString folder = output.absolutePath();
    // "scene.v2.gltf" gives "scene.v2.bin", placed next to it.
    const QString binName = output.completeBaseName() + QStringLiteral(".bin");
    Writer writer(scene, folder);
    // The .gltf names its .bin percent-encoded, as a URI; a .glb names none.
    QByteArray json = writer.json(binary ? QString() : QString::fromLatin1(QUrl::toPercentEncoding(binName)));
    const size_t dataSize = writer.dataSize();

    if (!binary) {
        // The .bin and the .gltf take their names together, the .gltf last.
        QList<FilePart> parts;
        if (dataSize > 0) {
            // The data is gathered in memory, allocated once at dataSize, so that it can be
            // written together with the .gltf.
            QByteArray data(qsizetype(dataSize), Qt::Uninitialized);
            MemorySink sink(data.data());
            ByteBuffer out(kFilePiece, &sink);
            writer.fill(out);
            out.flush();
            parts.append({QDir(folder).filePath(binName), std::move(data)});
        }
        parts.append({path, std::move(json)});
        const FileWriteResult written = writeFilesAtomically(parts);
        return {written.ok() ? QString() : QStringLiteral("%1: %2").arg(written.path, written.detail)};
    }

    // The file is made a piece at a time as it is written: no copy of the whole is held.
    QString error;
    // binaryGltf sets error only when the file would be too large; any other failure comes from
    // the write itself.
    const FileWriteResult written =
        writeFileAtomically(path, [&](FileSink &sink) { return binaryGltf(writer, std::move(json), sink, &error); });
    if (!error.isEmpty())
        return {QStringLiteral("%1: %2").arg(path, error)};
    return {written.ok() ? QString() : QStringLiteral("%1: %2").arg(path, written.detail)};
}

QByteArray binaryGltf(MeshScene &&scene, const QString &folder, QString *error)
{
    // Images are embedded, so the bytes stand alone without files beside them.
    Writer writer(scene, folder, true);
    QByteArray json = writer.json(QString());
    QByteArray glb;
    // Reserves about the whole file: header, JSON with up to 3 padding bytes, the chunk header and
    // the padded data, capped at the largest size a .glb can state.
    glb.reserve(qsizetype(std::min<size_t>(20 + size_t(json.size()) + 8 + padded(writer.dataSize()) + 4, 0xffffffffu)));
    struct : FileSink
    {
        QByteArray *bytes;
        bool write(const char *data, qsizetype size) override
        {
            bytes->append(data, size);
            return true;
        }
    } sink;
    sink.bytes = &glb;
    // Empty, with error set, when the scene is too large for one file.
    if (!binaryGltf(writer, std::move(json), sink, error))
        return {};
    return glb;
}
