#pragma once

#include "VimbleCore/Result.h"

#include <QString>

namespace vimble {

// A shared library opened at run time rather than linked, so that it (and what it links) is
// mapped only once it is used. Opened for good: what it made may live until the process ends.
class RuntimeLibrary {
public:
    // By an absolute path, or by a file name that the loader looks up as for a linked library (a
    // soname such as "libpulse.so.0"). The error says why not, without the path.
    [[nodiscard]] static Result<RuntimeLibrary, QString> open(const QString& name);

    // The address of one of its symbols, or which one is missing.
    [[nodiscard]] Result<void*, QString> symbol(const char* name) const;

private:
    explicit RuntimeLibrary(void* handle)
        : m_handle(handle) {}

    void* m_handle;
};

} // namespace vimble
