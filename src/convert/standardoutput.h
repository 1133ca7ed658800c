#pragma once

#include <QIODevice>

// Standard output, written straight to its descriptor: a write that fails says so at once, with
// errno left as the failed call set it (QFile on stdout goes through the C library's buffer,
// whose errors surface only at exit, unchecked). Opened for writing when made.
class StandardOutput : public QIODevice
{
public:
    StandardOutput();

protected:
    qint64 readData(char *, qint64) override;
    qint64 writeData(const char *data, qint64 size) override;
};
