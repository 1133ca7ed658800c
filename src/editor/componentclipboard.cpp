/*
 * Moves components between the clipboard and a Scene as JSON scene text. componentsMimeData puts
 * the same bytes under the private type and as plain text. readComponents prefers the private type
 * and falls back to the text, refusing anything over kMaxJsonSceneBytes before it is parsed.
 */
#include "editor/componentclipboard.h"

#include <QMimeData>

QMimeData *componentsMimeData(const Scene &components)
{
    const QByteArray json = jsonSceneText(components);
    auto *data = new QMimeData;
    data->setData(kComponentsMimeType, json);
    data->setText(QString::fromUtf8(json));
    return data;
}

bool mayHoldComponents(const QMimeData *data)
{
    return data && (data->hasFormat(kComponentsMimeType) || !data->text().isEmpty());
}

ComponentsRead readComponents(const QMimeData *data, Scene &components)
{
    ComponentsRead result;
    if (!mayHoldComponents(data)) {
        result.detail = QStringLiteral("the clipboard holds no text");
        return result;
    }
    QByteArray json;
    if (data->hasFormat(kComponentsMimeType)) {
        json = data->data(kComponentsMimeType);
    } else {
        // Each character is at least one byte of UTF-8: a text this long is too large unconverted.
        const QString text = data->text();
        // Counting characters first means a huge text is never converted: a text of
        // kMaxJsonSceneBytes + 1 characters is refused without calling toUtf8.
        result.tooLarge = text.size() > kMaxJsonSceneBytes;
        if (!result.tooLarge)
            json = text.toUtf8();
    }
    // This second check catches data under our type, and text that is short in characters but long
    // in UTF-8 bytes.
    result.tooLarge = result.tooLarge || json.size() > kMaxJsonSceneBytes;
    if (result.tooLarge) {
        result.detail = QStringLiteral("more than %1 bytes").arg(kMaxJsonSceneBytes);
        return result;
    }
    result.detail = readJsonScene(json, components).detail;
    return result;
}
