#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

class QIODevice;

// The converter's whole run: arguments without the program name; VRML for "-" and the help text go
// to out, messages to err. Returns the exit code: 0 done, 1 unreadable input or unwritable output,
// 2 wrong usage.
int runConverter(const QStringList &arguments, QIODevice &out, QIODevice &err);

// The same for the arguments as the system gave them, bytes. A name that is not UTF-8 would reach
// another file (or none) through Qt: such an argument is refused, shown by its bytes, with exit 2
// before anything is read or written.
int runConverter(const QList<QByteArray> &arguments, QIODevice &out, QIODevice &err);

// Says that standard output could not take the text (errno error, or what when error is 0) and
// returns the exit code, 1; says nothing when the reader has gone (EPIPE).
int standardOutputFailed(int error, const QString &what, QIODevice &err);
