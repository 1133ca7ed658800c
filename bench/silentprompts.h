#pragma once

#include "platform/prompts.h"

#include <cstdlib>

// Prompts for a benchmark: nothing is asked of anyone, and a message (a failed write) ends the run,
// since it would spoil the figures.
class SilentPrompts : public Prompts
{
public:
    QString inputBox(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    Answer question(QWidget *, const QString &, Buttons) override { return Answer::No; }
    void message(QWidget *, const QString &, Icon) override { std::abort(); }
    QString openFileName(QWidget *, const FileDialogSetup &) override { return {}; }
    QString saveFileName(QWidget *, const FileDialogSetup &, QString *) override { return {}; }
};
