#pragma once

#include "Platform/HotKeys/HotKeyDispatching.h"
#include "Platform/X11/X11KeyMap.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace vimble {

class XcbConnection;

// The hot-key dispatcher on X: passive key grabs on the root window.
class X11HotKeys final : public HotKeyDispatching {
public:
    explicit X11HotKeys(XcbConnection& connection);
    ~X11HotKeys() override;
    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    // An empty handler removes the owner's handler; its bindings stay grabbed.
    void setHandler(std::uint32_t owner, Handler handler) override;

    // Grabs the combination on the root for every state of CapsLock and NumLock. When any of
    // those grabs is refused the others are released again, so nothing is left half-grabbed.
    HotKeyRegistration registerKey(std::uint32_t owner, std::uint32_t id,
                                   const HotKey& key) override;
    void unregisterKey(std::uint32_t owner, std::uint32_t id) override;
    void unregisterAll(std::uint32_t owner) override;

    [[nodiscard]] const X11ModifierMasks& modifierMasks() const { return m_masks; }

private:
    struct Binding {
        std::uint32_t owner;
        std::uint32_t id;
        std::uint8_t keycode;
        std::uint16_t modifiers;
    };

    bool handleEvent(const void* event);
    void ungrab(const Binding& binding);
    [[nodiscard]] std::vector<std::uint16_t> lockVariants() const;
    void dispatch(std::uint32_t owner, std::uint32_t id, bool pressed);

    XcbConnection& m_connection;
    X11ModifierMasks m_masks;
    std::vector<Binding> m_bindings;
    std::map<std::uint8_t, std::pair<std::uint32_t, std::uint32_t>> m_down; // keycode → binding
    std::map<std::uint32_t, Handler> m_handlers;
    int m_handlerId = 0;
};

} // namespace vimble
