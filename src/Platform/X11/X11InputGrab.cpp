/*
 * Takes and releases active pointer and keyboard grabs, and remembers which ones it holds, so each
 * grab is asked for at most once and release() undoes only what was taken.
 */
#include "Platform/X11/X11InputGrab.h"

#include "Platform/X11/XcbConnection.h"

namespace vimble {

X11InputGrab::X11InputGrab(XcbConnection& connection)
    : m_connection(connection) {}

X11InputGrab::~X11InputGrab() {
    release();
}

bool X11InputGrab::grabPointer(std::uint32_t window) {
    // A grab already held counts as success without asking the server again.
    if (m_pointer) {
        return true;
    }
    xcb_connection_t* c = m_connection.get();
    constexpr std::uint16_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                   XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                   XCB_EVENT_MASK_LEAVE_WINDOW;
    // The reply is awaited, so this blocks for one round trip. owner_events is 1 here but 0 for
    // the keyboard, so every key goes to the given window.
    XcbReply<xcb_grab_pointer_reply_t> reply(xcb_grab_pointer_reply(
        c,
        xcb_grab_pointer(c, 1, window, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
        nullptr));
    m_pointer = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    return m_pointer;
}

bool X11InputGrab::grabKeyboard(std::uint32_t window) {
    if (m_keyboard) {
        return true;
    }
    xcb_connection_t* c = m_connection.get();
    XcbReply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
        c,
        xcb_grab_keyboard(c, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    m_keyboard = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    return m_keyboard;
}

void X11InputGrab::release() {
    xcb_connection_t* c = m_connection.get();
    if (m_pointer) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    }
    if (m_keyboard) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    }
    // The ungrabs are only queued until the flush, and the flush is skipped when nothing was held.
    if (m_pointer || m_keyboard) {
        xcb_flush(c);
    }
    m_pointer = false;
    m_keyboard = false;
}

} // namespace vimble
