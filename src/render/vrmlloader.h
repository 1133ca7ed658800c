#pragma once

#include "render/coinref.h"

#include <QString>
#include <QStringList>

#include <Inventor/nodes/SoSeparator.h>

// Sets Coin up once for reading VRML the program's way: inlines and textures are loaded by
// loadVrml itself (relative to the file that names them, "\" counting as "/", local files only, no
// cycles), and no script runs.
void initCoin();

struct VrmlLoadResult
{
    CoinRef<SoSeparator> root; // the file's scene, with its inlines and textures; null on error
    QString detail;            // "<file> (line N): message" when the file cannot be read
    QStringList warnings;      // what was left out: missing or refused inlines and textures
    bool ok() const { return detail.isEmpty(); }
};

// Reads a VRML file and what it inlines.
VrmlLoadResult loadVrml(const QString &path);

// Reads VRML text held in memory; name stands for it in messages (its line numbers shifted by
// lineOffset), and its inlines and textures resolve against folder.
VrmlLoadResult loadVrmlText(const QByteArray &text, const QString &name, const QString &folder, int lineOffset = 0);

// The folder-relative address of an inline or texture as a local path, "\" taken as "/"; the empty
// text for addresses that are not local files (http:, ftp:…).
QString resolveAddress(const QString &address, const QString &folder);
