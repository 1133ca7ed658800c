#pragma once

#include <QByteArray>
#include <QString>

// Text for an XML attribute value or element: the markup characters as references, control
// characters (which XML 1.0 cannot hold) as spaces; UTF-8.
QByteArray xmlText(const QString &text);
