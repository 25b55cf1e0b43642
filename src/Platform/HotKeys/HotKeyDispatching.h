#pragma once

#include <cstdint>
#include <functional>

namespace vimble {

// A key combination in the design's encoding, the one the shortcuts are stored in: a virtual key
// code (0 is the A key) and modifier bits.
struct HotKey {
    static constexpr std::uint32_t commandKey = 0x100;
    static constexpr std::uint32_t shiftKey = 0x200;
    static constexpr std::uint32_t optionKey = 0x800;
    static constexpr std::uint32_t controlKey = 0x1000;

    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    bool operator==(const HotKey&) const = default;
};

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
                                           const HotKey& key) = 0;
    virtual void unregisterKey(std::uint32_t owner, std::uint32_t id) = 0;
    virtual void unregisterAll(std::uint32_t owner) = 0;
};

// The dispatcher of a session without an X connection: no key can work, so every registration is
// refused and shows as a conflict rather than as a key that silently never fires.
class DisconnectedHotKeys final : public HotKeyDispatching {
public:
    void setHandler(std::uint32_t owner, Handler handler) override;
    HotKeyRegistration registerKey(std::uint32_t owner, std::uint32_t id,
                                   const HotKey& key) override;
    void unregisterKey(std::uint32_t owner, std::uint32_t id) override;
    void unregisterAll(std::uint32_t owner) override;
};

} // namespace vimble
