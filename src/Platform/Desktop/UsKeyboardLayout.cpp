#include "Platform/Desktop/UsKeyboardLayout.h"

#include <xkbcommon/xkbcommon.h>

#include <map>

namespace vimble::UsKeyboardLayout {

namespace {

// xkb keycodes are evdev codes + 8, as on every evdev-based X server.
constexpr xkb_keycode_t evdevOffset = 8;

// keysym → evdev code of the first key that types it, lowest level first.
std::map<xkb_keysym_t, std::uint32_t> buildTable() {
    std::map<xkb_keysym_t, std::uint32_t> table;
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (context == nullptr) {
        return table;
    }
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (keymap != nullptr) {
        for (xkb_level_index_t level = 0; level < 2; ++level) {
            for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
                 code <= xkb_keymap_max_keycode(keymap); ++code) {
                // Beyond 255 no X keycode reaches; such keys (a dedicated "dollar" key) would
                // hide the ordinary key that types the same symbol.
                if (code < evdevOffset || code > 255) {
                    continue;
                }
                const xkb_keysym_t* syms = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms);
                for (int i = 0; i < count; ++i) {
                    table.try_emplace(syms[i], code - evdevOffset);
                }
            }
        }
        xkb_keymap_unref(keymap);
    }
    xkb_context_unref(context);
    return table;
}

const std::map<xkb_keysym_t, std::uint32_t>& table() {
    static const std::map<xkb_keysym_t, std::uint32_t> built = buildTable();
    return built;
}

} // namespace

std::optional<std::uint32_t> evdevCode(const QString& keysymName) {
    if (keysymName.isEmpty() || keysymName.size() > 64) {
        return std::nullopt;
    }
    const QByteArray name = keysymName.toUtf8();
    xkb_keysym_t sym = xkb_keysym_from_name(name.constData(), XKB_KEYSYM_NO_FLAGS);
    if (sym == XKB_KEY_NoSymbol) {
        sym = xkb_keysym_from_name(name.constData(), XKB_KEYSYM_CASE_INSENSITIVE);
    }
    if (sym == XKB_KEY_NoSymbol) {
        return std::nullopt;
    }
    const auto found = table().find(sym);
    if (found == table().end()) {
        return std::nullopt;
    }
    return found->second;
}

} // namespace vimble::UsKeyboardLayout
