#include "convert/drawing.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

QString g_modulePath;

// Where the package installs it (relative to the running program's folder), or next to the
// program where the build puts it; the path a program that runs the converter in-process gave.
QString modulePath()
{
    if (!g_modulePath.isEmpty())
        return g_modulePath;
    const QString folder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    const QString name = QStringLiteral(PLOVERA_DRAWING_MODULE_NAME);
    for (const QString &place : {QStringLiteral(PLOVERA_MODULE_DIR "/"), QString()}) {
        const QString path = folder + QLatin1Char('/') + place + name;
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

} // namespace

void setDrawingModulePath(const QString &path)
{
    g_modulePath = path;
}

DrawingFunctionResult drawingFunction(const OutputFormat &format)
{
    // Loaded once and never unloaded: Coin and the GL drivers keep state until the process ends.
    static void *module = nullptr;
    static QString loadError;
    if (!module && loadError.isEmpty()) {
        const QString path = modulePath();
        module = path.isEmpty() ? nullptr : ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            loadError = QStringLiteral("cannot draw: the drawing module cannot be loaded (%1)")
                            .arg(path.isEmpty() ? QStringLiteral("no %1 in %2 or next to the program")
                                                      .arg(QStringLiteral(PLOVERA_DRAWING_MODULE_NAME),
                                                           QStringLiteral(PLOVERA_MODULE_DIR))
                                                : QString::fromLocal8Bit(::dlerror()));
    }
    DrawingFunctionResult result;
    if (!module) {
        result.detail = loadError;
        return result;
    }
    Q_ASSERT(format.drawn());
    result.function = reinterpret_cast<DrawingFunction>(::dlsym(module, format.drawingFunction));
    if (!result.function)
        result.detail =
            QStringLiteral("cannot draw: the drawing module has no %1").arg(QLatin1StringView(format.drawingFunction));
    return result;
}
