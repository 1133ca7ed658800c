/*
 * Escapes text byte by byte for XML attribute values and elements.
 */
#include "export/xmltext.h"

QByteArray xmlText(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        case '>':
            out.append("&gt;");
            break;
        case '"':
            out.append("&quot;");
            break;
        default:
            // The cast keeps UTF-8 bytes above 0x7f, which are negative as char.
            out.append(static_cast<unsigned char>(c) < 0x20 ? ' ' : c);
        }
    }
    return out;
}
