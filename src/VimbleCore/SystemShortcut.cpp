/*
 * Finds the capture actions whose binding exactly matches an enabled desktop hot key, by key code
 * and masked modifiers, using a set lookup for each action.
 */
#include "VimbleCore/SystemShortcut.h"

namespace vimble {

std::set<CaptureAction> SystemShortcutConflicts::actions(const CaptureShortcutMap& map,
                                                         const std::set<SystemShortcut>& enabled) {
    std::set<CaptureAction> colliding;
    if (enabled.empty()) {
        return colliding;
    }
    for (CaptureAction action : allCases<CaptureAction>()) {
        CaptureShortcut binding = map.shortcut(action);
        if (binding.keyCode() >= 128) {
            // A key code of 128 or more is treated as unbound.
            binding = CaptureShortcut::none();
        }
        const std::uint32_t mods = binding.modifiers();
        // The binding is skipped if it holds none of the required modifiers, or any bit outside
        // the four modifiers.
        if ((mods & CaptureShortcut::requiredModifiers) == 0 ||
            (mods & ~CaptureShortcut::allModifiers) != 0) {
            continue;
        }
        if (enabled.contains(SystemShortcut(binding.keyCode(), mods))) {
            colliding.insert(action);
        }
    }
    return colliding;
}

} // namespace vimble
