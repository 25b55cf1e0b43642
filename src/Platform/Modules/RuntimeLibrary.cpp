/*
 * Wraps dlopen and dlsym, and returns errors as text that leaves out the path.
 */
#include "Platform/Modules/RuntimeLibrary.h"

#include "Platform/Files/PlatformFiles.h"

#include <dlfcn.h>

namespace vimble {

Result<RuntimeLibrary, QString> RuntimeLibrary::open(const QString& name) {
    return open(files::encodedPath(name));
}

Result<RuntimeLibrary, QString> RuntimeLibrary::open(const QByteArray& name) {
    // RTLD_NOW resolves every symbol at open, so missing dependencies fail here. RTLD_LOCAL keeps
    // its symbols out of the search for libraries loaded later.
    void* handle = ::dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // The reason without the path, which stays out of the log.
        QByteArray reason = ::dlerror();
        // dlerror usually starts with the path followed by ": ". Only that exact prefix is
        // removed, and other texts stay whole.
        const QByteArray prefix = name + ": ";
        if (reason.startsWith(prefix)) {
            reason.remove(0, prefix.size());
        }
        return failure(QString::fromLocal8Bit(reason));
    }
    return RuntimeLibrary(handle);
}

Result<void*, QString> RuntimeLibrary::symbol(const char* name) const {
    void* address = ::dlsym(m_handle, name);
    if (address == nullptr) {
        return failure(QStringLiteral("no entry ") + QLatin1String(name));
    }
    return address;
}

} // namespace vimble
