#include "export/gltfwriter.h"

#include "export/textureaddress.h"
#include "io/atomicfile.h"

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

// assimp's glTF writer grows its data buffer by exactly what each accessor adds, copying all of it
// every time, and tinygltf's takes seconds for a large scene: the JSON is made here, directly.

namespace {

constexpr int kFloat = 5126;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kRepeat = 10497;
constexpr int kClampToEdge = 33071;
// The largest image file put inside a file.
constexpr qint64 kMaxEmbeddedImageBytes = qint64(256) << 20;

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
        char buffer[32];
        text.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, double(f)).ptr - buffer);
        return *this;
    }
    Json &key(const char *name)
    {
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
    size_t positions = 0; // in the vec3 view
    size_t normals = 0;
    size_t uvs = 0;     // in the uv view
    size_t indices = 0; // in the index view
    bool wideIndices = false;
};

size_t padded(size_t n)
{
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
    const FileBytes file = readRegularFile(path, kMaxEmbeddedImageBytes);
    if (!file.ok())
        return {};
    if (file.bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return {file.bytes, "image/png"};
    if (file.bytes.startsWith("\xff\xd8\xff"))
        return {file.bytes, "image/jpeg"};
    QImage image;
    if (!image.loadFromData(file.bytes))
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? EmbeddedImage{png, "image/png"} : EmbeddedImage{};
}

class Writer
{
public:
    Writer(MeshScene &scene, const QString &folder, bool embedImages = false)
        : m_scene(scene), m_folder(folder), m_embed(embedImages)
    {
    }

    // The JSON of the whole scene; bufferUri names the data file (.gltf) or is empty (.glb).
    QByteArray json(const QString &bufferUri)
    {
        layOut();
        Json &j = m_json;
        j.raw("{").key("asset").raw("{").key("version").raw("\"2.0\",").key("generator").raw("\"Plovera\"}");
        j.comma().key("scene").raw("0,").key("scenes").raw("[{").key("nodes").raw("[0]}]");

        j.comma().key("nodes").raw("[{").key("name").string(m_scene.name);
        if (!m_scene.components.empty()) {
            j.comma().key("children").raw("[");
            for (size_t c = 0; c < m_scene.components.size(); ++c)
                (c ? j.comma() : j).number(std::uint64_t(c + 1));
            j.raw("]");
        }
        j.raw("}");
        for (size_t c = 0; c < m_scene.components.size(); ++c)
            j.raw(",{")
                .key("name")
                .string(m_scene.components[c].name)
                .comma()
                .key("mesh")
                .number(std::uint64_t(c))
                .raw("}");
        j.raw("]");

        if (!m_scene.components.empty()) // glTF allows no empty arrays
            writeMeshes();
        writeMaterials();
        if (!m_dataSize) {
            j.raw("}");
            return j.text;
        }
        writeViews();
        j.comma().key("buffers").raw("[{").key("byteLength").number(std::uint64_t(m_dataSize));
        if (!bufferUri.isEmpty())
            j.comma().key("uri").string(bufferUri);
        j.raw("}]}");
        return j.text;
    }

    size_t dataSize() const { return m_dataSize; }

    // Copies every array into data (dataSize() bytes) and lets go of the parts.
    void fill(char *data)
    {
        size_t p = 0;
        for (MeshComponent &component : m_scene.components) {
            for (MeshPart &part : component.parts) {
                const Layout &at = m_layout[p++];
                std::memcpy(data + at.positions, part.positions.data(), part.positions.size() * sizeof(float));
                std::memcpy(data + at.normals, part.normals.data(), part.normals.size() * sizeof(float));
                if (!part.uvs.empty()) {
                    // glTF counts the rows of an image from the top.
                    auto *uv = reinterpret_cast<float *>(data + m_uvStart + at.uvs);
                    for (size_t i = 0; i < part.uvs.size(); i += 2) {
                        uv[i] = part.uvs[i];
                        uv[i + 1] = 1 - part.uvs[i + 1];
                    }
                }
                char *indices = data + m_indexStart + at.indices;
                if (at.wideIndices) {
                    std::memcpy(indices, part.indices.data(), part.indices.size() * sizeof(std::uint32_t));
                } else {
                    auto *narrow = reinterpret_cast<std::uint16_t *>(indices);
                    for (size_t i = 0; i < part.indices.size(); ++i)
                        narrow[i] = std::uint16_t(part.indices[i]);
                    if (part.indices.size() % 2) // up to the next accessor, four bytes on
                        narrow[part.indices.size()] = 0;
                }
            }
            component.parts.clear();
            component.parts.shrink_to_fit();
        }
        for (size_t i = 0; i < m_imageData.size(); ++i) {
            const QByteArray &bytes = m_imageData[i].bytes;
            std::memcpy(data + m_imageOffsets[i], bytes.constData(), size_t(bytes.size()));
            std::memset(data + m_imageOffsets[i] + size_t(bytes.size()), 0,
                        padded(size_t(bytes.size())) - size_t(bytes.size()));
        }
        m_imageData.clear();
    }

private:
    void layOut()
    {
        size_t vec3 = 0;
        size_t uv = 0;
        size_t index = 0;
        for (const MeshComponent &component : m_scene.components)
            for (const MeshPart &part : component.parts) {
                Layout at;
                at.positions = vec3;
                vec3 += part.positions.size() * sizeof(float);
                at.normals = vec3;
                vec3 += part.normals.size() * sizeof(float);
                at.uvs = uv;
                uv += part.uvs.size() * sizeof(float);
                at.indices = index;
                at.wideIndices = part.vertexCount() > 65535;
                index += padded(part.indices.size() * (at.wideIndices ? 4 : 2));
                m_layout.push_back(at);
            }
        m_vec3Size = vec3;
        m_uvSize = uv;
        m_indexSize = index;
        m_uvStart = vec3;
        m_indexStart = vec3 + uv;
        m_dataSize = vec3 + uv + index;
    }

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

    void writeMeshes()
    {
        Json &j = m_json;
        const int vec3View = 0;
        const int uvView = 1;
        const int indexView = m_uvSize > 0 ? 2 : 1;
        std::uint64_t accessors = 0;
        size_t p = 0;
        j.comma().key("meshes").raw("[");
        for (size_t c = 0; c < m_scene.components.size(); ++c) {
            const MeshComponent &component = m_scene.components[c];
            (c ? j.comma() : j).raw("{").key("name").string(component.name).comma().key("primitives").raw("[");
            for (size_t k = 0; k < component.parts.size(); ++k, ++p) {
                const MeshPart &part = component.parts[k];
                const Layout &at = m_layout[p];
                const size_t vertices = part.vertexCount();
                accessor(vec3View, at.positions, kFloat, vertices, "VEC3");
                float lo[3] = {1e30f, 1e30f, 1e30f};
                float hi[3] = {-1e30f, -1e30f, -1e30f};
                for (size_t i = 0; i < part.positions.size(); ++i) {
                    lo[i % 3] = std::min(lo[i % 3], part.positions[i]);
                    hi[i % 3] = std::max(hi[i % 3], part.positions[i]);
                }
                m_accessors.comma().key("min").raw("[").exact(lo[0]).comma().exact(lo[1]).comma().exact(lo[2]).raw("]");
                m_accessors.comma().key("max").raw("[").exact(hi[0]).comma().exact(hi[1]).comma().exact(hi[2]).raw(
                    "]}");
                accessor(vec3View, at.normals, kFloat, vertices, "VEC3");
                m_accessors.raw("}");
                const std::uint64_t position = accessors++;
                const std::uint64_t normal = accessors++;
                (k ? j.comma() : j).raw("{").key("attributes").raw("{").key("POSITION").number(position);
                j.comma().key("NORMAL").number(normal);
                if (!part.uvs.empty()) {
                    accessor(uvView, at.uvs, kFloat, vertices, "VEC2");
                    m_accessors.raw("}");
                    j.comma().key("TEXCOORD_0").number(accessors++);
                }
                accessor(indexView, at.indices, at.wideIndices ? kUnsignedInt : kUnsignedShort, part.indices.size(),
                         "SCALAR");
                m_accessors.raw("}");
                j.raw("}").comma().key("indices").number(accessors++);
                j.comma().key("material").number(std::uint64_t(material(part.material, component.name))).raw("}");
            }
            j.raw("]}");
        }
        j.raw("]");
    }

    int material(const MeshMaterial &m, const QString &name)
    {
        Json &j = m_materials;
        if (!j.text.isEmpty())
            j.comma();
        j.raw("{").key("name").string(name).comma().key("pbrMetallicRoughness").raw("{");
        j.key("baseColorFactor")
            .raw("[")
            .number(m.diffuse[0])
            .comma()
            .number(m.diffuse[1])
            .comma()
            .number(m.diffuse[2]);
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
        if (m.alpha < 1)
            j.comma().key("alphaMode").raw("\"BLEND\"");
        if (m.twoSided)
            j.comma().key("doubleSided").raw("true");
        if (!m.lit) {
            j.comma().key("extensions").raw("{").key("KHR_materials_unlit").raw("{}}");
            m_unlit = true;
        }
        j.raw("}");
        return m_materialCount++;
    }

    int texture(const MeshMaterial &m)
    {
        // Embedded images are known by their files; others by the address the output holds.
        const QString uri = m_embed ? m.texture : textureUri(m.texture, m_folder);
        const int wrapS = m.repeatS ? kRepeat : kClampToEdge;
        const int wrapT = m.repeatT ? kRepeat : kClampToEdge;
        const int image = m_images.try_emplace(uri, int(m_images.size())).first->second;
        const int sampler = m_samplers.try_emplace({wrapS, wrapT}, int(m_samplers.size())).first->second;
        return m_textures.try_emplace({image, sampler}, int(m_textures.size())).first->second;
    }

    void writeMaterials()
    {
        Json &j = m_json;
        if (m_unlit)
            j.comma().key("extensionsUsed").raw("[\"KHR_materials_unlit\"]");
        if (m_materialCount)
            j.comma().key("materials").raw("[").raw(m_materials.text.constData()).raw("]");
        if (m_textures.empty())
            return;
        j.comma().key("images").raw("[");
        const std::vector<QString> images = byIndex(m_images);
        for (size_t i = 0; i < images.size(); ++i) {
            (i ? j.comma() : j).raw("{");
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
        std::vector<Key> keys(indexes.size());
        for (const auto &[key, index] : indexes)
            keys[size_t(index)] = key;
        return keys;
    }

    void writeViews()
    {
        Json &j = m_json;
        j.comma().key("accessors").raw("[").raw(m_accessors.text.constData()).raw("]");
        auto view = [&j](size_t offset, size_t length, int stride, int target) {
            j.raw("{").key("buffer").raw("0,").key("byteOffset").number(std::uint64_t(offset));
            j.comma().key("byteLength").number(std::uint64_t(length));
            if (stride)
                j.comma().key("byteStride").number(std::uint64_t(stride));
            j.comma().key("target").number(std::uint64_t(target)).raw("}");
        };
        // Points and normals share a view, so it states their stride; indices have one of their own.
        j.comma().key("bufferViews").raw("[");
        view(0, m_vec3Size, 12, 34962);
        if (m_uvSize) {
            j.comma();
            view(m_uvStart, m_uvSize, 8, 34962);
        }
        j.comma();
        view(m_indexStart, m_indexSize, 0, 34963);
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
    std::vector<Layout> m_layout;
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
    bool m_unlit = false;
    std::map<QString, int> m_images;
    std::map<std::pair<int, int>, int> m_samplers;
    std::map<std::pair<int, int>, int> m_textures;
};

void put32(char *at, std::uint32_t value)
{
    // glTF binaries are little-endian.
    for (int i = 0; i < 4; ++i)
        at[i] = char((value >> (8 * i)) & 0xff);
}

// The .glb file of the writer's scene: the header, the JSON chunk (padded with spaces), the binary
// chunk (padded with zeros).
QByteArray binaryGltf(Writer &writer, QByteArray json, QString *error)
{
    const size_t dataSize = writer.dataSize();
    json.append(qsizetype(padded(size_t(json.size())) - size_t(json.size())), ' ');
    const size_t binSize = padded(dataSize);
    const size_t total = 12 + 8 + size_t(json.size()) + (dataSize ? 8 + binSize : 0);
    if (total > 0xffffffffu) {
        *error = QStringLiteral("too large for a binary glTF file (4 GB at most)");
        return {};
    }
    QByteArray glb(qsizetype(total), Qt::Uninitialized);
    char *at = glb.data();
    std::memcpy(at, "glTF", 4);
    put32(at + 4, 2);
    put32(at + 8, std::uint32_t(total));
    put32(at + 12, std::uint32_t(json.size()));
    std::memcpy(at + 16, "JSON", 4);
    std::memcpy(at + 20, json.constData(), size_t(json.size()));
    if (dataSize) {
        char *chunk = at + 20 + json.size();
        put32(chunk, std::uint32_t(binSize));
        std::memcpy(chunk + 4, "BIN\0", 4);
        writer.fill(chunk + 8);
        std::memset(chunk + 8 + dataSize, 0, binSize - dataSize);
    }
    return glb;
}

} // namespace

MeshWriteResult writeGltf(MeshScene &&scene, const QString &path, bool binary)
{
    const QFileInfo output(path);
    const QString folder = output.absolutePath();
    const QString binName = output.completeBaseName() + QStringLiteral(".bin");
    Writer writer(scene, folder);
    QByteArray json = writer.json(binary ? QString() : QString::fromLatin1(QUrl::toPercentEncoding(binName)));
    const size_t dataSize = writer.dataSize();

    if (!binary) {
        // The .bin and the .gltf take their names together, the .gltf last.
        QList<FilePart> parts;
        if (dataSize > 0) {
            QByteArray data(qsizetype(dataSize), Qt::Uninitialized);
            writer.fill(data.data());
            parts.append({QDir(folder).filePath(binName), std::move(data)});
        }
        parts.append({path, std::move(json)});
        const FileWriteResult written = writeFilesAtomically(parts);
        return {written.ok() ? QString() : QStringLiteral("%1: %2").arg(written.path, written.detail)};
    }

    QString error;
    const QByteArray glb = binaryGltf(writer, std::move(json), &error);
    if (!error.isEmpty())
        return {QStringLiteral("%1: %2").arg(path, error)};
    const FileWriteResult written = writeFileAtomically(path, glb);
    return {written.ok() ? QString() : QStringLiteral("%1: %2").arg(path, written.detail)};
}

QByteArray binaryGltf(MeshScene &&scene, const QString &folder, QString *error)
{
    Writer writer(scene, folder, true);
    QByteArray json = writer.json(QString());
    return binaryGltf(writer, std::move(json), error);
}
