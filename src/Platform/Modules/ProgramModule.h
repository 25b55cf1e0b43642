#pragma once

#include "VimbleCore/Result.h"

#include <QString>

namespace vimble {

// A shared object the program opens at run time, so that what it links is mapped only once it is
// used. Opened for good: what it made may live until the process ends.
namespace ProgramModule {

// The file's path in the running program's own folder (found through /proc/self/exe, never
// through the current folder or the environment); empty when that folder is unknown.
[[nodiscard]] QString besideProgram(const QString& fileName);

// Opens the module at an absolute path and looks up an entry of it. The error says why not,
// without the path.
[[nodiscard]] Result<void*, QString> openEntry(const QString& path, const char* entry);

} // namespace ProgramModule
} // namespace vimble
