#include "Platform/Modules/ProgramModule.h"

#include "Platform/Modules/RuntimeLibrary.h"

#include <QFile>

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
    const auto module = RuntimeLibrary::open(path);
    if (!module) {
        return failure(module.error());
    }
    return module->symbol(entry);
}

} // namespace vimble::ProgramModule
