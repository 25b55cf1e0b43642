#include "Platform/Modules/ProgramModule.h"

#include <QFile>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace vimble::ProgramModule {

QString besideProgram(const QString& fileName) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    if (length <= 0 || length >= ssize_t(sizeof target)) {
        return {};
    }
    const QString path = QFile::decodeName(QByteArray(target, int(length)));
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + fileName;
}

Result<void*, QString> openEntry(const QString& path, const char* entry) {
    if (!path.startsWith(QLatin1Char('/'))) {
        return failure(QStringLiteral("no absolute path to the program"));
    }
    void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        // The reason without the path, which stays out of the log.
        QString reason = QString::fromLocal8Bit(::dlerror());
        const QString prefix = path + QStringLiteral(": ");
        if (reason.startsWith(prefix)) {
            reason.remove(0, prefix.size());
        }
        return failure(reason);
    }
    void* address = ::dlsym(module, entry);
    if (address == nullptr) {
        return failure(QStringLiteral("no entry ") + QLatin1String(entry));
    }
    return address;
}

} // namespace vimble::ProgramModule
