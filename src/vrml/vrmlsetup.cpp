#include "vrml/vrmlsetup.h"

#include "vrmlbackground.h"
#include "vrmlbillboard.h"

#include <Inventor/SoDB.h>
#include <Inventor/VRMLnodes/SoVRMLImageTexture.h>
#include <Inventor/VRMLnodes/SoVRMLInline.h>
#include <Inventor/VRMLnodes/SoVRMLScript.h>
#include <Inventor/errors/SoDebugError.h>
#include <Inventor/misc/SoProto.h>

#include <QDir>
#include <QRegularExpression>
#include <QUrl>

#include <mutex>

namespace {

// Coin never loads an inline by itself: the loader fills them in.
void ignoreInlineFetch(const SbString &, void *, SoVRMLInline *) {}

// Returning TRUE tells Coin the image is taken care of; the loader sets it.
SbBool takeImageOver(const SbString &, void *, SoVRMLImageTexture *)
{
    return TRUE;
}

// External prototypes are pasted in before Coin reads: it never looks for one itself.
SoProto *noExternProto(SoInput *, const SbString *, int, void *)
{
    return nullptr;
}

void noScripts(void *, SoVRMLScript *) {}

// Coin's own diagnostics (such as its probe for a GLX context while drawing through EGL) are not
// the user's business; what a file gets wrong reaches the user through the read error handler.
void quiet(const SoError *, void *) {}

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
        SoProto::setFetchExternProtoCallback(noExternProto, nullptr);
        SoVRMLScript::setScriptEvaluateCB(noScripts, nullptr);
        SoDebugError::setHandlerCallback(quiet, nullptr);
        VrmlImagedBackground::initClass();
        VrmlBillboard::initClass();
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

std::recursive_mutex &coinLock()
{
    static std::recursive_mutex lock;
    return lock;
}
