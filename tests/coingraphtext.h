#pragma once

// A scene graph as Coin writes it out: every node with the fields that were read, a node held
// twice (a shared texture) written once and used again. Two reads of one file give the same text.

#include <Inventor/SoOutput.h>
#include <Inventor/actions/SoWriteAction.h>
#include <Inventor/nodes/SoNode.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <cstdlib>

inline QByteArray coinGraphText(SoNode *root)
{
    size_t size = 1 << 16;
    void *buffer = std::malloc(size);
    SoOutput out;
    out.setBuffer(buffer, size, std::realloc);
    SoWriteAction write(&out);
    write.apply(root);
    out.getBuffer(buffer, size);
    QByteArray text(static_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    // The reader's own names for prototypes (NAME_plvN) count on through the process.
    static const QRegularExpression counted(QStringLiteral("_plv[0-9]+"));
    return QString::fromLatin1(text).replace(counted, QStringLiteral("_plv")).toLatin1();
}
