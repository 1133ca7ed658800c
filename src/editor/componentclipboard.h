#pragma once

#include "files/jsonscene.h"

#include <QString>

class QMimeData;

// Components on the clipboard: a JSON scene (the converter's format) under this type and as plain
// text, so that another Plovera and a text editor can both read it.
inline const QString kComponentsMimeType = QStringLiteral("application/x-plovera-components+json");

// New clipboard data holding the components; the caller hands it to the clipboard.
QMimeData *componentsMimeData(const Scene &components);

// Whether the data may hold components: our type or any text.
bool mayHoldComponents(const QMimeData *data);

struct ComponentsRead : JsonReadResult
{
    bool tooLarge = false; // more than kMaxJsonSceneBytes: refused unread
};

// Reads the components from our type, or else from the text. On failure `components` is left as it
// was and the result says what is wrong.
ComponentsRead readComponents(const QMimeData *data, Scene &components);
