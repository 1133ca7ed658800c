#include "convert/converter.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace {

// Standard output, written straight to its descriptor: a write that fails says so at once, with
// errno left as the failed call set it (QFile on stdout goes through the C library's buffer,
// whose errors surface only at exit, unchecked).
class StandardOutput : public QIODevice
{
public:
    StandardOutput() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const ssize_t n = ::write(STDOUT_FILENO, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int error = n < 0 ? errno : EIO;
                setErrorString(QString::fromLocal8Bit(std::strerror(error)));
                errno = error;
                return -1;
            }
            done += n;
        }
        return done;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    // A reader that goes away makes writes fail with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    StandardOutput out;
    QFile err;
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    return runConverter(arguments, out, err);
}
