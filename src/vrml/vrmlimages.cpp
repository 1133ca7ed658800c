/*
 * Decodes texture files with Qt's image readers, refuses sides over 32767 pixels, and gathers what
 * the decoders print meanwhile. ImageMessages redirects Qt's message handler and the process's
 * stderr for its lifetime. Its take() or destructor restores both and returns the captured lines,
 * which join the reason for a failed image.
 */
#include "vrmlimages.h"

#include <QBuffer>
#include <QImageReader>

#include <cstdio>

#include <unistd.h>

namespace {

// Qt's image plugins speak through Qt's message handler, and the image libraries below them
// (libpng) straight to the standard error. While an image is decoded, both are kept for the
// warning about that image instead.
QStringList *g_imageMessages = nullptr;

void keepImageMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (g_imageMessages)
        g_imageMessages->append(message.trimmed());
}

class ImageMessages
{
public:
    ImageMessages()
    {
        g_imageMessages = &m_messages;
        m_previous = qInstallMessageHandler(keepImageMessage);
        // Flushed first so that output buffered before the capture still reaches the real stderr.
        std::fflush(stderr);
        m_file = std::tmpfile();
        // The original stderr is kept only when a temporary file exists; if either call fails,
        // stderr is not redirected.
        m_saved = m_file ? ::dup(STDERR_FILENO) : -1;
        if (m_saved >= 0)
            ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~ImageMessages() { take(); }
    ImageMessages(const ImageMessages &) = delete;
    ImageMessages &operator=(const ImageMessages &) = delete;

    // Ends the capture; returns what was said.
    QStringList take()
    {
        // Guarded so that a second call, such as the destructor after take(), restores nothing
        // twice and returns the same list.
        if (g_imageMessages == &m_messages) {
            qInstallMessageHandler(m_previous);
            g_imageMessages = nullptr;
        }
        if (m_file) {
            std::fflush(stderr);
            if (m_saved >= 0) {
                ::dup2(m_saved, STDERR_FILENO);
                ::close(m_saved);
            }
            std::rewind(m_file);
            QByteArray said;
            char chunk[512];
            // Stops once 4096 bytes are held, so at most 4096 plus one chunk is kept.
            for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, m_file)) > 0 && said.size() < 4096;)
                said.append(chunk, qsizetype(n));
            std::fclose(m_file);
            m_file = nullptr;
            for (const QByteArray &line : said.split('\n')) {
                if (!line.trimmed().isEmpty())
                    m_messages << QString::fromLocal8Bit(line.trimmed());
            }
        }
        return m_messages;
    }

private:
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
    std::FILE *m_file = nullptr;
    int m_saved = -1;
};

// Coin keeps image sides in 16 bits.
constexpr int kMaxSide = 32767;

QString tooLarge(QSize size)
{
    return QStringLiteral("is %1 x %2 pixels, more than %3 a side").arg(size.width()).arg(size.height()).arg(kMaxSide);
}

} // namespace

QImage textureImageOf(const QByteArray &bytes, QString *why)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    ImageMessages capture;
    const QSize size = reader.size();
    QImage image;
    // The header size is checked before decoding, so an oversized image is never decoded.
    if (size.width() > kMaxSide || size.height() > kMaxSide)
        *why = tooLarge(size);
    else if (!reader.read(&image))
        *why = reader.errorString();
    const QStringList messages = capture.take();
    if (!why->isEmpty() || image.isNull()) {
        if (why->isEmpty())
            *why = QStringLiteral("cannot be read");
        if (!messages.isEmpty())
            *why += QStringLiteral(" (%1)").arg(messages.join(QStringLiteral("; ")));
        return {};
    }
    // Checked again on the decoded image, for readers whose header gave no usable size.
    if (image.width() > kMaxSide || image.height() > kMaxSide) {
        *why = tooLarge(image.size());
        return {};
    }
    // Four bytes a pixel, with rows flipped so that the bottom row comes first.
    return image.convertToFormat(QImage::Format_RGBA8888).mirrored();
}

QString imageHeaderProblem(const QByteArray &bytes)
{
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    ImageMessages capture;
    // An empty result means the header is readable and within the side limit.
    if (!reader.canRead())
        return reader.errorString().isEmpty() ? QStringLiteral("cannot be read") : reader.errorString();
    const QSize size = reader.size();
    if (size.width() > kMaxSide || size.height() > kMaxSide)
        return tooLarge(size);
    return {};
}
