#pragma once

#include "Base/Result.h"
#include "VimbleCore/SystemShortcut.h"

#include <functional>
#include <set>

namespace vimble {

// Why the desktop's own screenshot shortcuts could not be read. Kept apart from "none enabled":
// keys that could not be read must not pass for free ones.
enum class SystemShortcutReadError { unreadable };

// Reads the desktop's enabled screenshot shortcuts; the settings call it whenever their bindings
// may have come to clash.
using SystemShortcutReading =
    std::function<Result<std::set<SystemShortcut>, SystemShortcutReadError>()>;

} // namespace vimble
