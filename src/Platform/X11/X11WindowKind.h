#pragma once

#include <QList>

#include <xcb/xproto.h>

namespace vimble {

class XcbConnection;

// The _NET_WM_WINDOW_TYPE of a window, as far as the layer rule tells them apart.
enum class X11WindowKind {
    normal,
    dialog,
    utility,
    toolbar,
    splash,
    menu,
    dropdownMenu,
    popupMenu,
    tooltip,
    combo,
    notification,
    dnd,
    dock,
    desktop,
};

// Layer given to windows that may never be offered for capture; the eligibility rule refuses
// negative layers.
inline constexpr int kRefusedLayer = -1;

// The window server's layer of a window in the design's numbers: 0 for application windows, 3
// for windows kept above, 25 for notifications, 101 for menus and pop-ups (override-redirect
// windows without a type are pop-ups), refused for docks, desktops and drag icons.
[[nodiscard]] int windowLayer(X11WindowKind kind, bool above, bool overrideRedirect);

// The first type of a _NET_WM_WINDOW_TYPE list that is known; normal when none is.
[[nodiscard]] X11WindowKind windowKind(XcbConnection& connection,
                                       const QList<xcb_atom_t>& typeAtoms);

} // namespace vimble
