#pragma once

#include <QString>

#include <mutex>

// Sets Coin up once for reading VRML the program's way: inlines, textures and external prototypes
// are loaded by loadVrml itself (relative to the file that names them, "\" counting as "/", local
// regular files only, no cycles), and no script runs.
void initCoin();

// The folder-relative address of an inline, texture or prototype file as a local path, "\" taken as
// "/"; the empty text for addresses that are not local files (http:, ftp:…).
QString resolveAddress(const QString &address, const QString &folder);

// Coin's graphs and its shared state are used by one thread at a time: a read on a thread of its
// own holds this lock, and work with Coin elsewhere that may meet such a read takes it first.
std::recursive_mutex &coinLock();
