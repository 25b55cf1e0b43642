#pragma once

#include <QByteArrayList>

#include <cstdint>

namespace vimble {

class XcbConnection;

// Window-manager hints of floating panels that no other X11 code needs.
namespace X11PanelWindow {

// Adds _NET_WM_STATE atoms (such as "_NET_WM_STATE_STICKY") to a window that is not mapped yet.
// Qt merges its own states into the property when it maps the window; the window manager drops
// the property when the window is withdrawn, so set it again before every show.
void addStatesBeforeMap(XcbConnection& connection, std::uint32_t window,
                        const QByteArrayList& states);

// Puts a window that is not mapped yet on every desktop through _NET_WM_DESKTOP, for the window
// managers that do not take _NET_WM_STATE_STICKY.
void showOnAllDesktopsBeforeMap(XcbConnection& connection, std::uint32_t window);

// Whether a compositing manager owns the screen's _NET_WM_CM_Sn selection, so that translucent
// windows blend with what lies below instead of showing black.
[[nodiscard]] bool compositorRunning(XcbConnection& connection);

} // namespace X11PanelWindow
} // namespace vimble
