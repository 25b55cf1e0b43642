// One Ctrl+Shift+3 for bench/capture-latency: presses the keys through XTest and waits for the
// capture's PNG to appear under its final name in FOLDER. Prints "T0 PNG NAME": CLOCK_MONOTONIC
// nanoseconds taken just before the press and when the file appeared, and the file's name.
//   capture-latency-probe FOLDER [TIMEOUT_MS]   (default 30000)

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr xcb_keysym_t controlL = 0xffe3;
constexpr xcb_keysym_t shiftL = 0xffe1;
constexpr xcb_keysym_t digit3 = 0x0033;

// Seconds and nanoseconds are joined into one count: 2 s and 5 ns give 2000000005.
long long monotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

xcb_keycode_t keycode(xcb_key_symbols_t* symbols, xcb_keysym_t symbol) {
    // The returned array is allocated by xcb-keysyms; only its first keycode is used before it is
    // freed, and a missing keysym yields XCB_NO_SYMBOL.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol);
    const xcb_keycode_t code = codes != nullptr ? codes[0] : XCB_NO_SYMBOL;
    std::free(codes);
    return code;
}

void fake(xcb_connection_t* connection, std::uint8_t type, xcb_keycode_t code) {
    // XCB_CURRENT_TIME delivers the fake event at once; the window and position fields are not
    // used for key events.
    xcb_test_fake_input(connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// The store writes a hidden temporary first and renames it: only the final name counts.
bool isFinalPng(const char* name) {
    const std::size_t length = std::strlen(name);
    // Length above 4 rules out a bare ".png", and a leading dot rules out the hidden temporary, so
    // "Shot 1.png" passes and ".Shot 1.png" does not.
    return length > 4 && name[0] != '.' && std::strcmp(name + length - 4, ".png") == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: capture-latency-probe FOLDER [TIMEOUT_MS]\n");
        return 2;
    }
    // The time-out is read in milliseconds and turned into nanoseconds; a non-numeric argument
    // makes atoll give 0, which ends the wait at once.
    const long long timeoutNs = (argc > 2 ? std::atoll(argv[2]) : 30'000LL) * 1'000'000LL;

    const int watch = ::inotify_init1(IN_CLOEXEC);
    // The watch is in place before the keys are pressed so a fast capture is not missed;
    // IN_MOVED_TO catches the rename to the final name and IN_CREATE a file written directly.
    if (watch < 0 || ::inotify_add_watch(watch, argv[1], IN_MOVED_TO | IN_CREATE) < 0) {
        std::perror("inotify");
        return 1;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    const xcb_keycode_t control = keycode(symbols, controlL);
    const xcb_keycode_t shift = keycode(symbols, shiftL);
    const xcb_keycode_t three = keycode(symbols, digit3);
    xcb_key_symbols_free(symbols);
    if (control == XCB_NO_SYMBOL || shift == XCB_NO_SYMBOL || three == XCB_NO_SYMBOL) {
        std::fprintf(stderr, "no key codes for Ctrl+Shift+3\n");
        return 1;
    }

    // T0 is taken just before the first press, not after the flush.
    const long long t0 = monotonicNs();
    // Modifiers go down first and come up last, in reverse order, so the 3 is pressed while Ctrl
    // and Shift are held.
    fake(connection, XCB_KEY_PRESS, control);
    fake(connection, XCB_KEY_PRESS, shift);
    fake(connection, XCB_KEY_PRESS, three);
    fake(connection, XCB_KEY_RELEASE, three);
    fake(connection, XCB_KEY_RELEASE, shift);
    fake(connection, XCB_KEY_RELEASE, control);
    // The fake events sit in xcb's output buffer until this flush sends them.
    xcb_flush(connection);

    alignas(inotify_event) char buffer[4096];
    for (;;) {
        // The remaining budget is recomputed on every wake, so events for other files never extend
        // the deadline.
        const long long left = t0 + timeoutNs - monotonicNs();
        pollfd ready{watch, POLLIN, 0};
        // Nanoseconds are truncated to milliseconds and one is added, so poll never waits 0 ms
        // while time is left: 999999 ns left gives 1 ms. A poll error counts as a time-out too.
        if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left / 1'000'000) + 1) <= 0) {
            std::fprintf(stderr, "no PNG within the time-out\n");
            xcb_disconnect(connection);
            return 1;
        }
        const ssize_t length = ::read(watch, buffer, sizeof buffer);
        // PNG is the time the events were read, which can be later than the moment the file
        // appeared.
        const long long seen = monotonicNs();
        // One read can return several events of varying length: each is the fixed header plus len
        // bytes of padded name, and len 0 means the event carries no name.
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && isFinalPng(event->name)) {
                std::printf("%lld %lld %s\n", t0, seen, event->name);
                xcb_disconnect(connection);
                return 0;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}
