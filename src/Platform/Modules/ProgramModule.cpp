/*
 * Finds and opens a module for the running program. The program's path comes from /proc/self/exe,
 * and locate tries the installed module folder beside it before the program's own folder.
 * openEntry loads the module and looks up one symbol.
 */
#include "Platform/Modules/ProgramModule.h"

#include "Platform/Modules/RuntimeLibrary.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VIMBLE_MODULE_DIR_FROM_PROGRAM
// A build may set the module folder, relative to the program's folder; this is the default.
#define VIMBLE_MODULE_DIR_FROM_PROGRAM "../lib/vimble"
#endif

namespace vimble::ProgramModule {

QByteArray programFile() {
    char target[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
    // readlink adds no terminator, and a result that fills the whole buffer may be cut short, so
    // it is rejected.
    if (length <= 0 || length >= ssize_t(sizeof target)) {
        return {};
    }
    return QByteArray(target, qsizetype(length));
}

QByteArray locate(const QByteArray& program, const char* fileName) {
    const qsizetype slash = program.lastIndexOf('/');
    if (slash < 0) {
        return {};
    }
    const QByteArray folder = program.left(slash + 1);
    const QByteArray installed =
        folder + QByteArrayLiteral(VIMBLE_MODULE_DIR_FROM_PROGRAM "/") + fileName;
    struct stat facts {};
    // Only a regular file counts; otherwise the path beside the program is returned without a
    // check.
    if (::stat(installed.constData(), &facts) == 0 && S_ISREG(facts.st_mode)) {
        return installed;
    }
    return folder + fileName;
}

QByteArray locate(const char* fileName) {
    return locate(programFile(), fileName);
}

Result<void*, QString> openEntry(const QByteArray& path, const char* entry) {
    // A relative path would be looked up by the loader's own search, so it is refused.
    if (!path.startsWith('/')) {
        return failure(QStringLiteral("no absolute path to the program"));
    }
    const auto module = RuntimeLibrary::open(path);
    if (!module) {
        return failure(module.error());
    }
    return module->symbol(entry);
}

} // namespace vimble::ProgramModule
