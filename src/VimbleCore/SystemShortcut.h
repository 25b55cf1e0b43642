#pragma once

#include "VimbleCore/CaptureAction.h"
#include "VimbleCore/CaptureShortcut.h"
#include "VimbleCore/CaptureShortcutMap.h"

#include <compare>
#include <cstdint>
#include <set>

namespace vimble {

// One enabled hot key of the desktop, in the model's key codes. Only the four modifier bits are
// kept, so lock and function-key bits never hide a collision.
struct SystemShortcut {
    SystemShortcut(std::uint32_t keyCode, std::uint32_t modifiers)
        : keyCode(keyCode)
        , modifiers(modifiers & CaptureShortcut::allModifiers) {}

    std::uint32_t keyCode;
    std::uint32_t modifiers;

    auto operator<=>(const SystemShortcut&) const = default;
};

namespace SystemShortcutConflicts {

// The capture actions whose binding the desktop takes first. Bindings that could never be
// registered (none, Shift only, foreign bits, key code 128 or more) never collide.
[[nodiscard]] std::set<CaptureAction> actions(const CaptureShortcutMap& map,
                                              const std::set<SystemShortcut>& enabled);

} // namespace SystemShortcutConflicts

} // namespace vimble
