/*
 * Registers Escape, and Space when asked, with the hotkey dispatcher under this class's owner tag
 * for the object's whole life, and passes their events to the given callbacks. The constructor
 * installs the handler before registering any key, so a registered key never fires without a
 * handler. The destructor unregisters the keys first and only then clears the handler.
 */
#include "VimbleCapture/SelectionKeys.h"

#include "Platform/HotKeys/HotKeyDispatching.h"

#include <utility>

namespace vimble {

SelectionKeys::SelectionKeys(HotKeyDispatching& dispatcher, std::function<void()> cancel,
                             std::function<void(bool pressed)> space, bool includesSpace)
    : m_dispatcher(dispatcher)
    , m_cancel(std::move(cancel))
    , m_space(std::move(space)) {
    m_dispatcher.setHandler(owner, [this](std::uint32_t id, bool pressed) { handle(id, pressed); });
    // Any result other than registered leaves hasEscape() false, and Escape then produces no
    // events at all.
    m_hasEscape = m_dispatcher.registerKey(owner, escapeId, HotKey{escapeKeyCode, 0}) ==
                  HotKeyRegistration::registered;
    if (includesSpace) {
        m_hasSpace = m_dispatcher.registerKey(owner, spaceId, HotKey{spaceKeyCode, 0}) ==
                     HotKeyRegistration::registered;
    }
}

SelectionKeys::~SelectionKeys() {
    m_dispatcher.unregisterAll(owner);
    m_dispatcher.setHandler(owner, {});
}

void SelectionKeys::handle(std::uint32_t id, bool pressed) {
    if (id == escapeId && pressed && m_cancel) {
        // The action may end the selection and destroy this object: run a copy.
        const auto cancel = m_cancel;
        cancel();
    } else if (id == spaceId && m_space) {
        const auto space = m_space;
        space(pressed);
    }
}

} // namespace vimble
