#pragma once

#include "editor/scenecommands.h"
#include "files/scenefile.h"
#include "io/atomicfile.h"

#include <QString>
#include <QStringList>

// The main window's messages about scene files, in the program's Japanese. Paths are shown as the
// user typed or chose them.
QString openFailedText(const QString &path, const SceneReadResult &result);
// A file named on the command line by bytes that are not UTF-8, which cannot be opened under them.
QString unusableFileNameText(const QByteArray &name);
QString saveFailedText(const QString &path, const SceneWriteResult &result);
// Why the VRML file could not be written.
QString exportFailedText(const FileWriteResult &result);
// The mesh export: a name whose format is unknown (suffixes: ".glb", ".gltf", …), why nothing was
// written (detail names the file), or what the written file left out.
QString unknownMeshFormatText(const QStringList &suffixes);
QString meshExportFailedText(const QString &detail);
QString meshExportWarningsText(const QStringList &warnings);
// Asks whether the characters code page 932 cannot hold may be saved as "?".
QString replaceCharactersQuestion(const QList<TextProblem> &problems);
// Says why a text too long for the scene file keeps the scene from being saved.
QString textTooLongText(const TextProblem &problem);
QString tooManyComponentsText();
// Why `adding` components cannot be pasted or duplicated into a scene of `present` components.
QString tooManyComponentsText(StepKind kind, int adding, int present);
// Says that the clipboard's contents cannot be pasted (what is wrong with them, in the JSON reader's
// English, goes into the message's details).
QString pasteFailedText();
// Says that the clipboard holds more text than a scene can be (limit in bytes).
QString pasteTooLargeText(qsizetype limit);
// Says that the settings file cannot be read, so nothing is remembered between runs.
QString settingsUnreadableText();
