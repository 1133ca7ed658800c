#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

// A small tmpfs mounted for the test, filled to the last byte after the files that should already
// be there were written. Mounting needs root (tests run as root here and in CI); without it the
// test that asks is skipped with the reason.
class FullDisk
{
public:
    FullDisk()
    {
        if (!m_dir.isValid()) {
            m_problem = QStringLiteral("no temporary folder");
            return;
        }
        const QByteArray where = QFile::encodeName(m_dir.path());
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, "size=256k,mode=0755") != 0) {
            m_problem = QStringLiteral("cannot mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString problem() const { return m_problem; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Takes every free byte but the last `leave` (whole pages of the file system's, for a file
    // that fits and a next one that does not). Returns false when the file system did not fill up.
    bool fill(qint64 leave = 0)
    {
        QFile filler(m_dir.filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        // Then the last bytes of a partly used block.
        while (filler.write("x", 1) == 1) {
        }
        return leave == 0 || (filler.size() > leave && filler.resize(filler.size() - leave));
    }

    // Mounts the disk again read-only: nothing can be made, changed or removed on it, even by root.
    bool makeReadOnly()
    {
        return ::mount(nullptr, QFile::encodeName(m_dir.path()).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }

    // The names in the folder other than the filler: what a failed write left behind.
    QStringList entries() const
    {
        QStringList names =
            QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral(".filler"));
        return names;
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_problem;
};

#define REQUIRE_FULL_DISK(disk)                                                                                        \
    do {                                                                                                               \
        if (!(disk).mounted())                                                                                         \
            QSKIP(qPrintable((disk).problem()));                                                                       \
    } while (false)
