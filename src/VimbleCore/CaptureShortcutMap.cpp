/*
 * Builds and updates the action-to-shortcut map, clearing any other action that holds a shortcut
 * before binding it.
 */
#include "VimbleCore/CaptureShortcutMap.h"

namespace vimble {

CaptureShortcutMap::CaptureShortcutMap(const Bindings& stored) {
    for (CaptureAction action : allCases<CaptureAction>()) {
        const auto found = stored.find(action);
        CaptureShortcut candidate = found != stored.end() ? found->second : defaultShortcut(action);
        // A stored shortcut without Command, Option or Control, such as Shift plus a key, reverts
        // to the action's default.
        if (!candidate.isValid() && !candidate.isNone()) {
            candidate = defaultShortcut(action);
        }
        // Clearing before storing means a later action takes a duplicate from an earlier one,
        // because earlier actions are already in the map.
        clearOthersHolding(candidate, action);
        m_bindings[action] = candidate;
    }
}

CaptureShortcut CaptureShortcutMap::shortcut(CaptureAction action) const {
    const auto found = m_bindings.find(action);
    return found != m_bindings.end() ? found->second : CaptureShortcut::none();
}

void CaptureShortcutMap::assign(CaptureShortcut shortcut, CaptureAction action) {
    if (!shortcut.isValid() && !shortcut.isNone()) {
        return;
    }
    clearOthersHolding(shortcut, action);
    m_bindings[action] = shortcut;
}

void CaptureShortcutMap::clearOthersHolding(CaptureShortcut shortcut, CaptureAction except) {
    // none is never cleared, so any number of actions may be left unbound.
    if (shortcut.isNone()) {
        return;
    }
    for (auto& [action, bound] : m_bindings) {
        if (action != except && bound == shortcut) {
            bound = CaptureShortcut::none();
        }
    }
}

} // namespace vimble
