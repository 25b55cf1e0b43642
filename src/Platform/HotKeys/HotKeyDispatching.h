#pragma once

#include "VimbleCore/CaptureShortcut.h"

#include <cstdint>
#include <functional>

namespace vimble {

enum class HotKeyRegistration {
    registered,
    conflict, // another client (or another binding of ours) holds the combination
    unmapped, // the key has no place on this keyboard
};

// The one dispatcher of every global key: capture shortcuts and the temporary selection keys.
// Bindings are told apart by an owner tag and an identifier within it; each owner has one handler
// that receives presses and releases of its bindings. A held key acts once per press.
class HotKeyDispatching {
public:
    using Handler = std::function<void(std::uint32_t id, bool pressed)>;

    virtual ~HotKeyDispatching() = default;

    // An empty handler removes the owner's handler; its bindings stay registered.
    virtual void setHandler(std::uint32_t owner, Handler handler) = 0;
    virtual HotKeyRegistration registerKey(std::uint32_t owner, std::uint32_t id,
                                           const CaptureShortcut& shortcut) = 0;
    virtual void unregisterKey(std::uint32_t owner, std::uint32_t id) = 0;
    virtual void unregisterAll(std::uint32_t owner) = 0;
};

// The dispatcher of a session without an X connection: no key can work, so every registration is
// refused and shows as a conflict rather than as a key that silently never fires.
class DisconnectedHotKeys final : public HotKeyDispatching {
public:
    void setHandler(std::uint32_t owner, Handler handler) override;
    HotKeyRegistration registerKey(std::uint32_t owner, std::uint32_t id,
                                   const CaptureShortcut& shortcut) override;
    void unregisterKey(std::uint32_t owner, std::uint32_t id) override;
    void unregisterAll(std::uint32_t owner) override;
};

} // namespace vimble
