#pragma once

#include "Base/Result.h"

#include <QByteArray>
#include <QString>

namespace vimble {

// A shared object the program opens at run time, so that what it links is mapped only once it is
// used. Opened for good: what it made may live until the process ends.
namespace ProgramModule {

// The running program's file as the kernel names it (/proc/self/exe): bytes, since a folder's
// name need not be text. Empty when unknown.
[[nodiscard]] QByteArray programFile();

// Where the module's file is for a program at `program`: in the installed layout's module folder
// (relative to the program's own folder) when that holds it, otherwise beside the program, as in
// the build tree. Never the current folder or the environment. Empty for an empty program.
[[nodiscard]] QByteArray locate(const QByteArray& program, const char* fileName);
// The module's file for the running program.
[[nodiscard]] QByteArray locate(const char* fileName);

// Opens the module at an absolute path and looks up an entry of it. The error says why not,
// without the path.
[[nodiscard]] Result<void*, QString> openEntry(const QByteArray& path, const char* entry);

} // namespace ProgramModule
} // namespace vimble
