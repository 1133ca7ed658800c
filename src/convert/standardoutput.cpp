/*
 * Writes standard output straight to its descriptor. The constructor opens the device unbuffered
 * for writing, so every write reaches writeData, which loops until all bytes are out; reads always
 * fail.
 */
#include "convert/standardoutput.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

StandardOutput::StandardOutput()
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 StandardOutput::readData(char *, qint64)
{
    return -1;
}

qint64 StandardOutput::writeData(const char *data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDOUT_FILENO, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that moves no bytes sets no errno, so it is reported as EIO; errno is set
            // again after strerror so the caller reads this error.
            const int error = n < 0 ? errno : EIO;
            setErrorString(QString::fromLocal8Bit(std::strerror(error)));
            errno = error;
            return -1;
        }
        done += n;
    }
    return done;
}
