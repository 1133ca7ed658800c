#include "render/vrmlloader.h"

#include <Inventor/SbImage.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/VRMLnodes/SoVRMLImageTexture.h>
#include <Inventor/VRMLnodes/SoVRMLInline.h>
#include <Inventor/VRMLnodes/SoVRMLScript.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/errors/SoDebugError.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include <mutex>

namespace {

constexpr int kMaxInlineDepth = 16;

// Coin never loads an inline by itself: loadVrml fills them in.
void ignoreInlineFetch(const SbString &, void *, SoVRMLInline *) {}

// Returning TRUE tells Coin the image is taken care of; loadVrml sets it.
SbBool takeImageOver(const SbString &, void *, SoVRMLImageTexture *)
{
    return TRUE;
}

void noScripts(void *, SoVRMLScript *) {}

// Coin's own diagnostics (such as its probe for a GLX context while drawing through EGL) are not
// the user's business; what a file gets wrong reaches the user through the read error handler.
void quiet(const SoError *, void *) {}

struct Messages
{
    QStringList lines;
};

void collect(const SoError *error, void *data)
{
    static_cast<Messages *>(data)->lines << QString::fromLocal8Bit(error->getDebugString().getString());
}

// "Coin read error: <what>\n\tOccurred at line N in <file>" as "<file> (line N): <what>".
QString readErrorText(const QString &path, const QStringList &messages, int lineOffset)
{
    if (messages.isEmpty())
        return QStringLiteral("%1: not a VRML file").arg(path);
    const QString &message = messages.constFirst();
    static const QRegularExpression line(QStringLiteral("line\\s+(\\d+)"));
    QString what = message.section(QLatin1Char('\n'), 0, 0).trimmed();
    what.remove(QRegularExpression(QStringLiteral("^Coin read error:\\s*")));
    const auto match = line.match(message);
    if (match.hasMatch())
        return QStringLiteral("%1 (line %2): %3").arg(path).arg(match.captured(1).toInt() + lineOffset).arg(what);
    return QStringLiteral("%1: %2").arg(path, what);
}

template <typename Node>
QList<Node *> findAll(SoNode *root)
{
    // A callback action meets the nodes that VRML shapes keep below hidden children too.
    QList<Node *> nodes;
    SoCallbackAction action;
    action.addPreCallback(
        Node::getClassTypeId(),
        [](void *data, SoCallbackAction *, const SoNode *node) {
            static_cast<QList<Node *> *>(data)->append(const_cast<Node *>(static_cast<const Node *>(node)));
            return SoCallbackAction::CONTINUE;
        },
        &nodes);
    action.apply(root);
    return nodes;
}

class Loader
{
public:
    QStringList warnings;

    // Reads one file; its inlines are read in turn while the chain of files stays free of cycles.
    CoinRef<SoSeparator> load(const QString &path, QString *error)
    {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (canonical.isEmpty()) {
            *error = QStringLiteral("%1: file not found").arg(path);
            return {};
        }
        QFile file(canonical);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return {};
        }
        return loadText(file.readAll(), path, QFileInfo(canonical).absolutePath(), canonical, 0, error);
    }

    // Reads VRML text named name (for messages); its addresses resolve against folder.
    CoinRef<SoSeparator> loadText(const QByteArray &bytes, const QString &name, const QString &folder,
                                  const QString &canonical, int lineOffset, QString *error)
    {
        Messages messages;
        SoReadError::setHandlerCallback(collect, &messages);
        SoInput in;
        in.setBuffer(bytes.constData(), size_t(bytes.size()));
        CoinRef<SoSeparator> root(SoDB::readAll(&in));
        SoReadError::setHandlerCallback(nullptr, nullptr);
        if (!root) {
            *error = readErrorText(name, messages.lines, lineOffset);
            return {};
        }
        m_chain << canonical;
        loadInlines(root.get(), folder);
        m_chain.removeLast();
        loadTextures(root.get(), folder);
        return root;
    }

private:
    void loadInlines(SoSeparator *root, const QString &folder)
    {
        for (SoVRMLInline *node : findAll<SoVRMLInline>(root)) {
            if (node->url.getNum() == 0)
                continue;
            const QString address = QString::fromUtf8(node->url[0].getString());
            const QString path = resolveAddress(address, folder);
            if (path.isEmpty()) {
                warnings << QStringLiteral("%1: not a local file, not loaded").arg(address);
                continue;
            }
            const QString canonical = QFileInfo(path).canonicalFilePath();
            if (m_chain.contains(canonical)) {
                warnings << QStringLiteral("%1: includes itself, not loaded").arg(path);
                continue;
            }
            if (m_chain.size() >= kMaxInlineDepth) {
                warnings << QStringLiteral("%1: inlined more than %2 deep, not loaded").arg(path).arg(kMaxInlineDepth);
                continue;
            }
            QString error;
            CoinRef<SoSeparator> child = load(path, &error);
            if (!child) {
                warnings << error;
                continue;
            }
            node->setChildData(child.get());
        }
    }

    void loadTextures(SoSeparator *root, const QString &folder)
    {
        for (SoVRMLImageTexture *node : findAll<SoVRMLImageTexture>(root)) {
            if (node->getImage() && node->getImage()->hasData())
                continue; // an image of an inlined file, loaded already
            if (node->url.getNum() == 0)
                continue;
            const QString address = QString::fromUtf8(node->url[0].getString());
            const QString path = resolveAddress(address, folder);
            QImage image;
            if (path.isEmpty() || !image.load(path)) {
                warnings << QStringLiteral("%1: texture not loaded").arg(address);
                continue;
            }
            // Coin wants the rows bottom-up.
            image = image.convertToFormat(QImage::Format_RGBA8888).mirrored();
            node->setImage(SbImage(image.constBits(), SbVec2s(short(image.width()), short(image.height())), 4));
        }
    }

    QStringList m_chain;
};

} // namespace

void initCoin()
{
    static std::once_flag once;
    std::call_once(once, [] {
        SoDB::init();
        SoVRMLInline::setReadAsSoFile(FALSE);
        SoVRMLInline::setFetchURLCallBack(ignoreInlineFetch, nullptr);
        // Fetching at once routes every texture through takeImageOver while the file is read;
        // delayed, Coin looks for the file itself and refuses the whole scene when it is missing.
        SoVRMLImageTexture::setDelayFetchURL(FALSE);
        SoVRMLImageTexture::setPrequalifyFileCallBack(takeImageOver, nullptr);
        SoVRMLScript::setScriptEvaluateCB(noScripts, nullptr);
        SoDebugError::setHandlerCallback(quiet, nullptr);
    });
}

QString resolveAddress(const QString &address, const QString &folder)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return QString();
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    if (const auto match = scheme.match(text); match.hasMatch()) {
        if (match.captured(1).compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
            return QString();
        const QUrl url(text);
        if (!url.isLocalFile())
            return QString();
        text = url.toLocalFile();
    }
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(QDir(folder).absoluteFilePath(text));
}

VrmlLoadResult loadVrmlText(const QByteArray &text, const QString &name, const QString &folder, int lineOffset)
{
    initCoin();
    VrmlLoadResult result;
    Loader loader;
    result.root = loader.loadText(text, name, folder, QString(), lineOffset, &result.detail);
    result.warnings = loader.warnings;
    return result;
}

VrmlLoadResult loadVrml(const QString &path)
{
    initCoin();
    VrmlLoadResult result;
    Loader loader;
    result.root = loader.load(path, &result.detail);
    result.warnings = loader.warnings;
    return result;
}
