// The converter proper, loaded by plovera-convert's start (convert_main.c).
#include "convert/converter.h"
#include "convert/standardoutput.h"

#include <QByteArray>
#include <QFile>
#include <QList>

namespace {

QFile &standardError()
{
    static QFile err;
    if (!err.isOpen())
        err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    return err;
}

} // namespace

// No QCoreApplication: the converter needs none of what it sets up, and making it is a tenth of a
// small conversion's time.
extern "C" Q_DECL_EXPORT int plovera_convert_main(int argc, char *argv[])
{
    StandardOutput out;
    QList<QByteArray> arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    return runConverter(arguments, out, standardError());
}

extern "C" Q_DECL_EXPORT int plovera_convert_output_failed(int error)
{
    return standardOutputFailed(error, QString(), standardError());
}
