/*
 * Reads and writes the binary scene file described in scenefile.h. Reader is a forward-only cursor
 * over the file's bytes. It is handed to forEachField as a visitor and keeps only the first fault,
 * with its byte offset; after a fault every later read does nothing. SceneFileReader checks the
 * descriptor and then fills one record per next() call. readScene moves a whole new scene into the
 * caller's only when every record has been read. Writer is the matching visitor for output: it
 * appends little-endian fields to a ByteBuffer, either whole in memory (encodeScene) or passed to
 * a FileSink piece by piece (SaveSceneFile).
 */
#include "files/scenefile.h"

#include "io/atomicfile.h"
#include "io/bytebuffer.h"
#include "io/hugepages.h"
#include "io/regularfile.h"
#include "scene/cp932.h"
#include "scene/recordfields.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// A 16-bit dimension count, a 32-bit record count and a 32-bit first index: 2 + 4 + 4 bytes.
constexpr qint64 kDescriptorSize = 10;
// A text's length prefix is an unsigned 16-bit count, so no text can be longer than this.
constexpr qint64 kMaxTextBytes = 0xFFFF;
// The three slot tags the format knows; any other tag read is a BadTag fault.
constexpr std::int16_t kTagEmpty = 0;
constexpr std::int16_t kTagInteger = 2;
constexpr std::int16_t kTagText = 8;
// The smallest record, 70 bytes: four empty texts (2 bytes each), twenty empty slots (2 each), eleven
// 16-bit fields (eight flags, two repeat indexes and the kind: 2 each).
constexpr qint64 kMinRecordSize = 4 * 2 + 20 * 2 + 11 * 2;
// Far beyond any scene made by hand, and still a size the program can hold in memory.
constexpr qint64 kMaxFileBytes = qint64(1) << 30;
// A record as the editor makes them: 110 bytes, a name, a few typed values, the parameters.
constexpr qsizetype kTypicalRecord = 192;

} // namespace

// Every read goes through need() first, because raw() does no bounds check of its own.
class SceneFileReader::Reader
{
public:
    // Keeps a pointer into the caller's bytes, and the shared-text table keeps views into them, so
    // the bytes must stay alive and unchanged while the reader is used.
    Reader(const QByteArray &bytes) : m_data(bytes.constData()), m_size(bytes.size()) {}

    SceneReadResult result;
    // The index of the record being read, or -1 while the descriptor is read. endsInside uses it
    // to name the record in its message.
    int record = -1;

    bool failed() const { return !result.ok(); }

    // Only the first fault counts, so the offset and detail point where reading first went wrong
    // rather than at a later symptom.
    void fail(SceneFileError error, qint64 offset, const QString &what)
    {
        if (failed())
            return;
        result.error = error;
        result.offset = offset;
        result.detail = QStringLiteral("%1 at byte %2").arg(what).arg(offset);
    }

    // True only when count bytes remain and no fault came before. A shortfall is reported once as
    // Truncated at the current position.
    bool need(qint64 count, const char *what)
    {
        if (Q_LIKELY(m_size - m_pos >= count && !failed()))
            return true;
        if (!failed())
            endsInside(what);
        return false;
    }

    // With record 3 and what "Name", the detail reads "the file ends inside record 3 (Name) at
    // byte N".
    Q_DECL_COLD_FUNCTION void endsInside(const char *what)
    {
        const QString where = record < 0 ? QLatin1StringView(what)
                                         : QStringLiteral("record %1 (%2)").arg(record).arg(QLatin1StringView(what));
        fail(SceneFileError::Truncated, m_pos, QStringLiteral("the file ends inside %1").arg(where));
    }

    template <typename T>
    T raw()
    {
        // memcpy because the position may be unaligned for T. The file is little-endian whatever
        // the host is.
        T value;
        std::memcpy(&value, m_data + m_pos, sizeof value);
        m_pos += sizeof value;
        return qFromLittleEndian(value);
    }

    qint64 pos() const { return m_pos; }
    qint64 size() const { return m_size; }

    // A visitor of the field table.
    void operator()(const RecordField &, std::int16_t &value)
    {
        if (need(2, "a 16-bit field"))
            value = raw<std::int16_t>();
    }

    void operator()(const RecordField &field, QString &value)
    {
        m_member = field.name;
        readText(value);
    }

    void operator()(const RecordField &field, SettingValue &value)
    {
        const char *member = field.name;
        m_member = member;
        // Kept so that a bad tag is reported at the tag's own byte, not two bytes after it.
        const qint64 tagOffset = m_pos;
        if (!need(2, member))
            return;
        const auto tag = raw<std::int16_t>();
        if (tag == kTagEmpty) {
            value.clear();
        } else if (tag == kTagInteger) {
            if (need(2, member))
                value.assignInteger(raw<std::int16_t>());
        } else if (tag == kTagText) {
            std::string_view bytes;
            if (!readBytes(bytes))
                return;
            // ASCII bytes are the same characters in code page 932, so they are stored without
            // decoding.
            if (isAscii(bytes)) {
                value.assignAscii(bytes.data(), qsizetype(bytes.size()));
            } else {
                QString text;
                // On a decoding fault the slot keeps its old value and the fault is recorded in
                // result.
                if (decodeText(bytes, text))
                    value = SettingValue(text);
            }
        } else {
            fail(SceneFileError::BadTag, tagOffset,
                 QStringLiteral("%1 has the type tag %2, not 0, 2 or 8").arg(QLatin1StringView(member)).arg(tag));
        }
    }

private:
    // ORs all bytes together: the result is 0x80 or more exactly when some byte has its high bit
    // set. An empty text counts as ASCII.
    static bool isAscii(std::string_view bytes)
    {
        unsigned char any = 0;
        for (const char c : bytes)
            any |= static_cast<unsigned char>(c);
        return any < 0x80;
    }

    // A text's byte count and its bytes, checked against the end of the file.
    bool readBytes(std::string_view &bytes)
    {
        if (!need(2, m_member))
            return false;
        const qint64 lengthOffset = m_pos;
        // Read unsigned, so the length is 0 to 65,535 and can never make the check below negative.
        const qint64 length = raw<std::uint16_t>();
        if (m_size - m_pos < length) {
            fail(SceneFileError::Truncated, lengthOffset,
                 QStringLiteral("%1 (%2 bytes) runs past the end of the file")
                     .arg(QLatin1StringView(m_member))
                     .arg(length));
            return false;
        }
        bytes = std::string_view(m_data + m_pos, size_t(length));
        m_pos += length;
        return true;
    }

    bool decodeText(std::string_view bytes, QString &value)
    {
        const auto decoded = Cp932::decode(bytes.data(), qsizetype(bytes.size()));
        if (!decoded.ok()) {
            // m_pos is already past the text, so the text starts at m_pos minus its length. For
            // example, a 10-byte text ending at byte 110 with a bad byte at offset 4 reports byte
            // 104.
            fail(SceneFileError::BadText, m_pos - qint64(bytes.size()) + decoded.badOffset,
                 QStringLiteral("%1 holds bytes that are not code page 932").arg(QLatin1StringView(m_member)));
            return false;
        }
        value = decoded.text;
        return true;
    }

    // Texts of up to 32 bytes are cached in 1,024 slots chosen by the low ten bits of their hash.
    // A later text with the same slot replaces the earlier one.
    bool readText(QString &value)
    {
        std::string_view bytes;
        if (!readBytes(bytes))
            return false;
        // Scenes repeat the same texts ("radius 1", a texture's name) many times: read each once
        // and let the records share it.
        if (bytes.empty()) {
            // An empty text is a null QString and never enters the cache.
            value = QString();
            return true;
        }
        SharedText *shared = nullptr;
        std::uint32_t hash = 0;
        if (qint64(bytes.size()) <= kMaxSharedText) {
            hash = textHash(bytes);
            shared = &m_shared[hash & (kSharedSlots - 1)];
            // Most texts that miss (every name) differ in their hash: no comparing bytes.
            if (shared->hash == hash && shared->bytes.size() == bytes.size() && !shared->text.isNull() &&
                std::equal(bytes.begin(), bytes.end(), shared->bytes.begin())) {
                // The QString is shared through Qt's implicit sharing, so repeated texts use one
                // buffer.
                value = shared->text;
                return true;
            }
        }
        if (!decodeText(bytes, value))
            return false;
        // Stored only after decoding succeeded, so a slot never holds a text that failed. Its
        // bytes view points into the reader's data.
        if (shared)
            *shared = {hash, bytes, value};
        return true;
    }

    static constexpr qint64 kMaxSharedText = 32;
    static constexpr size_t kSharedSlots = 1024;

    struct SharedText
    {
        std::uint32_t hash = 0;
        std::string_view bytes;
        QString text;
    };

    static std::uint32_t textHash(std::string_view bytes)
    {
        std::uint32_t h = 2166136261u; // FNV-1a
        for (const char c : bytes)
            h = (h ^ std::uint8_t(c)) * 16777619u;
        return h;
    }

    const char *m_data;
    qint64 m_size;
    std::vector<SharedText> m_shared = std::vector<SharedText>(kSharedSlots);
    qint64 m_pos = 0;
    // Names the part being read in messages, until the first text or slot sets a member name.
    const char *m_member = "the descriptor";
};

namespace {

class Writer
{
public:
    // The buffer is reserved for records of a typical size (it grows when they are larger); with a
    // sink it is a fixed piece that is handed on whenever it is full.
    Writer(const Scene &scene, Unencodable policy, QList<TextProblem> *problems, FileSink *sink = nullptr)
        : out(sink ? kFilePiece : kDescriptorSize + qsizetype(scene.size()) * kTypicalRecord, sink), m_policy(policy),
          m_problems(problems)
    {
    }

    // The descriptor is always 1 dimension, the scene's size and a first index of 0. record and
    // index are set before each record is visited, so report() can name the component.
    void records(const Scene &scene)
    {
        int16(1);
        int32(std::int32_t(scene.size()));
        int32(0);
        for (const GeometryRecord &rec : scene) {
            record = &rec;
            forEachField(rec, *this);
            ++index;
        }
    }

    bool failed() const { return m_failed; }

    ByteBuffer out;
    int index = 0;
    const GeometryRecord *record = nullptr;

    void int16(std::int16_t value)
    {
        const auto le = qToLittleEndian(value);
        out.append(reinterpret_cast<const char *>(&le), 2);
    }
    void int32(std::int32_t value)
    {
        const auto le = qToLittleEndian(value);
        out.append(reinterpret_cast<const char *>(&le), 4);
    }

    // A visitor of the field table.
    void operator()(const RecordField &, std::int16_t value) { int16(value); }
    void operator()(const RecordField &field, const QString &value) { text(value, field.name); }
    void operator()(const RecordField &field, const SettingValue &value) { slot(value, field.name); }

private:
    // Room for the length prefix plus two bytes per UTF-16 unit. The length is written after
    // encoding, once the byte count is known.
    void text(QStringView value, const char *member)
    {
        char *dst = out.room(2 + value.size() * 2);
        qsizetype bad = -1;
        const qsizetype length = Cp932::encodeTo(value, dst + 2, m_policy == Unencodable::ReplaceWithQuery, &bad);
        // A negative length means the character at bad could not be stored. The function returns
        // without commit, so none of this text's bytes are added.
        if (length < 0) {
            // A surrogate pair is one character; a surrogate without its partner is one on its own.
            const qsizetype width =
                value.at(bad).isHighSurrogate() && bad + 1 < value.size() && value.at(bad + 1).isLowSurrogate() ? 2 : 1;
            // For example, an emoji at bad followed by its low surrogate is reported as both
            // units. A lone high surrogate is reported as one unit.
            report(member, value.mid(bad, width).toString(), false);
            return;
        }
        lengthAndCommit(dst, length, member);
    }

    // A Latin-1 text: ASCII is its own code page 932 form; other Latin-1 characters go through the
    // code page.
    void text(QLatin1StringView value, const char *member)
    {
        const char *src = value.data();
        unsigned char any = 0;
        for (qsizetype i = 0; i < value.size(); ++i)
            any |= static_cast<unsigned char>(src[i]);
        // A non-ASCII Latin-1 character such as "é" has a different code page 932 form, so the
        // text is widened and encoded by the UTF-16 overload.
        if (any >= 0x80) {
            const QString wide = value.toString();
            text(QStringView(wide), member);
            return;
        }
        char *dst = out.room(2 + value.size());
        std::memcpy(dst + 2, src, size_t(value.size()));
        lengthAndCommit(dst, value.size(), member);
    }

    // A text over 65,535 bytes is reported as too long and not committed. Otherwise the 16-bit
    // prefix is filled in, and the prefix and the bytes are committed together.
    void lengthAndCommit(char *dst, qsizetype length, const char *member)
    {
        if (length > kMaxTextBytes) {
            report(member, QString(), true);
            return;
        }
        const auto le = qToLittleEndian(std::uint16_t(length));
        std::memcpy(dst, &le, 2);
        out.commit(2 + length);
    }

    // An empty slot is the tag alone (2 bytes), an integer is the tag and its value (4 bytes), and
    // a text is the tag followed by a length-prefixed text.
    void slot(const SettingValue &value, const char *member)
    {
        switch (value.kind()) {
        case SettingValue::Kind::Empty:
            int16(kTagEmpty);
            break;
        case SettingValue::Kind::Integer:
            int16(kTagInteger);
            int16(value.integer());
            break;
        case SettingValue::Kind::Text:
            int16(kTagText);
            value.textView().visit([&](auto view) {
                if constexpr (std::is_same_v<decltype(view), QLatin1StringView> ||
                              std::is_same_v<decltype(view), QStringView>)
                    text(view, member);
                else
                    text(QStringView(view.toString()), member); // never: slots hold Latin-1 or UTF-16
            });
            break;
        }
    }

    // Writing goes on after a problem, so all problems are collected in index and member order.
    // failed() makes the caller drop the output.
    void report(const char *member, const QString &character, bool tooLong)
    {
        m_failed = true;
        if (m_problems)
            m_problems->append({index, record->Name, QString::fromLatin1(member), character, tooLong});
    }

    Unencodable m_policy;
    QList<TextProblem> *m_problems;
    bool m_failed = false;
};

} // namespace

// A single unpaired surrogate such as 0xD800 becomes "U+D800": four hex digits, zero-padded and in
// capitals. Any other text is returned unchanged.
QString printableCharacter(const QString &character)
{
    if (character.size() == 1 && character.front().isSurrogate())
        return QStringLiteral("U+%1").arg(character.front().unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return character;
}

namespace {

QString problemSummary(const QList<TextProblem> &problems)
{
    QStringList lines;
    for (const TextProblem &p : problems) {
        if (p.tooLong)
            lines
                << QStringLiteral("component %1 (%2), %3: longer than 65,535 bytes").arg(p.index).arg(p.name, p.member);
        else
            lines << QStringLiteral("component %1 (%2), %3: \"%4\" cannot be stored in code page 932")
                         .arg(p.index)
                         .arg(p.name, p.member, printableCharacter(p.character));
    }
    // All problems on one line, e.g. "component 2 (box), Name: longer than 65,535 bytes; component
    // 5 …".
    return lines.join(QStringLiteral("; "));
}

} // namespace

// The checks run in this order and the first one that fails is reported. Offset 2 is where the
// count starts and offset 6 where the first index starts. m_count stays 0 unless every check
// passes.
SceneFileReader::SceneFileReader(const QByteArray &bytes) : m_reader(std::make_unique<Reader>(bytes))
{
    Reader &r = *m_reader;
    if (!r.need(kDescriptorSize, "the descriptor"))
        return;
    const auto dimensions = r.raw<std::int16_t>();
    const auto count = r.raw<std::uint32_t>();
    const auto firstIndex = r.raw<std::int32_t>();
    if (dimensions != 1)
        r.fail(SceneFileError::BadDescriptor, 0, QStringLiteral("the array has %1 dimensions, not 1").arg(dimensions));
    else if (count == 0)
        r.fail(SceneFileError::NoRecords, 2, QStringLiteral("the file holds no records"));
    else if (firstIndex != 0)
        r.fail(SceneFileError::BadDescriptor, 6, QStringLiteral("the first index is %1, not 0").arg(firstIndex));
    else if (count > std::uint32_t(kMaxComponents))
        r.fail(SceneFileError::TooManyRecords, 2,
               QStringLiteral("the file claims %1 records, more than %2").arg(count).arg(kMaxComponents));
    else if (qint64(count) * kMinRecordSize > r.size() - kDescriptorSize)
        r.fail(SceneFileError::TooManyRecords, 2,
               QStringLiteral("the file claims %1 records, more than its %2 bytes can hold").arg(count).arg(r.size()));
    else
        m_count = int(count);
}

SceneFileReader::~SceneFileReader() = default;

bool SceneFileReader::next(GeometryRecord &record)
{
    Reader &r = *m_reader;
    // Stops after count records or after any fault; r.record is the index of the last record
    // filled.
    if (r.failed() || r.record + 1 >= m_count)
        return false;
    ++r.record;
    forEachField(record, r);
    return !r.failed();
}

const SceneReadResult &SceneFileReader::result() const
{
    return m_reader->result;
}

// On a descriptor fault count() is 0, so the loop does not run and the check after it returns the
// fault.
SceneReadResult readScene(const QByteArray &bytes, Scene &scene)
{
    SceneFileReader reader(bytes);
    // Each record is made just before it is filled, while its memory is still in the cache.
    Scene read;
    read.reserve(size_t(reader.count()));
    preferHugePages(read.data(), read.capacity() * sizeof(GeometryRecord));
    while (int(read.size()) < reader.count()) {
        // A default record is made in place and then filled. On a fault the function returns
        // before the move, so the caller's scene is left as it was.
        if (!reader.next(read.emplace_back()))
            return reader.result();
    }
    if (!reader.result().ok())
        return reader.result();
    // Moved only after every record was read, so the caller's scene is never half-replaced.
    scene = std::move(read);
    return reader.result();
}

QByteArray encodeScene(const Scene &scene, Unencodable policy, QList<TextProblem> *problems)
{
    Writer w(scene, policy, problems);
    w.records(scene);
    // An empty array means at least one text was refused, and problems lists them when it is
    // given.
    return w.failed() ? QByteArray() : w.out.take();
}

// bytes is replaced only on success. On failure the detail from readRegularFile is passed on as
// CannotOpen.
SceneReadResult readSceneFileBytes(const QString &path, QByteArray &bytes)
{
    // Only a regular file is read, never a device or a named pipe that would never end or block.
    FileBytes file = readRegularFile(path, kMaxFileBytes);
    SceneReadResult result;
    if (file.ok()) {
        bytes = std::move(file.bytes);
    } else {
        result.error = SceneFileError::CannotOpen;
        result.detail = file.detail;
    }
    return result;
}

SceneReadResult LoadSceneFile(const QString &path, Scene &scratchScene)
{
    QByteArray bytes;
    const SceneReadResult opened = readSceneFileBytes(path, bytes);
    return opened.ok() ? readScene(bytes, scratchScene) : opened;
}

SceneWriteResult SaveSceneFile(const QString &path, const Scene &scratchScene, Unencodable policy)
{
    // The bytes go to the new file as they are made; a text that cannot be stored drops the file.
    SceneWriteResult result;
    // The lambda returns false on a failed flush or on any refused text, so the new file does not
    // replace the old one.
    const FileWriteResult written = writeFileAtomically(path, [&](FileSink &sink) {
        Writer w(scratchScene, policy, &result.problems, &sink);
        w.records(scratchScene);
        return w.out.flush() && !w.failed();
    });
    // A refused text also makes the write fail, so the text problems are checked first and
    // reported as BadCharacters rather than CannotWrite.
    if (!result.problems.isEmpty()) {
        result.error = SceneFileError::BadCharacters;
        result.detail = problemSummary(result.problems);
    } else if (!written.ok()) {
        result.error = SceneFileError::CannotWrite;
        result.systemError = written.systemError;
        result.detail = written.detail;
    }
    return result;
}
