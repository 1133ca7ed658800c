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

JsonReadResult readComponents(const QMimeData *data, Scene &components)
{
    if (data && data->hasFormat(kComponentsMimeType))
        return readJsonScene(data->data(kComponentsMimeType), components);
    if (!mayHoldComponents(data))
        return {QStringLiteral("the clipboard holds no text")};
    return readJsonScene(data->text().toUtf8(), components);
}
