/*
 * The disconnected dispatcher ignores every call; registerKey always answers conflict, so no
 * handler is kept and no binding fires.
 */
#include "Platform/HotKeys/HotKeyDispatching.h"

namespace vimble {

void DisconnectedHotKeys::setHandler(std::uint32_t, Handler) {}

HotKeyRegistration DisconnectedHotKeys::registerKey(std::uint32_t, std::uint32_t, const HotKey&) {
    return HotKeyRegistration::conflict;
}

void DisconnectedHotKeys::unregisterKey(std::uint32_t, std::uint32_t) {}

void DisconnectedHotKeys::unregisterAll(std::uint32_t) {}

} // namespace vimble
