/*
 * Maps a window's _NET_WM_WINDOW_TYPE atoms to a kind, and a kind to a stacking layer. windowKind
 * matches the client's type list against interned atom names through the connection. windowLayer
 * then combines that kind with the above state and the override-redirect flag to give the number
 * the capture rules compare.
 */
#include "Platform/X11/X11WindowKind.h"

#include "Platform/X11/XcbConnection.h"

#include <array>
#include <utility>

namespace vimble {

// Kinds with a fixed layer return from the switch, so the above and override-redirect flags never
// change them: an override-redirect dock is still refused. The other five kinds fall through. For
// example, an untyped override-redirect pop-up (kind normal) gets 101, and a normal window in the
// above state gets 3.
int windowLayer(X11WindowKind kind, bool above, bool overrideRedirect) {
    switch (kind) {
    case X11WindowKind::dock:
    case X11WindowKind::desktop:
    case X11WindowKind::dnd:
        return kRefusedLayer;
    case X11WindowKind::menu:
    case X11WindowKind::dropdownMenu:
    case X11WindowKind::popupMenu:
    case X11WindowKind::tooltip:
    case X11WindowKind::combo:
        return 101;
    case X11WindowKind::notification:
        return 25;
    case X11WindowKind::normal:
    case X11WindowKind::dialog:
    case X11WindowKind::utility:
    case X11WindowKind::toolbar:
    case X11WindowKind::splash:
        break;
    }
    if (overrideRedirect) {
        return 101;
    }
    return above ? 3 : 0;
}

X11WindowKind windowKind(XcbConnection& connection, const QList<xcb_atom_t>& typeAtoms) {
    static constexpr std::array<std::pair<const char*, X11WindowKind>, 14> kTypes{{
        {"_NET_WM_WINDOW_TYPE_NORMAL", X11WindowKind::normal},
        {"_NET_WM_WINDOW_TYPE_DIALOG", X11WindowKind::dialog},
        {"_NET_WM_WINDOW_TYPE_UTILITY", X11WindowKind::utility},
        {"_NET_WM_WINDOW_TYPE_TOOLBAR", X11WindowKind::toolbar},
        {"_NET_WM_WINDOW_TYPE_SPLASH", X11WindowKind::splash},
        {"_NET_WM_WINDOW_TYPE_MENU", X11WindowKind::menu},
        {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", X11WindowKind::dropdownMenu},
        {"_NET_WM_WINDOW_TYPE_POPUP_MENU", X11WindowKind::popupMenu},
        {"_NET_WM_WINDOW_TYPE_TOOLTIP", X11WindowKind::tooltip},
        {"_NET_WM_WINDOW_TYPE_COMBO", X11WindowKind::combo},
        {"_NET_WM_WINDOW_TYPE_NOTIFICATION", X11WindowKind::notification},
        {"_NET_WM_WINDOW_TYPE_DND", X11WindowKind::dnd},
        {"_NET_WM_WINDOW_TYPE_DOCK", X11WindowKind::dock},
        {"_NET_WM_WINDOW_TYPE_DESKTOP", X11WindowKind::desktop},
    }};
    // Clients list their preferred type first and fall back to later ones.
    for (xcb_atom_t atom : typeAtoms) {
        // Each comparison goes through atom(), which interns the name on first use and answers
        // from its cache after that. An unknown vendor type followed by DIALOG yields dialog.
        for (const auto& [name, kind] : kTypes) {
            if (connection.atom(name) == atom) {
                return kind;
            }
        }
    }
    return X11WindowKind::normal;
}

} // namespace vimble
