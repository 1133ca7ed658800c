#pragma once

#include "files/scenefile.h"

#include <QString>

// The main window's messages about scene files, in the program's Japanese. Paths are shown as the
// user typed or chose them.
QString openFailedText(const QString &path, const SceneReadResult &result);
QString saveFailedText(const QString &path, const QString &reason);
// Asks whether the characters code page 932 cannot hold may be saved as "?".
QString replaceCharactersQuestion(const QList<TextProblem> &problems);
// Says why a text too long for the scene file keeps the scene from being saved.
QString textTooLongText(const TextProblem &problem);
QString tooManyComponentsText();
