/*
 * Declares one list of client library function names and uses it twice. It becomes one pointer
 * member per name here, and one runtime lookup per name in PulseLibrary.cpp. To call a new
 * function, add X(name) to the list; the member and its lookup follow from the list, and the call
 * goes through pulse().name. The library's header is still included for its types, constants and
 * declarations, which the pointer types are taken from.
 */
#pragma once

#include <pulse/pulseaudio.h>

namespace vimble {

// What this layer calls of the sound server's client library.
#define VIMBLE_PULSE_FUNCTIONS(X)                                                                  \
    X(pa_context_connect)                                                                          \
    X(pa_context_disconnect)                                                                       \
    X(pa_context_get_server_info)                                                                  \
    X(pa_context_get_source_info_by_index)                                                         \
    X(pa_context_get_source_info_by_name)                                                          \
    X(pa_context_get_source_info_list)                                                             \
    X(pa_context_get_state)                                                                        \
    X(pa_context_new_with_proplist)                                                                \
    X(pa_context_set_state_callback)                                                               \
    X(pa_context_set_subscribe_callback)                                                           \
    X(pa_context_subscribe)                                                                        \
    X(pa_context_unref)                                                                            \
    X(pa_operation_cancel)                                                                         \
    X(pa_operation_get_state)                                                                      \
    X(pa_operation_unref)                                                                          \
    X(pa_proplist_free)                                                                            \
    X(pa_proplist_new)                                                                             \
    X(pa_proplist_sets)                                                                            \
    X(pa_stream_connect_record)                                                                    \
    X(pa_stream_disconnect)                                                                        \
    X(pa_stream_drop)                                                                              \
    X(pa_stream_get_latency)                                                                       \
    X(pa_stream_get_state)                                                                         \
    X(pa_stream_new)                                                                               \
    X(pa_stream_peek)                                                                              \
    X(pa_stream_set_read_callback)                                                                 \
    X(pa_stream_set_state_callback)                                                                \
    X(pa_stream_unref)                                                                             \
    X(pa_threaded_mainloop_free)                                                                   \
    X(pa_threaded_mainloop_get_api)                                                                \
    X(pa_threaded_mainloop_lock)                                                                   \
    X(pa_threaded_mainloop_new)                                                                    \
    X(pa_threaded_mainloop_signal)                                                                 \
    X(pa_threaded_mainloop_start)                                                                  \
    X(pa_threaded_mainloop_stop)                                                                   \
    X(pa_threaded_mainloop_unlock)                                                                 \
    X(pa_threaded_mainloop_wait)                                                                   \
    X(pa_usec_to_bytes)

// The sound server's client library, opened when the first connection is made instead of being
// linked: an idle program maps neither it nor the codecs it brings along.
struct PulseLibrary {
// decltype(&::name) takes each pointer's type from the library's own declaration. A looked-up
// symbol is therefore called with exactly the signature the header gives, and no signature is
// written out by hand. Every member starts null until the lookup fills it.
#define VIMBLE_PULSE_MEMBER(name) decltype(&::name) name = nullptr;
    // One member per list entry, in the list's order.
    VIMBLE_PULSE_FUNCTIONS(VIMBLE_PULSE_MEMBER)
#undef VIMBLE_PULSE_MEMBER

    // The library, opened on the first call and kept; none when it cannot be (the reason is
    // logged once). Thread-safe.
    [[nodiscard]] static const PulseLibrary* load();
};

// The loaded library, for code that runs only on a connection PulseConnection::open made.
[[nodiscard]] const PulseLibrary& pulse();

} // namespace vimble
