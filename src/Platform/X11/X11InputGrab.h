#pragma once

#include <cstdint>

namespace vimble {

class XcbConnection;

// Active grabs of the pointer and the keyboard for one of our windows, held until release() or
// the end of this object. The pointer grab reports events on our own windows to those windows
// (owner events), so an overlay made of one window per monitor keeps its mouse events apart.
class X11InputGrab {
public:
    explicit X11InputGrab(XcbConnection& connection);
    ~X11InputGrab();
    X11InputGrab(const X11InputGrab&) = delete;
    X11InputGrab& operator=(const X11InputGrab&) = delete;

    // False while another client holds the device (or the window is not viewable yet).
    bool grabPointer(std::uint32_t window);
    bool grabKeyboard(std::uint32_t window);
    void release();

    [[nodiscard]] bool holdsPointer() const { return m_pointer; }
    [[nodiscard]] bool holdsKeyboard() const { return m_keyboard; }

private:
    XcbConnection& m_connection;
    bool m_pointer = false;
    bool m_keyboard = false;
};

} // namespace vimble
