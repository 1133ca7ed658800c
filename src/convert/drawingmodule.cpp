#include "convert/drawing.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

// Next to the running program; where the build put it, for a program that is not the converter.
QString modulePath()
{
    const QString beside = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() +
                           QLatin1Char('/') + QStringLiteral(PLOVERA_DRAWING_MODULE_NAME);
    if (QFileInfo::exists(beside))
        return beside;
    return QStringLiteral(PLOVERA_DRAWING_MODULE_PATH);
}

} // namespace

DrawingFunction drawingFunction(const DrawnOutput &output, QString *detail)
{
    // Loaded once and never unloaded: Coin and the GL drivers keep state until the process ends.
    static void *module = nullptr;
    static QString loadError;
    if (!module && loadError.isEmpty()) {
        const QString path = modulePath();
        module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            loadError = QStringLiteral("cannot draw: the drawing module cannot be loaded (%1)")
                            .arg(QString::fromLocal8Bit(::dlerror()));
    }
    if (!module) {
        *detail = loadError;
        return nullptr;
    }
    auto *function = reinterpret_cast<DrawingFunction>(::dlsym(module, output.function));
    if (!function)
        *detail = QStringLiteral("cannot draw: the drawing module has no %1").arg(QLatin1StringView(output.function));
    return function;
}
