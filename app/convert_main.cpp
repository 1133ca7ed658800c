#include "convert/converter.h"
#include "convert/standardoutput.h"

#include <QCoreApplication>
#include <QFile>

#include <csignal>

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
