#pragma once

#include <QStringList>

class QIODevice;

// The converter's whole run: arguments without the program name; VRML for "-" and the help text go
// to out, messages to err. Returns the exit code: 0 done, 1 unreadable input or unwritable output,
// 2 wrong usage.
int runConverter(const QStringList &arguments, QIODevice &out, QIODevice &err);
