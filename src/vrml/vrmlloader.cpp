#include "vrml/vrmlloader.h"

#include "io/regularfile.h"
#include "vrml/nodesearch.h"
#include "vrml/vrmlfastread.h"
#include "vrml/vrmlsetup.h"
#include "vrml/vrmlsplit.h"
#include "vrmlcheck.h"
#include "vrmlevents.h"
#include "vrmlimages.h"
#include "vrmlprepare.h"

#include <Inventor/SbImage.h>
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/VRMLnodes/SoVRMLAppearance.h>
#include <Inventor/VRMLnodes/SoVRMLImageTexture.h>
#include <Inventor/VRMLnodes/SoVRMLInline.h>
#include <Inventor/VRMLnodes/SoVRMLWorldInfo.h>
#include <Inventor/errors/SoReadError.h>
#include <Inventor/nodes/SoSeparator.h>

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxFileChain = 16; // files inlined (or holding prototypes) inside each other

// Why a file named by an address could not be used: it is not there, or it is there but unusable.
VrmlProblem problemOfFile(const QString &path)
{
    return QFileInfo(path).exists() ? VrmlProblem::BadFile : VrmlProblem::MissingFile;
}

// The reader's complaints during one read, with where it stood at the first one.
struct ReadErrors
{
    SoInput *input = nullptr;
    QStringList messages;
    qsizetype firstOffset = -1;
};

void collect(const SoError *error, void *data)
{
    auto *errors = static_cast<ReadErrors *>(data);
    if (errors->messages.isEmpty())
        errors->firstOffset = qsizetype(errors->input->getNumBytesRead());
    errors->messages << QString::fromLocal8Bit(error->getDebugString().getString());
}

// "Coin read error: <what>\n\tOccurred at line N in <file>" as its line and what.
std::pair<int, QString> readError(const QString &message)
{
    static const QRegularExpression line(QStringLiteral("line\\s+(\\d+)"));
    static const QRegularExpression prefix(QStringLiteral("^Coin read error:\\s*"));
    static const QRegularExpression renamed(QStringLiteral("(\\w)_plv\\d+"));
    QString what = message.section(QLatin1Char('\n'), 0, 0).trimmed();
    what.remove(prefix);
    what.replace(renamed, QStringLiteral("\\1")); // the names prototypes have in the file
    const auto match = line.match(message);
    return {match.hasMatch() ? match.captured(1).toInt() : 0, what};
}

class Loader
{
public:
    explicit Loader(const VrmlLimits &limits) : m_limits(limits) {}

    VrmlWarnings warnings;

    CoinRef<SoSeparator> loadFile(const QString &path, int budget, VrmlWarning *failure)
    {
        const FileBytes file = readRegularFile(path, m_limits.maxTextBytes);
        if (!file.ok()) {
            *failure = {path, 0, 0, file.detail};
            return {};
        }
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return loadText(file.bytes, path, QFileInfo(canonical).absolutePath(), canonical, 0, budget, failure);
    }

    // Reads VRML bytes named name (for messages); their addresses resolve against folder.
    CoinRef<SoSeparator> loadText(const QByteArray &bytes, const QString &name, const QString &folder,
                                  const QString &canonical, int lineOffset, int budget, VrmlWarning *failure)
    {
        // What this read adds is told at its depth; the files it inlines set theirs deeper.
        const qsizetype from = warnings.size();
        const int fileDepth = m_fileDepth++;
        CoinRef<SoSeparator> root = readText(bytes, name, folder, canonical, lineOffset, budget, failure);
        --m_fileDepth;
        for (qsizetype i = from; i < warnings.size(); ++i) {
            if (warnings[i].depth == 0)
                warnings[i].depth = fileDepth;
        }
        return root;
    }

    int depthOf(SoSeparator *root) const { return m_depths.value(root); }

private:
    CoinRef<SoSeparator> readText(const QByteArray &bytes, const QString &name, const QString &folder,
                                  const QString &canonical, int lineOffset, int budget, VrmlWarning *failure)
    {
        const FileBytes text = vrmlTextOf(bytes, m_limits.maxTextBytes);
        if (!text.ok()) {
            *failure = {name, 0, 0, text.detail};
            return {};
        }
        if (!canonical.isEmpty())
            m_chain << canonical;
        VrmlPrepareContext context;
        context.name = name;
        context.folder = folder;
        context.lineOffset = lineOffset;
        context.maxDepth = budget;
        context.limits = m_limits;
        context.budget = &m_budget;
        context.library = [this](const QString &path) { return library(path); };
        CoinRef<SoSeparator> root;
        // The written form holds no routes: its nodes have no events to send.
        if (!readWritten(text.bytes, context, &root)) {
            VrmlPrepared prepared = prepareVrml(text.bytes, context);
            warnings << prepared.warnings;
            root = read(prepared, name, lineOffset, failure);
            if (root && !prepared.routes.empty()) {
                // Before anything looks at the scene: the events may choose a Switch's child or fill
                // a shape's points.
                VrmlEventContext events;
                events.name = name;
                events.now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
                events.maxEvents = m_limits.maxEvents;
                events.maxValues = m_limits.maxEventValues;
                sendStartEvents(root.get(), prepared.routes, events, warnings);
            }
        }
        if (root) {
            const SceneFacts facts = checkScene(root.get(), name, warnings);
            int depth = facts.depth;
            for (const SceneFacts::InlineAt &at : facts.inlines) {
                const qsizetype from = warnings.size();
                depth = std::max(depth, at.depth + loadInline(at.node, name, folder, budget - at.depth));
                inTopLevel(from, at.top);
            }
            m_depths.insert(root.get(), depth);
            for (const SceneFacts::TextureAt &at : facts.textures) {
                const qsizetype from = warnings.size();
                loadTexture(at.node, name, folder);
                inTopLevel(from, at.top);
            }
            shareTextures(root.get());
            // Before anything measures the scene: measuring makes an Extrusion's triangles.
            m_tallies.insert(root.get(), boundScene(root.get(), name, m_limits, m_tallies, warnings));
            leaveOutUnbounded(root.get(), name, warnings);
            drawAsVrmlDoes(root.get());
        }
        if (!canonical.isEmpty())
            m_chain.removeLast();
        return root;
    }

    // Reads the top-level nodes that the written-form reader takes (see vrmlfastread.h) with it, and
    // the others together through the preparing pass and Coin, from a text where the nodes taken
    // are line ends only (so the others keep their lines); root holds them all in file order, as
    // one read of the whole text gives them. False, with nothing changed, when the text does not
    // split into top-level nodes, the reader takes none of them, or the read of the others does not
    // come out node for node: then the whole text is read as usual.
    bool readWritten(const QByteArray &text, const VrmlPrepareContext &context, CoinRef<SoSeparator> *root)
    {
        if (!writtenReaderEnabled() || context.maxDepth <= kWrittenNodeDepth)
            return false;
        // The preparing pass reads them as blanks and says so.
        if (std::any_of(text.begin(), text.end(),
                        [](char c) { return (uchar(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f; }))
            return false;
        const std::optional<QList<TopLevelNode>> split = splitTopLevel(text);
        if (!split || split->isEmpty())
            return false;
        std::vector<CoinRef<SoNode>> built(size_t(split->size()));
        QByteArray rest;
        qsizetype copied = 0; // of text, into rest
        qsizetype lineStart = 0;
        int line = 1;
        qsizetype after = 0; // the end of the node before
        qsizetype taken = 0;
        for (qsizetype i = 0; i < split->size(); ++i) {
            const TopLevelNode &top = split->at(i);
            // The node starts on its line, after the node before and blanks.
            for (; line < top.line; ++line) {
                lineStart = text.indexOf('\n', lineStart) + 1;
                if (lineStart <= 0)
                    return false;
            }
            qsizetype start = std::max(lineStart, after);
            while (start < text.size() &&
                   (text[start] == ' ' || text[start] == '\t' || text[start] == ',' || text[start] == '\r'))
                ++start;
            if (QByteArrayView(text).sliced(start).first(std::min(top.text.size(), text.size() - start)) !=
                QByteArrayView(top.text))
                return false;
            after = start + top.text.size();
            built[size_t(i)] = readWrittenNode(top.text);
            if (!built[size_t(i)])
                continue;
            ++taken;
            rest += QByteArrayView(text).sliced(copied, start - copied);
            rest += QByteArray(top.text.count('\n'), '\n');
            copied = after;
        }
        if (taken == 0)
            return false;
        CoinRef<SoSeparator> all(new SoSeparator);
        if (taken == split->size()) {
            for (const CoinRef<SoNode> &node : built)
                all->addChild(node.get());
            *root = std::move(all);
            return true;
        }
        // A WorldInfo after them keeps the nodes two or more, so that Coin hands back the group that
        // holds them rather than a lone node; it is dropped again below.
        rest += QByteArrayView(text).sliced(copied);
        rest += "\nWorldInfo{}\n";
        const qsizetype from = warnings.size();
        const VrmlBudget budget = m_budget;
        VrmlPrepared prepared = prepareVrml(rest, context);
        warnings << prepared.warnings;
        VrmlWarning failure;
        const CoinRef<SoSeparator> others = read(prepared, context.name, context.lineOffset, &failure);
        const int count = int(split->size() - taken) + 1;
        if (!others || others->getNumChildren() != count ||
            others->getChild(count - 1)->getTypeId() != SoVRMLWorldInfo::getClassTypeId()) {
            warnings.resize(from);
            m_budget = budget;
            return false;
        }
        int next = 0;
        for (const CoinRef<SoNode> &node : built)
            all->addChild(node ? node.get() : others->getChild(next++));
        *root = std::move(all);
        return true;
    }

    // Coin reads the prepared text; what it still refuses is cut out and the text read again.
    CoinRef<SoSeparator> read(VrmlPrepared &prepared, const QString &name, int lineOffset, VrmlWarning *failure)
    {
        for (int attempt = 0;; ++attempt) {
            const QByteArray text = prepared.text();
            SoInput in;
            ReadErrors errors;
            errors.input = &in;
            SoReadError::setHandlerCallback(collect, &errors);
            in.setBuffer(text.constData(), size_t(text.size()));
            CoinRef<SoSeparator> root(SoDB::readAll(&in));
            SoReadError::setHandlerCallback(nullptr, nullptr);
            if (root) {
                for (const QString &message : std::as_const(errors.messages)) {
                    const auto [line, what] = readError(message);
                    warnings.append({name, line > 0 ? line + lineOffset : 0, 0, what});
                }
                return root;
            }
            const auto [line, what] = errors.messages.isEmpty()
                                          ? std::pair<int, QString>{0, QStringLiteral("cannot be read")}
                                          : readError(errors.messages.constFirst());
            int cutLine = 0;
            if (attempt < m_limits.maxRetries && errors.firstOffset >= 0 &&
                prepared.cutAt(errors.firstOffset, &cutLine)) {
                warnings.append({name, cutLine + lineOffset, 0, what + QStringLiteral(", left out")});
                continue;
            }
            *failure = {name, line > 0 ? line + lineOffset : 0, 0, what};
            return {};
        }
    }

    // Loads what an Inline names below it; returns the levels its scene adds (0 when none).
    int loadInline(SoVRMLInline *node, const QString &name, const QString &folder, int budget)
    {
        QStringList reasons;
        VrmlWarnings failures; // of files that could not be read; told when no address works
        for (int i = 0; i < node->url.getNum(); ++i) {
            const QString address = QString::fromUtf8(node->url[i].getString());
            const QString path = resolveAddress(address, folder);
            if (path.isEmpty()) {
                reasons << QStringLiteral("\"%1\" is not a local file, not loaded").arg(address);
                continue;
            }
            // A file that could not be read is not looked for again in this read.
            const QString tried = name + QLatin1Char('\n') + path;
            if (const auto it = m_inlineFailures.constFind(tried); it != m_inlineFailures.constEnd()) {
                failures.append(*it);
                continue;
            }
            const QString canonical = QFileInfo(path).canonicalFilePath();
            if (m_chain.contains(canonical)) {
                reasons << QStringLiteral("%1 includes itself, not loaded").arg(path);
                continue;
            }
            if (m_chain.size() >= kMaxFileChain || budget <= 1) {
                reasons << QStringLiteral(
                               "%1 is inlined too deep (more than %2 files or %3 levels of nodes), not loaded")
                               .arg(path)
                               .arg(kMaxFileChain)
                               .arg(m_limits.maxDepth);
                continue;
            }
            if (const auto it = m_inlines.constFind(canonical); it != m_inlines.constEnd()) {
                const int depth = depthOf(it->get());
                if (depth < budget) {
                    node->setChildData(it->get());
                    return depth;
                }
            } else if (m_inlines.size() >= m_limits.maxInlineFiles) {
                reasons << QStringLiteral("%1: more than %2 files inlined, not loaded")
                               .arg(path)
                               .arg(m_limits.maxInlineFiles);
                continue;
            }
            VrmlWarning failure;
            CoinRef<SoSeparator> child = loadFile(path, budget - 1, &failure);
            if (!child) {
                failure.text += QStringLiteral(" (inlined by %1)").arg(QFileInfo(name).fileName());
                failure.problem = problemOfFile(path);
                failures.append(failure);
                m_inlineFailures.insert(tried, failure);
                continue;
            }
            m_inlines.insert(canonical, child);
            node->setChildData(child.get());
            return depthOf(child.get()) + 1;
        }
        warnings << failures;
        if (!reasons.isEmpty())
            warnings.append({name, 0, 0, QStringLiteral("Inline: %1").arg(reasons.join(QStringLiteral("; "))),
                             VrmlProblem::BadFile});
        return 0;
    }

    // The warnings from `from` on arose in that top-level node (of this file, and so of the files
    // that inline it: the outermost read says last).
    void inTopLevel(qsizetype from, int top)
    {
        for (qsizetype i = from; i < warnings.size(); ++i)
            warnings[i].topLevel = top;
    }

    // What the addresses of an image texture come to, found once per read for every node that
    // names them alike from the same folder: the image file used, or why there is none.
    struct TextureLookup
    {
        QString path; // of the image read; empty when none could be
        QImage image;
        QString reasons;
        VrmlProblem problem = VrmlProblem::MissingFile;
    };

    const TextureLookup &lookUpTexture(const SoVRMLImageTexture *node, const QString &folder)
    {
        QString key = folder;
        for (int i = 0; i < node->url.getNum(); ++i)
            key += QLatin1Char('\n') + QString::fromUtf8(node->url[i].getString());
        if (const auto it = m_textureLookups.constFind(key); it != m_textureLookups.constEnd())
            return *it;
        TextureLookup found;
        QStringList reasons;
        for (int i = 0; i < node->url.getNum(); ++i) {
            const QString address = QString::fromUtf8(node->url[i].getString());
            const QString path = resolveAddress(address, folder);
            QString why;
            const QImage image = path.isEmpty() ? QImage() : this->image(path, &why);
            if (image.isNull()) {
                reasons << (path.isEmpty() ? QStringLiteral("\"%1\" is not a local file").arg(address)
                                           : QStringLiteral("%1: %2").arg(path, why));
                if (path.isEmpty() || problemOfFile(path) == VrmlProblem::BadFile)
                    found.problem = VrmlProblem::BadFile;
                continue;
            }
            found.path = QFileInfo(path).canonicalFilePath();
            found.image = image;
            reasons.clear();
            break;
        }
        found.reasons = reasons.join(QStringLiteral("; "));
        return *m_textureLookups.insert(key, found);
    }

    // Gives the node its image. Nodes that show the same image file alike become one node (one
    // texture to draw), where the file's other readers see the same file through each of them.
    void loadTexture(SoVRMLImageTexture *node, const QString &name, const QString &folder)
    {
        if (node->getImage() && node->getImage()->hasData())
            return; // an image of an inlined file, loaded already
        const TextureLookup &found = lookUpTexture(node, folder);
        if (found.image.isNull()) {
            if (!found.reasons.isEmpty())
                warnings.append(
                    {name, 0, 0, QStringLiteral("texture not loaded: %1").arg(found.reasons), found.problem});
            return;
        }
        const QString key = found.path + QLatin1Char('\n') + QLatin1Char(node->repeatS.getValue() ? 'S' : '-') +
                            QLatin1Char(node->repeatT.getValue() ? 'T' : '-');
        // A writer of meshes finds the file by the first address, from the folder of the file naming
        // it: a node shown from files in other folders names the file by its absolute path.
        const auto firstFrom = [&folder](const SoVRMLImageTexture *texture) {
            return texture->url.getNum() > 0
                       ? QFileInfo(resolveAddress(QString::fromUtf8(texture->url[0].getString()), folder))
                             .canonicalFilePath()
                       : QString();
        };
        if (const auto it = m_textureNodes.constFind(key); it != m_textureNodes.constEnd()) {
            SoVRMLImageTexture *shared = it->get();
            bool &checked = m_sharedFrom[key + QLatin1Char('\n') + folder];
            if (!std::exchange(checked, true) && firstFrom(shared) != found.path) {
                shared->url.setValue(found.path.toUtf8().constData());
                setImage(shared, found.image);
            }
            m_sharedTextures.insert(node, {CoinRef<SoVRMLImageTexture>(node), CoinRef<SoVRMLImageTexture>(shared)});
            return;
        }
        m_textureNodes.insert(key, CoinRef<SoVRMLImageTexture>(node));
        setImage(node, found.image);
    }

    static void setImage(SoVRMLImageTexture *node, const QImage &image)
    {
        node->setImage(SbImage(image.constBits(), SbVec2s(short(image.width()), short(image.height())), 4));
    }

    // Every appearance below root that holds a texture made one with another now holds that other.
    void shareTextures(SoNode *root)
    {
        if (m_sharedTextures.isEmpty())
            return;
        for (const FoundNode &found : nodesOfType(root, SoVRMLAppearance::getClassTypeId())) {
            auto *appearance = static_cast<SoVRMLAppearance *>(found.node);
            if (const auto it = m_sharedTextures.constFind(appearance->texture.getValue());
                it != m_sharedTextures.constEnd()) {
                appearance->texture.setValue(it->second.get());
                // The appearance keeps its children in a list of its own, brought up to date only
                // when asked: until then it still holds the texture it had.
                appearance->getChildren();
            }
        }
        for (const auto &[node, shared] : std::as_const(m_sharedTextures)) {
            // Held elsewhere too (a field of another kind of node): there it keeps a copy of the image.
            if (node->getRefCount() <= 1)
                continue;
            SbVec2s size;
            int components = 0;
            const unsigned char *bytes = shared->getImage()->getValue(size, components);
            node->setImage(SbImage(bytes, size, components));
        }
        m_sharedTextures.clear();
    }

    // A texture image, its rows bottom-up as Coin wants them; null with why when it cannot be had.
    QImage image(const QString &path, QString *why)
    {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (const auto it = m_images.constFind(canonical); !canonical.isEmpty() && it != m_images.constEnd())
            return *it;
        const FileBytes file = readRegularFile(path, m_limits.maxImageBytes);
        if (!file.ok()) {
            *why = file.detail;
            return {};
        }
        const QImage image = textureImageOf(file.bytes, why);
        if (image.isNull())
            return {};
        m_images.insert(canonical, image);
        return image;
    }

    std::shared_ptr<const VrmlLibrary> library(const QString &path)
    {
        const auto failed = [](const QString &why) {
            auto result = std::make_shared<VrmlLibrary>();
            result->error = why;
            return std::shared_ptr<const VrmlLibrary>(result);
        };
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (canonical.isEmpty())
            return failed(QStringLiteral("%1: file not found").arg(path));
        if (const auto it = m_libraries.constFind(canonical); it != m_libraries.constEnd())
            return *it;
        if (m_chain.contains(canonical))
            return failed(QStringLiteral("%1 refers back to itself").arg(path));
        if (m_chain.size() >= kMaxFileChain)
            return failed(QStringLiteral("%1: prototypes nested in more than %2 files").arg(path).arg(kMaxFileChain));
        const FileBytes file = readRegularFile(canonical, m_limits.maxTextBytes);
        if (!file.ok())
            return failed(QStringLiteral("%1: %2").arg(path, file.detail));
        const FileBytes text = vrmlTextOf(file.bytes, m_limits.maxTextBytes);
        if (!text.ok())
            return failed(QStringLiteral("%1: %2").arg(path, text.detail));
        VrmlPrepareContext context;
        context.name = path;
        context.folder = QFileInfo(canonical).absolutePath();
        context.maxDepth = m_limits.maxDepth;
        context.limits = m_limits;
        context.budget = &m_budget;
        context.absoluteAddresses = true;
        context.library = [this](const QString &other) { return library(other); };
        m_chain << canonical;
        const VrmlPrepared prepared = prepareVrml(text.bytes, context);
        m_chain.removeLast();
        warnings << prepared.warnings;
        m_libraries.insert(canonical, prepared.library);
        return prepared.library;
    }

    VrmlLimits m_limits;
    int m_fileDepth = 0; // reads of files going on, each inside the one before
    QStringList m_chain; // files being read, each inside the one before
    QHash<QString, CoinRef<SoSeparator>> m_inlines;
    QHash<QString, VrmlWarning> m_inlineFailures; // by the file inlining and the path it names
    QHash<SoSeparator *, int> m_depths;
    QHash<SoNode *, VrmlTally> m_tallies; // what each file read draws, once bounded
    VrmlBudget m_budget;
    QHash<QString, QImage> m_images;
    QHash<QString, TextureLookup> m_textureLookups;             // by folder and addresses
    QHash<QString, CoinRef<SoVRMLImageTexture>> m_textureNodes; // by image file and repeat flags
    QHash<QString, bool> m_sharedFrom;                          // one of them has been found from a folder
    // Of the file being read: a node, and the node it becomes.
    QHash<const SoNode *, std::pair<CoinRef<SoVRMLImageTexture>, CoinRef<SoVRMLImageTexture>>> m_sharedTextures;
    QHash<QString, std::shared_ptr<const VrmlLibrary>> m_libraries;
};

VrmlLoadResult finish(Loader &loader, CoinRef<SoSeparator> root, const VrmlWarning &failure)
{
    VrmlLoadResult result;
    result.root = std::move(root);
    result.warnings = std::move(loader.warnings);
    if (!result.root) {
        result.detail = failure.toString();
        result.warnings.append(failure);
    }
    return result;
}

} // namespace

VrmlLoadResult loadVrmlText(const QByteArray &bytes, const QString &name, const QString &folder, int lineOffset,
                            const VrmlLimits &limits)
{
    initCoin();
    Loader loader(limits);
    VrmlWarning failure;
    CoinRef<SoSeparator> root = loader.loadText(bytes, name, folder, QString(), lineOffset, limits.maxDepth, &failure);
    return finish(loader, std::move(root), failure);
}

VrmlLoadResult loadVrml(const QString &path, const VrmlLimits &limits)
{
    initCoin();
    Loader loader(limits);
    VrmlWarning failure;
    CoinRef<SoSeparator> root = loader.loadFile(path, limits.maxDepth, &failure);
    return finish(loader, std::move(root), failure);
}
