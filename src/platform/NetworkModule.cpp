#include "platform/NetworkModule.h"

#include "platform/Error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <dlfcn.h>

namespace pulsara::network
{

const Module *load(const char *path, QString &error)
{
    // Kept open for the rest of the run: what it made may live as long as the program.
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        error = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    using Entry = const Module *(*)();
    const auto entry = reinterpret_cast<Entry>(dlsym(handle, kEntryName));
    if (!entry) {
        error = QStringLiteral("%1: no es una biblioteca de red de Pulsara")
                    .arg(QString::fromLocal8Bit(path));
        dlclose(handle);
        return nullptr;
    }
    const Module *table = entry();
    if (!table || table->interfaceVersion != kInterfaceVersion) {
        error =
            QStringLiteral("%1: es de otra versión de Pulsara").arg(QString::fromLocal8Bit(path));
        dlclose(handle);
        return nullptr;
    }
    return table;
}

const Module &module()
{
    static const Module *loaded = nullptr;
    if (!loaded) {
        // The module lies in the package's folder beside the executable's; programs built
        // elsewhere (the tests) find it through their library path.
        const QString carpeta = QCoreApplication::applicationDirPath();
        QString path =
            carpeta + QStringLiteral("/" PULSARA_MODULE_RELATIVA "/") + QLatin1String(kFileName);
        if (carpeta.isEmpty() || !QFileInfo::exists(path))
            path = QLatin1String(kFileName);
        QString error;
        loaded = load(QFile::encodeName(path).constData(), error);
        if (!loaded)
            throw Error(
                QStringLiteral("No se ha podido cargar la biblioteca de red (%1)").arg(error));
    }
    return *loaded;
}

} // namespace pulsara::network
