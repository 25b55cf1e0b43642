/*
 * Binds hot keys as passive grabs on the root window and turns the grabbed presses and releases
 * into calls to each owner's handler. The constructor reads the modifier masks, asks XKB for
 * detectable auto-repeat and installs handleEvent on the connection. registerKey grabs every lock
 * variant of a combination and records it in m_bindings. handleEvent matches presses against those
 * bindings, keeps each held key in m_down and sends its release through the same entry to
 * dispatch. The destructor removes the event handler before it ungrabs every binding.
 */
#include "Platform/X11/X11HotKeys.h"

#include "Platform/X11/XcbConnection.h"

#include <xcb/xcb_keysyms.h>
// xkb.h names a field `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>

namespace vimble {
namespace {

constexpr xcb_keysym_t kNumLock = 0xff7f;
constexpr xcb_keysym_t kAltL = 0xffe9;
constexpr xcb_keysym_t kSuperL = 0xffeb;

// The real-modifier bit whose mapping holds one of the keycodes, or 0.
std::uint16_t modifierHolding(xcb_get_modifier_mapping_reply_t* mapping,
                              const xcb_keycode_t* keycodes) {
    // A missing mapping reply or keycode list gives 0, which readModifierMasks treats as not
    // found, so the default mask stays.
    if (mapping == nullptr || keycodes == nullptr) {
        return 0;
    }
    const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(mapping);
    const int perModifier = mapping->keycodes_per_modifier;
    // The mapping has keycodes_per_modifier slots for each of the eight real modifiers (Shift,
    // Lock, Control, Mod1..Mod5) in that order, so the row index is the bit index: a keycode found
    // in row 3 gives 1 << 3, the Mod1 mask.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = map[modifier * perModifier + i];
            // The keycode list ends at a zero entry, and zero slots in the mapping are unused, so
            // they never match.
            for (const xcb_keycode_t* k = keycodes; code != 0 && *k != XCB_NO_SYMBOL; ++k) {
                if (*k == code) {
                    return static_cast<std::uint16_t>(1 << modifier);
                }
            }
        }
    }
    return 0;
}

X11ModifierMasks readModifierMasks(xcb_connection_t* c) {
    X11ModifierMasks masks;
    // The symbols and the modifier mapping are read only here, so m_masks reflects the mapping as
    // it was when the object was built.
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    XcbReply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    const auto lookup = [&](xcb_keysym_t keysym, std::uint16_t& mask) {
        XcbReply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, keysym));
        if (const std::uint16_t found = modifierHolding(mapping.get(), codes.get())) {
            mask = found;
        }
    };
    lookup(kNumLock, masks.numLock);
    lookup(kAltL, masks.alt);
    lookup(kSuperL, masks.super);
    xcb_key_symbols_free(symbols);
    return masks;
}

} // namespace

X11HotKeys::X11HotKeys(XcbConnection& connection)
    : m_connection(connection) {
    xcb_connection_t* c = connection.get();
    // The masks are read first because registerKey and handleEvent use them to translate and strip
    // modifiers.
    m_masks = readModifierMasks(c);
    // With detectable auto-repeat a held key sends repeated presses and one release, instead
    // of release-press pairs that look like new presses.
    XcbReply<xcb_xkb_use_extension_reply_t> xkb(
        xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
    // Only the request matters, so the flags reply is awaited and dropped. Without XKB a held key
    // arrives as release-press pairs, and handleEvent would dispatch each pair as a new press.
    if (xkb && xkb->supported) {
        XcbReply<xcb_xkb_per_client_flags_reply_t> flags(xcb_xkb_per_client_flags_reply(
            c,
            xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                     XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
            nullptr));
    }
    // The lambda captures this, so the destructor has to remove it before the object goes away.
    m_handlerId = connection.addEventHandler(
        [this](const xcb_generic_event_t& event) { return handleEvent(&event); });
}

X11HotKeys::~X11HotKeys() {
    // The handler goes first so that no event reaches a half-destroyed object. The ungrab requests
    // are only queued until the flush.
    m_connection.removeEventHandler(m_handlerId);
    for (const Binding& binding : m_bindings) {
        ungrab(binding);
    }
    xcb_flush(m_connection.get());
}

void X11HotKeys::setHandler(std::uint32_t owner, Handler handler) {
    if (handler) {
        m_handlers[owner] = std::move(handler);
    } else {
        m_handlers.erase(owner);
    }
}

std::vector<std::uint16_t> X11HotKeys::lockVariants() const {
    const std::uint16_t caps = XCB_MOD_MASK_LOCK;
    // With the default Mod2 NumLock mask this gives 0, 0x02, 0x10 and 0x12. That is one passive
    // grab per lock state, because the server matches the modifier state exactly.
    return {0, caps, m_masks.numLock, static_cast<std::uint16_t>(caps | m_masks.numLock)};
}

HotKeyRegistration X11HotKeys::registerKey(std::uint32_t owner, std::uint32_t id,
                                           const HotKey& key) {
    // Registering the same owner and id again first drops the old binding, so it is not left
    // grabbed and does not conflict with itself.
    unregisterKey(owner, id);
    const auto keycode = X11KeyMap::xKeycode(key.keyCode);
    if (!keycode) {
        return HotKeyRegistration::unmapped;
    }
    const std::uint16_t modifiers = X11KeyMap::xModifiers(key.modifiers, m_masks);
    const Binding binding{owner, id, *keycode, modifiers};
    // The server lets a client re-grab its own combination, so our own clashes are found here.
    for (const Binding& other : m_bindings) {
        if (other.keycode == binding.keycode && other.modifiers == binding.modifiers) {
            return HotKeyRegistration::conflict;
        }
    }
    xcb_connection_t* c = m_connection.get();
    const std::vector<std::uint16_t> variants = lockVariants();
    std::vector<xcb_void_cookie_t> cookies;
    for (std::uint16_t variant : variants) {
        // All the grabs are sent before any is checked, so the checks cost one round trip instead
        // of one per variant.
        cookies.push_back(xcb_grab_key_checked(c, 0, m_connection.root(), modifiers | variant,
                                               binding.keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    }
    std::vector<std::uint16_t> granted;
    bool refused = false;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        // One refusal fails the whole registration. The variants that succeeded are remembered so
        // they can be undone.
        if (XcbReply<xcb_generic_error_t> error(xcb_request_check(c, cookies[i])); error) {
            refused = true;
        } else {
            granted.push_back(variants[i]);
        }
    }
    if (refused) {
        for (std::uint16_t variant : granted) {
            xcb_ungrab_key(c, binding.keycode, m_connection.root(), modifiers | variant);
        }
        xcb_flush(c);
        return HotKeyRegistration::conflict;
    }
    // Only a fully grabbed combination is recorded. Its modifiers are stored without lock bits, to
    // match the stripped state that handleEvent compares against.
    m_bindings.push_back(binding);
    return HotKeyRegistration::registered;
}

void X11HotKeys::ungrab(const Binding& binding) {
    for (std::uint16_t variant : lockVariants()) {
        xcb_ungrab_key(m_connection.get(), binding.keycode, m_connection.root(),
                       binding.modifiers | variant);
    }
}

void X11HotKeys::unregisterKey(std::uint32_t owner, std::uint32_t id) {
    const auto it = std::find_if(m_bindings.begin(), m_bindings.end(),
                                 [&](const Binding& b) { return b.owner == owner && b.id == id; });
    if (it == m_bindings.end()) {
        return;
    }
    // Dropping the m_down entries for this binding stops a key that is still held from dispatching
    // a release to an id that no longer exists.
    ungrab(*it);
    xcb_flush(m_connection.get());
    std::erase_if(m_down, [&](const auto& entry) { return entry.second == std::pair{owner, id}; });
    m_bindings.erase(it);
}

void X11HotKeys::unregisterAll(std::uint32_t owner) {
    // The ids are collected first because unregisterKey erases from m_bindings, which would
    // invalidate this loop.
    std::vector<std::uint32_t> ids;
    for (const Binding& binding : m_bindings) {
        if (binding.owner == owner) {
            ids.push_back(binding.id);
        }
    }
    for (std::uint32_t id : ids) {
        unregisterKey(owner, id);
    }
}

bool X11HotKeys::handleEvent(const void* raw) {
    const auto* event = static_cast<const xcb_key_press_event_t*>(raw);
    // The high bit marks events sent with SendEvent. Masking it treats those like events from the
    // server.
    const std::uint8_t type = event->response_type & 0x7F;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) {
        return false;
    }
    if (type == XCB_KEY_RELEASE) {
        // The grab holds the keyboard until the key is up, so the release is ours whatever
        // modifiers are still held.
        const auto down = m_down.find(event->detail);
        if (down == m_down.end()) {
            return false;
        }
        const auto [owner, id] = down->second;
        m_down.erase(down);
        dispatch(owner, id, false);
        return true;
    }
    // Bits above 0xFF are pointer buttons. Lock and NumLock are removed because every lock variant
    // was grabbed. For example, Shift, Lock and Control give 0x07, which becomes 0x05 (Shift |
    // Control).
    const std::uint16_t state =
        event->state & 0xFF & ~(XCB_MOD_MASK_LOCK | static_cast<unsigned>(m_masks.numLock));
    for (const Binding& binding : m_bindings) {
        if (binding.keycode != event->detail || binding.modifiers != state) {
            continue;
        }
        // The key is already down, so a repeated press from detectable auto-repeat is consumed
        // without a second dispatch.
        if (m_down.count(event->detail) != 0) {
            return true; // auto-repeat of a held key
        }
        m_down[event->detail] = {binding.owner, binding.id};
        // Returning straight after dispatch matters, because the handler may change m_bindings,
        // which this loop iterates.
        dispatch(binding.owner, binding.id, true);
        return true;
    }
    return false;
}

void X11HotKeys::dispatch(std::uint32_t owner, std::uint32_t id, bool pressed) {
    const auto it = m_handlers.find(owner);
    if (it == m_handlers.end()) {
        return;
    }
    // The handler may unregister keys or replace itself.
    const Handler handler = it->second;
    handler(id, pressed);
}

} // namespace vimble
