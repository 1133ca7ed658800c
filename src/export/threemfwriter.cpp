/*
 * Writes a mesh scene as a 3MF package: a zip holding the content types, the relationships and one
 * model part. The model XML is never built whole: libzip pulls it through modelSource while
 * zip_close runs, and ModelText makes it one piece at a time, freeing each component's arrays once
 * they are written, so the scene is used up. The zip is built in a memory buffer source that is
 * kept alive past the archive's close, then streamed in kFilePiece chunks to writeFileAtomically.
 */
#include "export/threemfwriter.h"

#include "export/xmltext.h"
#include "io/atomicfile.h"
#include "io/bytebuffer.h"

#include <QScopeGuard>

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n"
    "<Default Extension=\"model\" ContentType=\"application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/>\n"
    "</Types>\n";

// The Target must match the model entry's name in writeThreeMf's files list, or the package points
// at nothing.
const char kRelationships[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n"
    "<Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" "
    "Type=\"http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/>\n"
    "</Relationships>\n";

const char *unitName(MeshUnit unit)
{
    // The enum's integer value indexes kMeshUnitNames directly, so the two must stay in the same
    // order.
    return kMeshUnitNames[int(unit)];
}

// Text for XML (see xmltext.h).
void appendEscaped(ByteBuffer &out, const QString &text)
{
    const QByteArray xml = xmlText(text);
    out.append(xml.constData(), xml.size());
}

void appendNumber(ByteBuffer &out, float value)
{
    // std::to_chars without a format writes the shortest text that reads back to the same float,
    // which fits in the 32 bytes asked for; only the characters written are committed.
    char *at = out.room(32);
    out.commit(std::to_chars(at, at + 32, value).ptr - at);
}

void appendNumber(ByteBuffer &out, std::uint64_t value)
{
    // A 64-bit integer has at most 20 digits, so 24 bytes are enough.
    char *at = out.room(24);
    out.commit(std::to_chars(at, at + 24, value).ptr - at);
}

// "#RRGGBB", or "#RRGGBBAA" for a colour one sees through.
void appendColour(ByteBuffer &out, const MeshMaterial &m)
{
    static const char digits[] = "0123456789ABCDEF";
    // Clamps to 0..1 and rounds, so diffuse (1, 0.5, 0) with alpha 1 gives #FF8000, and with alpha
    // 0.5 gives #FF800080 (0.5 × 255 = 127.5 rounds to 128 = 0x80).
    const auto byte = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    const int values[4] = {byte(m.diffuse[0]), byte(m.diffuse[1]), byte(m.diffuse[2]), byte(m.alpha)};
    out.append('#');
    for (int i = 0; i < (values[3] < 255 ? 4 : 3); ++i) {
        out.append(digits[values[i] >> 4]);
        out.append(digits[values[i] & 15]);
    }
}

// The model part, made a piece at a time as the zip asks for it, so that no copy of the whole text
// is held: the base materials, one object per component (its arrays let go once written), then
// the build of them all.
class ModelText : public FileSink
{
public:
    // Holds the scene by reference, so the scene must outlive the reading, and its components lose
    // their parts as objects are written.
    ModelText(MeshScene &scene, MeshUnit unit) : m_scene(scene), m_unit(unit) {}

    // Up to size bytes of the text into data; 0 at its end.
    qsizetype read(char *data, qsizetype size)
    {
        qsizetype done = 0;
        while (done < size) {
            // When the current piece is used up, it is emptied and the next one is made; the loop
            // goes on, so one call can span several pieces, and it returns fewer than size bytes
            // only after the last piece.
            if (m_at == m_piece.size()) {
                m_piece.resize(0);
                m_at = 0;
                if (!next())
                    break;
                continue;
            }
            const qsizetype n = std::min(size - done, m_piece.size() - m_at);
            std::memcpy(data + done, m_piece.constData() + m_at, size_t(n));
            m_at += n;
            done += n;
        }
        return done;
    }

    // Set by modelSource for commands it does not support and handed to libzip on
    // ZIP_SOURCE_ERROR; writeThreeMf initialises and frees it.
    zip_error_t error;

private:
    // The ByteBuffer made in next() has this as its sink, so whatever it passes on is appended to
    // m_piece for read to hand out.
    bool write(const char *data, qsizetype size) override
    {
        m_piece.append(data, size);
        return true;
    }

    // The next piece into m_piece: false after the last.
    bool next()
    {
        ByteBuffer out(kFilePiece / 4, this);
        // Each call makes one piece: the head once, then one object per component, then the build,
        // after which every later call returns false.
        if (m_stage == Stage::Head) {
            head(out);
            m_stage = Stage::Objects;
        } else if (m_stage == Stage::Objects && m_component < m_scene.components.size()) {
            object(out, m_scene.components[m_component++]);
        } else if (m_stage == Stage::Objects) {
            out.append("</resources>\n<build>\n");
            // Objects are numbered from 2 in the order they were written, so with three components
            // m_id has reached 5 and items 2, 3 and 4 are listed.
            for (std::uint64_t object = 2; object < m_id; ++object) {
                out.append("<item objectid=\"");
                appendNumber(out, object);
                out.append("\"/>\n");
            }
            out.append("</build>\n</model>\n");
            m_stage = Stage::End;
        } else {
            return false;
        }
        out.flush();
        return true;
    }

    void head(ByteBuffer &out)
    {
        const char *unit = unitName(m_unit);
        out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"");
        out.append(unit, qsizetype(std::strlen(unit)));
        out.append(
            "\" xml:lang=\"en-US\" xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n"
            "<metadata name=\"Title\">");
        appendEscaped(out, m_scene.name);
        out.append("</metadata>\n<metadata name=\"Application\">Plovera</metadata>\n<resources>\n");
        // One base material for each part, in order; object ids follow the materials' id 1.
        bool any = false;
        for (const MeshComponent &component : m_scene.components)
            for (const MeshPart &part : component.parts) {
                // The basematerials element is opened only before the first part, so a scene
                // without parts writes none.
                if (!any)
                    out.append("<basematerials id=\"1\">\n");
                any = true;
                out.append("<base name=\"");
                appendEscaped(out, component.name);
                out.append("\" displaycolor=\"");
                appendColour(out, part.material);
                out.append("\"/>\n");
            }
        if (any)
            out.append("</basematerials>\n");
    }

    void object(ByteBuffer &out, MeshComponent &component)
    {
        // All of the component's parts go into one mesh, with their vertices written one after
        // another.
        out.append("<object id=\"");
        appendNumber(out, m_id++);
        out.append("\" type=\"model\" name=\"");
        appendEscaped(out, component.name);
        out.append("\" pid=\"1\" pindex=\"");
        // pindex is the index of this component's first part among the base materials, which head
        // lists in the same component and part order; after a first component with 2 parts, the
        // second's pindex is 2.
        appendNumber(out, m_base);
        out.append("\">\n<mesh>\n<vertices>\n");
        for (const MeshPart &part : component.parts) {
            const std::vector<float> &p = part.positions;
            // The i + 2 bound leaves out a trailing incomplete triple.
            for (size_t i = 0; i + 2 < p.size(); i += 3) {
                // Y up becomes Z up: (x, y, z) is (x, -z, y), turned a quarter about x.
                out.append("<vertex x=\"");
                appendNumber(out, p[i]);
                out.append("\" y=\"");
                // Negating a zero would give -0.0, which to_chars writes as "-0"; zero is written
                // as a plain 0.
                appendNumber(out, p[i + 2] == 0 ? 0.0f : -p[i + 2]);
                out.append("\" z=\"");
                appendNumber(out, p[i + 1]);
                out.append("\"/>\n");
            }
        }
        out.append("</vertices>\n<triangles>\n");
        std::uint64_t first = 0; // the part's first vertex in the object
        for (size_t k = 0; k < component.parts.size(); ++k) {
            MeshPart &part = component.parts[k];
            const std::vector<std::uint32_t> &index = part.indices;
            for (size_t i = 0; i + 2 < index.size(); i += 3) {
                // A triangle that names one vertex twice is not allowed.
                if (index[i] == index[i + 1] || index[i + 1] == index[i + 2] || index[i] == index[i + 2])
                    continue;
                out.append("<triangle v1=\"");
                appendNumber(out, first + index[i]);
                out.append("\" v2=\"");
                appendNumber(out, first + index[i + 1]);
                out.append("\" v3=\"");
                appendNumber(out, first + index[i + 2]);
                if (k > 0) { // the object's colour is its first part's
                    out.append("\" pid=\"1\" p1=\"");
                    // A later part's triangles name their own base material: with m_base 2, the
                    // part at k = 1 gets p1 = 3.
                    appendNumber(out, m_base + k);
                }
                out.append("\"/>\n");
            }
            // Moves the next part's indices past this part's vertices, matching the order in which
            // the vertices were written above.
            first += part.vertexCount();
        }
        m_base += component.parts.size();
        // Swapping with an empty vector frees the arrays' memory, which clear() alone would not.
        std::vector<MeshPart>().swap(component.parts); // the arrays go as soon as they are written
        out.append("</triangles>\n</mesh>\n</object>\n");
    }

    enum class Stage { Head, Objects, End };

    MeshScene &m_scene;
    MeshUnit m_unit;
    Stage m_stage = Stage::Head;
    size_t m_component = 0;
    std::uint64_t m_id = 2;   // the next object's
    std::uint64_t m_base = 0; // the next component's first base material
    // The current piece, and how much of it read has already handed out.
    QByteArray m_piece;
    qsizetype m_at = 0;
};

zip_int64_t modelSource(void *state, void *data, zip_uint64_t size, zip_source_cmd_t command)
{
    auto *model = static_cast<ModelText *>(state);
    switch (command) {
    // ModelText lives on writeThreeMf's stack, so opening, closing and freeing the source have
    // nothing to do.
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_READ:
        // The request is capped at 2^30 bytes so the count fits in qsizetype on any platform; read
        // returns 0 at the end of the text.
        return model->read(static_cast<char *>(data), qsizetype(std::min<zip_uint64_t>(size, zip_uint64_t(1) << 30)));
    case ZIP_SOURCE_STAT:
        zip_stat_init(static_cast<zip_stat_t *>(data)); // its size is known only at its end
        return sizeof(zip_stat_t);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&model->error, data, size);
    case ZIP_SOURCE_SUPPORTS:
        // Only these commands are offered, so libzip can read the model once, in order, and cannot
        // seek in it.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&model->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// zip_discard closes without writing anything, for the return paths that fail; on success the
// archive is released after zip_close.
struct ZipArchiveClose
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipSourceFree
{
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};

} // namespace

MeshWriteResult writeThreeMf(MeshScene &&scene, const QString &path, MeshUnit unit)
{
    ModelText model(scene, unit);
    zip_error_init(&model.error);
    // Frees the model's error on every return.
    const auto freeModelError = qScopeGuard([&model] { zip_error_fini(&model.error); });

    // The package is made in memory, then written as any file is.
    zip_error_t error;
    zip_error_init(&error);
    // Builds the message from libzip's text for error, then frees error, so each failing return
    // goes through here.
    const auto failed = [&](const char *what) {
        const MeshWriteResult result{
            QStringLiteral("%1: cannot be written: %2: %3")
                .arg(path, QLatin1StringView(what), QString::fromUtf8(zip_error_strerror(&error)))};
        zip_error_fini(&error);
        return result;
    };
    // An empty, growable buffer source that the archive writes its bytes into.
    std::unique_ptr<zip_source_t, ZipSourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer)
        return failed("zip");
    std::unique_ptr<zip_t, ZipArchiveClose> archive(zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error));
    if (!archive)
        return failed("zip");
    // The archive drops its reference to the buffer when it closes; keep adds one, so the
    // unique_ptr still owns the buffer and its bytes can be read after zip_close.
    zip_source_keep(buffer.get()); // the archive lets go of it when it closes; the bytes are read after
    const struct
    {
        const char *name;
        const char *data; // nullptr: the model
        size_t size;
    } files[] = {
        {"[Content_Types].xml", kContentTypes, sizeof kContentTypes - 1},
        {"_rels/.rels", kRelationships, sizeof kRelationships - 1},
        {"3D/3dmodel.model", nullptr, 0},
    };
    for (const auto &file : files) {
        // The two constant parts are not copied or freed (last argument 0); the model comes from
        // the callback.
        zip_source_t *data = file.data ? zip_source_buffer(archive.get(), file.data, file.size, 0)
                                       : zip_source_function(archive.get(), modelSource, &model);
        const zip_int64_t index = data ? zip_file_add(archive.get(), file.name, data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            zip_source_free(data);
            // The archive's error code is copied into error so that failed reports it.
            zip_error_set(&error, zip_error_code_zip(zip_get_error(archive.get())), 0);
            return failed(file.name);
        }
        // The fastest deflate: the model is mostly numbers, and large.
        zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }
    // zip_close is where libzip reads every source, so the whole model text is generated and
    // compressed during this call.
    if (zip_close(archive.get()) != 0) {
        zip_error_set(&error, zip_error_code_zip(zip_get_error(archive.get())), 0);
        return failed("zip");
    }
    // zip_close freed the archive on success, so it must not be discarded again.
    archive.release(); // closed

    zip_stat_t stat;
    zip_stat_init(&stat);
    // The buffer is stated for its total size and reopened for reading from the start.
    if (zip_source_stat(buffer.get(), &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        zip_source_open(buffer.get()) != 0)
        return failed("zip");
    const FileWriteResult written = writeFileAtomically(path, [&](FileSink &sink) {
        std::unique_ptr<char[]> piece(new char[size_t(kFilePiece)]);
        zip_uint64_t left = stat.size;
        while (left > 0) {
            const zip_int64_t n = zip_source_read(buffer.get(), piece.get(), zip_uint64_t(kFilePiece));
            // A read that ends before stat.size bytes have arrived counts as a failure.
            if (n <= 0 || !sink.write(piece.get(), qsizetype(n)))
                return false;
            left -= zip_uint64_t(n);
        }
        return true;
    });
    zip_source_close(buffer.get());
    zip_error_fini(&error);
    // An empty message means the file was written.
    return {written.ok() ? QString() : QStringLiteral("%1: %2").arg(path, written.detail)};
}
