#include "files/scenefile.h"

#include "files/atomicfile.h"
#include "files/bytebuffer.h"
#include "scene/cp932.h"
#include "scene/recordfields.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr qint64 kDescriptorSize = 10;
constexpr qint64 kMaxTextBytes = 0xFFFF;
constexpr std::int16_t kTagEmpty = 0;
constexpr std::int16_t kTagInteger = 2;
constexpr std::int16_t kTagText = 8;
// The smallest record, 70 bytes: four empty texts (2 bytes each), twenty empty slots (2 each), eleven
// 16-bit fields (eight flags, two repeat indexes and the kind: 2 each).
constexpr qint64 kMinRecordSize = 4 * 2 + 20 * 2 + 11 * 2;

class Reader
{
public:
    Reader(const QByteArray &bytes) : m_data(bytes.constData()), m_size(bytes.size()) {}

    SceneReadResult result;
    int record = -1;

    bool failed() const { return !result.ok(); }

    void fail(SceneFileError error, qint64 offset, const QString &what)
    {
        if (failed())
            return;
        result.error = error;
        result.offset = offset;
        result.detail = QStringLiteral("%1 at byte %2").arg(what).arg(offset);
    }

    bool need(qint64 count, const char *what)
    {
        if (failed())
            return false;
        if (m_size - m_pos < count) {
            const QString where = record < 0
                                      ? QLatin1StringView(what)
                                      : QStringLiteral("record %1 (%2)").arg(record).arg(QLatin1StringView(what));
            fail(SceneFileError::Truncated, m_pos, QStringLiteral("the file ends inside %1").arg(where));
            return false;
        }
        return true;
    }

    template <typename T>
    T raw()
    {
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
        const qint64 tagOffset = m_pos;
        if (!need(2, member))
            return;
        const auto tag = raw<std::int16_t>();
        if (tag == kTagEmpty) {
            value = SettingValue();
        } else if (tag == kTagInteger) {
            if (need(2, member))
                value = SettingValue(raw<std::int16_t>());
        } else if (tag == kTagText) {
            QString text;
            if (readText(text))
                value = SettingValue(text);
        } else {
            fail(SceneFileError::BadTag, tagOffset,
                 QStringLiteral("%1 has the type tag %2, not 0, 2 or 8").arg(QLatin1StringView(member)).arg(tag));
        }
    }

private:
    bool readText(QString &value)
    {
        if (!need(2, m_member))
            return false;
        const qint64 lengthOffset = m_pos;
        const qint64 length = raw<std::uint16_t>();
        if (m_size - m_pos < length) {
            fail(SceneFileError::Truncated, lengthOffset,
                 QStringLiteral("%1 (%2 bytes) runs past the end of the file")
                     .arg(QLatin1StringView(m_member))
                     .arg(length));
            return false;
        }
        const std::string_view raw(m_data + m_pos, size_t(length));
        // Scenes repeat the same short texts ("0.5", "1", "radius 1") many times: read each once
        // and let the records share it.
        SharedText *shared = nullptr;
        if (length <= kMaxSharedText) {
            shared = &m_shared[sharedSlot(raw)];
            if (shared->bytes == raw && !shared->text.isNull()) {
                value = shared->text;
                m_pos += length;
                return true;
            }
        }
        const auto decoded = Cp932::decode(raw.data(), length);
        if (!decoded.ok()) {
            fail(SceneFileError::BadText, m_pos + decoded.badOffset,
                 QStringLiteral("%1 holds bytes that are not code page 932").arg(QLatin1StringView(m_member)));
            return false;
        }
        value = decoded.text;
        if (shared)
            *shared = {raw, value};
        m_pos += length;
        return true;
    }

    static constexpr qint64 kMaxSharedText = 32;
    static constexpr size_t kSharedSlots = 1024;

    struct SharedText
    {
        std::string_view bytes;
        QString text;
    };

    static size_t sharedSlot(std::string_view bytes)
    {
        std::uint32_t h = 2166136261u; // FNV-1a
        for (const char c : bytes)
            h = (h ^ std::uint8_t(c)) * 16777619u;
        return h & (kSharedSlots - 1);
    }

    const char *m_data;
    qint64 m_size;
    std::vector<SharedText> m_shared = std::vector<SharedText>(kSharedSlots);
    qint64 m_pos = 0;
    const char *m_member = "the descriptor";
};

class Writer
{
public:
    Writer(Unencodable policy, QList<TextProblem> *problems) : m_policy(policy), m_problems(problems) {}

    bool failed() const { return m_failed; }

    ByteBuffer out{1 << 16};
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
    void text(const QString &value, const char *member)
    {
        char *dst = out.room(2 + value.size() * 2);
        qsizetype bad = -1;
        const qsizetype length = Cp932::encodeTo(value, dst + 2, m_policy == Unencodable::ReplaceWithQuery, &bad);
        if (length < 0) {
            // A surrogate pair is one character; a surrogate without its partner is one on its own.
            const qsizetype width =
                value.at(bad).isHighSurrogate() && bad + 1 < value.size() && value.at(bad + 1).isLowSurrogate() ? 2 : 1;
            report(member, value.mid(bad, width), false);
            return;
        }
        if (length > kMaxTextBytes) {
            report(member, QString(), true);
            return;
        }
        const auto le = qToLittleEndian(std::uint16_t(length));
        std::memcpy(dst, &le, 2);
        out.commit(2 + length);
    }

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
            text(value.text(), member);
            break;
        }
    }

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
    return lines.join(QStringLiteral("; "));
}

} // namespace

SceneReadResult readScene(const QByteArray &bytes, Scene &scene)
{
    Reader r(bytes);
    if (!r.need(kDescriptorSize, "the descriptor"))
        return r.result;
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
    if (r.failed())
        return r.result;

    // Each record is made just before it is filled, while its memory is still in the cache.
    Scene read;
    read.reserve(count);
    for (r.record = 0; r.record < int(count); ++r.record) {
        forEachField(read.emplace_back(), r);
        if (r.failed())
            return r.result;
    }
    scene = std::move(read);
    return r.result;
}

QByteArray encodeScene(const Scene &scene, Unencodable policy, QList<TextProblem> *problems)
{
    Writer w(policy, problems);
    w.int16(1);
    w.int32(std::int32_t(scene.size()));
    w.int32(0);
    for (const GeometryRecord &rec : scene) {
        w.record = &rec;
        forEachField(rec, w);
        ++w.index;
    }
    return w.failed() ? QByteArray() : w.out.take();
}

SceneReadResult LoadSceneFile(const QString &path, Scene &scratchScene)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SceneReadResult result;
        result.error = SceneFileError::CannotOpen;
        result.detail = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        SceneReadResult result;
        result.error = SceneFileError::CannotOpen;
        result.detail = file.errorString();
        return result;
    }
    return readScene(bytes, scratchScene);
}

SceneWriteResult SaveSceneFile(const QString &path, const Scene &scratchScene, Unencodable policy)
{
    SceneWriteResult result;
    const QByteArray bytes = encodeScene(scratchScene, policy, &result.problems);
    if (!result.problems.isEmpty()) {
        result.error = SceneFileError::BadCharacters;
        result.detail = problemSummary(result.problems);
        return result;
    }
    const FileWriteResult written = writeFileAtomically(path, bytes);
    if (!written.ok()) {
        result.error = SceneFileError::CannotWrite;
        result.systemError = written.systemError;
        result.detail = written.detail;
    }
    return result;
}
