/*
 * Writes window-manager hints onto unmapped windows and asks whether a compositing manager is
 * running, each call a short exchange on the given connection.
 */
#include "Platform/X11/X11PanelWindow.h"

#include "Platform/X11/XcbConnection.h"

#include <algorithm>
#include <vector>

namespace vimble::X11PanelWindow {

void addStatesBeforeMap(XcbConnection& connection, std::uint32_t window,
                        const QByteArrayList& states) {
    xcb_connection_t* c = connection.get();
    const xcb_atom_t stateAtom = connection.atom("_NET_WM_STATE");
    // Reads up to 1024 atoms of the existing state (the length counts 32-bit units), so states
    // that are already set survive the replace below.
    XcbReply<xcb_get_property_reply_t> existing(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, stateAtom, XCB_ATOM_ATOM, 0, 1024), nullptr));
    std::vector<xcb_atom_t> atoms;
    if (existing && existing->format == 32 && existing->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(existing.get()));
        // The value length is in bytes, so it is divided by the 4 bytes of each atom.
        atoms.assign(values, values + xcb_get_property_value_length(existing.get()) / 4);
    }
    for (const QByteArray& name : states) {
        const xcb_atom_t atom = connection.atom(name.constData());
        // Duplicates are skipped, so calling this again before each show leaves one copy of each
        // state.
        if (std::find(atoms.begin(), atoms.end(), atom) == atoms.end()) {
            atoms.push_back(atom);
        }
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, stateAtom, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
    // Flushed so the property is on the server before the caller maps the window.
    xcb_flush(c);
}

void showOnAllDesktopsBeforeMap(XcbConnection& connection, std::uint32_t window) {
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection.get(), XCB_PROP_MODE_REPLACE, window,
                        connection.atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    xcb_flush(connection.get());
}

bool compositorRunning(XcbConnection& connection) {
    xcb_connection_t* c = connection.get();
    int screenNumber = 0;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Finds this connection's root among the setup's screens. Its index names the selection, such
    // as _NET_WM_CM_S0 for the first screen.
    for (; it.rem > 0; xcb_screen_next(&it), ++screenNumber) {
        if (it.data->root == connection.root()) {
            break;
        }
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    XcbReply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        c, xcb_get_selection_owner(c, connection.atom(name.constData())), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace vimble::X11PanelWindow
