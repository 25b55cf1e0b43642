#pragma once

// GLib's headers use `signals` as a name; keep Qt's keyword (maybe already defined by a
// precompiled header) out of their way.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>
#pragma pop_macro("signals")

namespace vimble {

// What the desktop's settings and default applications call of GIO and of the GObject and GLib
// it brings. g_signal_connect is a macro over g_signal_connect_data.
#define VIMBLE_GIO_FUNCTIONS(X)                                                                    \
    X(g_app_info_get_default_for_type)                                                             \
    X(g_free)                                                                                      \
    X(g_memory_settings_backend_new)                                                               \
    X(g_object_unref)                                                                              \
    X(g_settings_get_boolean)                                                                      \
    X(g_settings_get_string)                                                                       \
    X(g_settings_get_value)                                                                        \
    X(g_settings_new_full)                                                                         \
    X(g_settings_schema_get_key)                                                                   \
    X(g_settings_schema_has_key)                                                                   \
    X(g_settings_schema_key_get_value_type)                                                        \
    X(g_settings_schema_key_unref)                                                                 \
    X(g_settings_schema_source_get_default)                                                        \
    X(g_settings_schema_source_lookup)                                                             \
    X(g_settings_schema_source_new_from_directory)                                                 \
    X(g_settings_schema_source_ref)                                                                \
    X(g_settings_schema_source_unref)                                                              \
    X(g_settings_schema_unref)                                                                     \
    X(g_settings_set_boolean)                                                                      \
    X(g_settings_set_string)                                                                       \
    X(g_signal_connect_data)                                                                       \
    X(g_signal_handler_disconnect)                                                                 \
    X(g_variant_type_equal)                                                                        \
    X(g_variant_unref)

// GIO, opened with the first setting read or default application asked for instead of being
// linked: until then the program maps neither it nor what it links (GObject, libmount, libblkid,
// libselinux, libffi). GLib's own functions are looked up through it too, so that the module
// links none of them.
struct GioLibrary {
#define VIMBLE_GIO_MEMBER(name) decltype(&::name) name = nullptr;
    VIMBLE_GIO_FUNCTIONS(VIMBLE_GIO_MEMBER)
#undef VIMBLE_GIO_MEMBER
};

// The library, opened on the first call and kept; none when it cannot be (the reason is logged
// once). Thread-safe.
[[nodiscard]] const GioLibrary* gio();

} // namespace vimble
