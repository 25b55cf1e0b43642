#pragma once

#include "Platform/X11/X11WindowKind.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>

namespace vimble {

class XcbConnection;

// One window on screen, as the window picker and the capture service see it.
struct X11Window {
    std::uint32_t id = 0;      // the client window (an override-redirect window is its own)
    std::uint32_t frameId = 0; // the window manager's frame, the ancestor that is a child of root
    QRect frame;               // the frame's bounds in root pixels
    std::int32_t pid = 0;      // 0 when unknown
    int layer = 0;             // see windowLayer()
    double alpha = 1.0;
    QString title;
    X11WindowKind kind = X11WindowKind::normal;
    bool ours = false; // one of the application's own windows

    bool operator==(const X11Window&) const = default;
};

// The windows of the display and the active window.
class X11Windows {
public:
    explicit X11Windows(XcbConnection& connection);

    // Mapped managed windows and override-redirect pop-ups on screen, front first. Windows whose
    // ids are in ownWindowIds are marked as ours.
    [[nodiscard]] QList<X11Window> windows(const QSet<std::uint32_t>& ownWindowIds = {}) const;

    [[nodiscard]] std::optional<std::uint32_t> activeWindow() const;
    // Asks the window manager to raise and focus the window.
    void activate(std::uint32_t windowId);

    // This process's visible top-level windows (Qt's, when it runs on xcb): the windows that a
    // capture leaves out.
    [[nodiscard]] static QSet<std::uint32_t> ownVisibleWindowIds();

    // The ancestor of a window that is a child of the root (the window itself when it is one).
    [[nodiscard]] std::uint32_t frameOf(std::uint32_t windowId) const;
    // frameOf for many windows, asked together: one round trip per level of nesting rather than
    // one per window and level.
    [[nodiscard]] QHash<std::uint32_t, std::uint32_t>
    framesOf(const QList<std::uint32_t>& windowIds) const;

private:
    XcbConnection& m_connection;
};

} // namespace vimble
