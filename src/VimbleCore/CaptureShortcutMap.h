#pragma once

#include "VimbleCore/CaptureAction.h"
#include "VimbleCore/CaptureShortcut.h"

#include <map>

namespace vimble {

// Binds each capture action to at most one shortcut. Invariants kept by every operation: each
// entry is valid or none, and no shortcut other than none is held by two actions.
class CaptureShortcutMap {
public:
    using Bindings = std::map<CaptureAction, CaptureShortcut>;

    // From stored bindings, which may be empty, partial, invalid or duplicated. Missing and
    // invalid entries take the action's default; a shortcut claimed twice stays with the later
    // action in allCases order and the earlier one loses it.
    explicit CaptureShortcutMap(const Bindings& stored = {});

    // none when the action has no entry.
    [[nodiscard]] CaptureShortcut shortcut(CaptureAction action) const;
    [[nodiscard]] const Bindings& bindings() const { return m_bindings; }

    // Binds a valid shortcut or none; a shortcut held elsewhere moves here. Invalid shortcuts
    // change nothing.
    void assign(CaptureShortcut shortcut, CaptureAction action);

    bool operator==(const CaptureShortcutMap&) const = default;

private:
    void clearOthersHolding(CaptureShortcut shortcut, CaptureAction except);

    Bindings m_bindings;
};

} // namespace vimble
