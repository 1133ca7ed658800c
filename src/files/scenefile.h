#pragma once

#include "scene/geometryrecord.h"

#include <QList>
#include <QString>

#include <memory>

class QIODevice;

// The scene file (.qln): a little-endian image of the record array. A 10-byte descriptor (dimension
// count 1, record count N, first index 0) and the N records, member after member with no padding;
// texts are a 16-bit byte count and bytes in code page 932, slots a 16-bit tag (0 nothing, 2 integer,
// 8 text) and their value. Nothing marks the end: bytes after the last record are ignored.

enum class SceneFileError {
    None,
    CannotOpen,     // the file cannot be opened or read
    BadDescriptor,  // dimension count other than 1, first index other than 0
    NoRecords,      // a record count of 0
    TooManyRecords, // more than 32,768 records, or more than the file's size can hold
    Truncated,      // a text or record runs past the end of the file
    BadTag,         // a slot tag other than 0, 2 or 8
    BadText,        // bytes that are not valid code page 932
    CannotWrite,    // the file cannot be created or written
    BadCharacters,  // texts that code page 932 cannot hold, or that are longer than 65,535 bytes
};

struct SceneReadResult
{
    SceneFileError error = SceneFileError::None;
    qint64 offset = -1; // the byte where the fault was found
    QString detail;     // what is wrong, in English, without the file's name
    bool ok() const { return error == SceneFileError::None; }
};

// A text of the scene that cannot be stored as it is.
struct TextProblem
{
    int index = 0;     // the component's index
    QString name;      // the component's name
    QString member;    // "Name", "Position.X", "Texture.Url", "ShapeParams"…
    QString character; // the first character code page 932 cannot hold; empty when the text is too long
    bool tooLong = false;
};

// The character as a message shows it: itself, or "U+D800" for a surrogate without its partner,
// which no font can draw and no UTF-8 text can hold.
QString printableCharacter(const QString &character);

struct SceneWriteResult
{
    SceneFileError error = SceneFileError::None;
    int systemError = 0;         // with CannotWrite: the errno of the step that failed
    QString detail;              // why the file could not be written, or a summary of the problems
    QList<TextProblem> problems; // with BadCharacters
    bool ok() const { return error == SceneFileError::None; }
};

enum class Unencodable {
    Refuse,           // report every text code page 932 cannot hold and write nothing
    ReplaceWithQuery, // store such characters as "?"
};

// Reads the records of a scene file one at a time, for a caller that needs one at a time (the
// converter writes each as it comes): no scene is built.
class SceneFileReader
{
public:
    // Checks the descriptor; on a fault count() is 0 and result() says what is wrong. The bytes
    // must outlive the reader.
    explicit SceneFileReader(const QByteArray &bytes);
    ~SceneFileReader();

    int count() const { return m_count; }
    // Fills record with the next record. False after the last one, or on a fault (see result()).
    bool next(GeometryRecord &record);
    const SceneReadResult &result() const;

private:
    class Reader;
    std::unique_ptr<Reader> m_reader;
    int m_count = 0;
};

// Reads a scene from the bytes of a scene file. On failure `scene` is left as it was.
SceneReadResult readScene(const QByteArray &bytes, Scene &scene);

// The bytes of the scene file for the scene, or (empty) the problems that keep it from being
// written: every text that cannot be stored as it is, in index and member order.
QByteArray encodeScene(const Scene &scene, Unencodable policy, QList<TextProblem> *problems);

// Reads the whole file at path into bytes: a regular file of at most 1 GiB (never a device or a
// named pipe); CannotOpen when it is anything else or cannot be opened or read.
SceneReadResult readSceneFileBytes(const QString &path, QByteArray &bytes);

// Reads the file at path into scratchScene. On any failure scratchScene is untouched.
SceneReadResult LoadSceneFile(const QString &path, Scene &scratchScene);

// Writes scratchScene to path. The new file is written beside the old one and replaces it only when
// complete, so a failure leaves the old file as it was.
SceneWriteResult SaveSceneFile(const QString &path, const Scene &scratchScene,
                               Unencodable policy = Unencodable::Refuse);
