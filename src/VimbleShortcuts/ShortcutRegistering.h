#pragma once

#include "VimbleCore/CaptureAction.h"
#include "VimbleCore/CaptureShortcutMap.h"

#include <functional>
#include <memory>
#include <set>

namespace vimble {

// The hot-key backend that the shortcut settings drive. Main thread only; dropping the backend
// unregisters its keys.
class ShortcutRegistering {
public:
    using Perform = std::function<void(CaptureAction action)>;
    using Factory = std::function<std::unique_ptr<ShortcutRegistering>(Perform perform)>;

    virtual ~ShortcutRegistering() = default;

    [[nodiscard]] virtual bool isEnabled() const = 0;
    // A change registers every binding anew; writing the current value does nothing.
    virtual void setEnabled(bool enabled) = 0;
    // The actions whose hot key could not be registered at the last registration pass.
    [[nodiscard]] virtual const std::set<CaptureAction>& conflicts() const = 0;
    // Replaces the bindings and registers them anew, also when they are unchanged.
    virtual void update(const CaptureShortcutMap& map) = 0;
};

} // namespace vimble
