/*
 * Asks for a picture size and a PNG path, renders the browser's document off screen with the
 * view's camera and axes shown or hidden as in the view, and writes the encoded PNG through
 * writeFileAtomically. readPictureSize parses the typed size and checks its range. savePicture
 * repeats the size prompt until the answer parses or comes back empty. It takes Coin's lock only
 * around the render, so a background read and the render never use Coin at once. Each failure ends
 * the call with a message.
 */
#include "preview/savepicture.h"

#include "io/atomicfile.h"
#include "platform/prompts.h"
#include "platform/systemerror.h"
#include "preview/vrmlbrowser.h"
#include "render/offscreen.h"
#include "vrml/vrmlsetup.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// The context of these texts in the translations.
struct SavePicture
{
    Q_DECLARE_TR_FUNCTIONS(SavePicture)
};

} // namespace

bool readPictureSize(const QString &text, int *width, int *height)
{
    // Each side allows at most five digits, so toInt cannot overflow; "99999x10" still matches
    // here and is refused by the range check below.
    static const QRegularExpression size(QStringLiteral("^\\s*(\\d{1,5})\\s*[xX×*]\\s*(\\d{1,5})\\s*$"));
    const QRegularExpressionMatch match = size.match(text);
    if (!match.hasMatch())
        return false;
    *width = match.captured(1).toInt();
    *height = match.captured(2).toInt();
    // Zero passes the pattern but not this check: "0x480" gives width 0 and returns false.
    return *width >= 1 && *height >= 1 && *width <= kMaxPictureSide && *height <= kMaxPictureSide;
}

void savePicture(VrmlBrowser &browser, Prompts &prompts, QWidget *parent)
{
    const QString title = SavePicture::tr("画像として保存");
    if (!browser.view().hasScene()) {
        prompts.message(parent, SavePicture::tr("保存する画像がありません。"), Prompts::Icon::Warning);
        return;
    }
    const qreal ratio = browser.devicePixelRatioF();
    // The first default is the widget's size in device pixels: an 800x600 widget at ratio 1.5
    // offers "1200x900".
    QString answer = QStringLiteral("%1x%2").arg(qRound(browser.width() * ratio)).arg(qRound(browser.height() * ratio));
    int width = 0;
    int height = 0;
    // Each pass offers the last typed text as the next default, so an unreadable answer can be
    // corrected rather than typed again.
    for (;;) {
        answer = prompts.inputBox(parent, SavePicture::tr("画像の大きさ（幅x高さ、ピクセル）:"), title, answer);
        if (answer.isEmpty())
            return;
        if (readPictureSize(answer, &width, &height))
            break;
        const QString unread = SavePicture::tr(
            "「%1」は画像の大きさとして読めません。640x480 のように 1～%2 の幅x高さを入力してください。");
        prompts.message(parent, unread.arg(answer).arg(kMaxPictureSide), Prompts::Icon::Warning);
    }
    const QString path = prompts.saveFileName(
        parent,
        {title, SavePicture::tr("PNG 画像(*.png);;すべてのファイル(*)"), QStringLiteral("png"), prompts.lastFolder()},
        nullptr);
    if (path.isEmpty())
        return;
    prompts.rememberFolderOf(path);

    PictureOptions options;
    options.topLevel = TopLevel::AsGiven; // the document hangs its nodes in blocks already
    options.camera = browser.view().camera();
    options.axes = browser.axesShown();
    // A read of the next file may be going on meanwhile: the picture waits for Coin.
    std::unique_lock lock(coinLock());
    const OffscreenImage picture = renderOffscreen(browser.document().root(), width, height, options);
    lock.unlock();
    if (!picture.ok()) {
        prompts.message(parent, SavePicture::tr("画像を描けません。\n%1").arg(picture.detail), Prompts::Icon::Critical);
        return;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const bool encoded = picture.image.save(&buffer, "PNG");
    // When encoding fails nothing is written and written is never read: why takes the encoding
    // text instead.
    const FileWriteResult written = encoded ? writeFileAtomically(path, png) : FileWriteResult{};
    if (!encoded || !written.ok()) {
        const QString why = encoded ? systemErrorMessage(written.systemError, written.detail)
                                    : SavePicture::tr("PNG に変換できません。");
        prompts.message(parent, SavePicture::tr("%1 に画像を保存できません。\n%2").arg(path, why),
                        Prompts::Icon::Critical);
    }
}
