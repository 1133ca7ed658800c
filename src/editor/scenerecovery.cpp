#include "editor/scenerecovery.h"

#include "files/jsonscene.h"
#include "io/regularfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include <cerrno>

#include <algorithm>

namespace {

const QString kCopySuffix = QStringLiteral(".recovery");
const QString kLockSuffix = QStringLiteral(".lock");
const QString kFormat = QStringLiteral("plovera-recovery");
constexpr int kFormatVersion = 1;
// The line before the scene: the format and the scene's path.
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;

QString ownName()
{
    return QString::number(QCoreApplication::applicationPid());
}

QString lockPathOf(const QString &copyPath)
{
    return copyPath.left(copyPath.size() - kCopySuffix.size()) + kLockSuffix;
}

// A lock held by a running process stays held however old it is; one whose process has ended is
// taken over at once.
std::unique_ptr<QLockFile> tryLock(const QString &path)
{
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    if (lock->tryLock())
        return lock;
    return nullptr;
}

} // namespace

SceneRecovery::SceneRecovery(const QString &folder) : m_folder(folder)
{
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        m_problem = QStringLiteral("%1: the folder cannot be made").arg(folder);
        return;
    }
    const QString copy = copyPath();
    const QString lockPath = lockPathOf(copy);
    // An earlier process of the same number left these: it is not running, since this one is.
    if (QFileInfo::exists(copy))
        QFile::rename(copy, QDir(folder).filePath(ownName() + QLatin1Char('-') +
                                                  QString::number(QDateTime::currentMSecsSinceEpoch()) + kCopySuffix));
    auto lock = std::make_unique<QLockFile>(lockPath);
    lock->setStaleLockTime(0);
    if (!lock->tryLock()) {
        qint64 pid = 0;
        if (lock->getLockInfo(&pid, nullptr, nullptr) && pid == QCoreApplication::applicationPid())
            lock->removeStaleLockFile();
        if (!lock->tryLock()) {
            m_problem = QStringLiteral("%1: %2").arg(folder, lock->error() == QLockFile::PermissionError
                                                                 ? systemErrorText(EACCES)
                                                                 : QStringLiteral("the folder cannot be used"));
            return;
        }
    }
    m_lock = std::move(lock);
    // Locks of runs that ended without a copy to leave.
    QDir dir(folder);
    for (const QString &name : dir.entryList({QLatin1Char('*') + kLockSuffix}, QDir::Files)) {
        const QString path = dir.filePath(name);
        const QString copyOfLock = path.left(path.size() - kLockSuffix.size()) + kCopySuffix;
        if (path != lockPath && !QFileInfo::exists(copyOfLock))
            tryLock(path); // taken and let go at once: a stale lock file is removed
    }
}

SceneRecovery::~SceneRecovery() = default;

bool SceneRecovery::isActive() const
{
    return m_lock != nullptr;
}

QString SceneRecovery::copyPath() const
{
    return QDir(m_folder).filePath(ownName() + kCopySuffix);
}

QByteArray SceneRecovery::encode(const Scene &scene, const QString &scenePath)
{
    const QJsonObject header{{kFormat, kFormatVersion}, {QStringLiteral("path"), scenePath}};
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n' + jsonSceneText(scene);
}

FileWriteResult SceneRecovery::write(const Scene &scene, const QString &scenePath)
{
    if (!isActive()) {
        FileWriteResult result;
        result.systemError = ENOENT;
        result.detail = systemErrorText(ENOENT);
        return result;
    }
    const QByteArray copy = encode(scene, scenePath);
    if (copy.size() > kMaxJsonSceneBytes + kMaxHeaderBytes) {
        FileWriteResult result;
        result.systemError = EFBIG;
        result.detail = QStringLiteral("the copy would be larger than %1, which is not read back")
                            .arg(byteSizeText(kMaxJsonSceneBytes + kMaxHeaderBytes));
        return result;
    }
    // The program's own file in its own folder: whatever is at the name is replaced, never followed.
    const FileWriteResult written = writeFileAtomically(copyPath(), copy, LinkPolicy::Replace);
    m_written = m_written || written.ok();
    return written;
}

void SceneRecovery::discard()
{
    if (isActive() && m_written) {
        QFile::remove(copyPath());
        m_written = false;
    }
}

bool SceneRecovery::read(const QString &copyPath, Contents &contents)
{
    // A copy is read as a regular file of bounded size: a link to a device or a pipe, or a copy too
    // large to be one, must not hold up the start.
    const FileBytes file = readRegularFile(copyPath, kMaxJsonSceneBytes + kMaxHeaderBytes);
    if (!file.ok())
        return false;
    const QByteArray &bytes = file.bytes;
    const qsizetype lineEnd = bytes.indexOf('\n');
    if (lineEnd < 0)
        return false;
    const QJsonObject header = QJsonDocument::fromJson(bytes.left(lineEnd)).object();
    if (header.value(kFormat).toInt() != kFormatVersion || !header.value(QStringLiteral("path")).isString())
        return false;
    Scene scene;
    if (!readJsonScene(bytes.mid(lineEnd + 1), scene).ok())
        return false;
    contents.scene = std::move(scene);
    contents.scenePath = header.value(QStringLiteral("path")).toString();
    return true;
}

std::vector<SceneRecovery::LeftCopy> SceneRecovery::leftCopies() const
{
    std::vector<LeftCopy> copies;
    if (m_folder.isEmpty())
        return copies;
    const QFileInfoList files = QDir(m_folder).entryInfoList({QLatin1Char('*') + kCopySuffix}, QDir::Files, QDir::Time);
    const QString own = copyPath();
    for (const QFileInfo &file : files) {
        const QString path = file.absoluteFilePath();
        if (path == QFileInfo(own).absoluteFilePath())
            continue;
        auto lock = std::make_unique<QLockFile>(lockPathOf(path));
        lock->setStaleLockTime(0);
        if (lock->tryLock())
            copies.emplace_back(path, std::move(lock));
        else if (lock->error() == QLockFile::PermissionError)
            copies.emplace_back(path, nullptr); // a folder no one can write: no one can take the copy away either
    }
    return copies;
}

SceneRecovery::LeftCopy::LeftCopy(QString path, std::unique_ptr<QLockFile> lock)
    : m_path(std::move(path)), m_lock(std::move(lock))
{
}

SceneRecovery::LeftCopy::LeftCopy(LeftCopy &&) noexcept = default;
SceneRecovery::LeftCopy &SceneRecovery::LeftCopy::operator=(LeftCopy &&) noexcept = default;
SceneRecovery::LeftCopy::~LeftCopy() = default;

void SceneRecovery::LeftCopy::remove()
{
    QFile::remove(m_path);
    if (m_lock)
        m_lock->unlock(); // removes the lock file too
    m_lock.reset();
}
