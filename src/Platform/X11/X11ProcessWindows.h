#pragma once

#include <QSet>

#include <cstdint>

namespace vimble {

class XcbConnection;

// The windows on screen of some processes, followed as they come and go: each child of the root
// that is one of theirs (a pop-up) or frames one of theirs (a window manager's frame). The tree
// is read again only after a child of the root mapped or a window left the root, so a stream's
// grabs pay nothing for it while nothing maps. Windows embedded into another client's window (a
// tray icon) are not counted.
//
// Reads and events go through the given private connection, on the thread that owns it.
class X11ProcessWindows {
public:
    X11ProcessWindows(XcbConnection& connection, QSet<std::int64_t> processIds);
    ~X11ProcessWindows();
    X11ProcessWindows(const X11ProcessWindows&) = delete;
    X11ProcessWindows& operator=(const X11ProcessWindows&) = delete;

    // Whether something mapped since the last read: the events queued so far tell (the caller
    // dispatches them). A grab answered after such an event may hold a window missing from the
    // last read.
    [[nodiscard]] bool changed() const { return m_changed; }
    // The children of the root that are theirs, read again when changed().
    [[nodiscard]] const QSet<std::uint32_t>& windows();

private:
    void read();

    XcbConnection& m_connection;
    QSet<std::int64_t> m_processIds;
    QSet<std::uint32_t> m_windows;
    bool m_changed = true;
    int m_handler = 0;
};

} // namespace vimble
