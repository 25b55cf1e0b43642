/*
 * Tracks which windows on the root belong to a set of process ids. The constructor selects
 * substructure events on the root and installs a handler that marks the cached set stale when a
 * child of the root maps or is reparented. windows() then calls read() to rebuild the set from the
 * window tree, and otherwise returns the cached set. read() walks down from each viewable child of
 * the root one level at a time, batches its requests per level and stops a branch at the first
 * client window it meets.
 */
#include "Platform/X11/X11ProcessWindows.h"

#include "Platform/X11/XcbConnection.h"

#include <utility>
#include <vector>

namespace vimble {
namespace {

// Root child, frame, the manager's inner parent, client: deeper than this is no top-level window.
constexpr int kMaxDepth = 4;

} // namespace

X11ProcessWindows::X11ProcessWindows(XcbConnection& connection, QSet<std::int64_t> processIds)
    : m_connection(connection)
    , m_processIds(std::move(processIds)) {
    xcb_connection_t* c = connection.get();
    const xcb_window_t root = connection.root();
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // This replaces the root's event mask on this connection, and the destructor clears it again.
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    m_handler = connection.addEventHandler([this, root](const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7f) {
        // With substructure selection the event field is the parent, so only maps of the root's
        // own children mark the set stale.
        case XCB_MAP_NOTIFY:
            if (reinterpret_cast<const xcb_map_notify_event_t&>(event).event != root) {
                return false;
            }
            m_changed = true;
            return true;
        case XCB_REPARENT_NOTIFY:
            // A client going into its frame, or back to the root.
            if (reinterpret_cast<const xcb_reparent_notify_event_t&>(event).event != root) {
                return false;
            }
            m_changed = true;
            return true;
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_CONFIGURE_NOTIFY:
        case XCB_CREATE_NOTIFY:
        case XCB_GRAVITY_NOTIFY:
        case XCB_CIRCULATE_NOTIFY:
            // A window that is gone or moved needs no new read: the grab looks at what is mapped.
            return reinterpret_cast<const xcb_map_notify_event_t&>(event).event == root;
        default:
            return false;
        }
    });
}

X11ProcessWindows::~X11ProcessWindows() {
    m_connection.removeEventHandler(m_handler);
    const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(m_connection.get(), m_connection.root(), XCB_CW_EVENT_MASK, &none);
    xcb_flush(m_connection.get());
}

const QSet<std::uint32_t>& X11ProcessWindows::windows() {
    // m_changed starts true, so the first call always reads.
    if (m_changed) {
        read();
    }
    return m_windows;
}

void X11ProcessWindows::read() {
    // If the tree query fails, the set stays empty and the flag stays cleared until the next map
    // or reparent event.
    m_changed = false;
    m_windows.clear();
    xcb_connection_t* c = m_connection.get();
    const xcb_atom_t pidAtom = m_connection.atom("_NET_WM_PID");
    const xcb_atom_t stateAtom = m_connection.atom("WM_STATE");
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, m_connection.root()), nullptr));
    if (!tree) {
        return;
    }
    struct Probe {
        xcb_window_t window;
        xcb_window_t topLevel;
    };
    std::vector<Probe> probes;
    {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        // Every attribute request goes out before any reply is read, so all the children cost one
        // round trip.
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        cookies.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            cookies.push_back(xcb_get_window_attributes(c, children[i]));
        }
        for (int i = 0; i < count; ++i) {
            XcbReply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(c, cookies[std::size_t(i)], nullptr));
            // Only what shows: a window that maps later sends its own event.
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
                // Each probe starts as its own top level, and the probes below it inherit it.
                probes.push_back({children[i], children[i]});
            }
        }
    }
    // Down from each top-level window, one level for all of them per round trip. A window with a
    // process id or a manager's state is a client: its process decides, and what is embedded
    // in it belongs to it.
    for (int depth = 0; depth < kMaxDepth && !probes.empty(); ++depth) {
        struct Cookies {
            xcb_get_property_cookie_t pid;
            xcb_get_property_cookie_t state;
            xcb_query_tree_cookie_t tree;
        };
        std::vector<Cookies> cookies;
        cookies.reserve(probes.size());
        for (const Probe& probe : probes) {
            cookies.push_back(
                {xcb_get_property(c, 0, probe.window, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
                 xcb_get_property(c, 0, probe.window, stateAtom, XCB_ATOM_ANY, 0, 0),
                 xcb_query_tree(c, probe.window)});
        }
        std::vector<Probe> deeper;
        for (std::size_t i = 0; i < probes.size(); ++i) {
            XcbReply<xcb_get_property_reply_t> pid(
                xcb_get_property_reply(c, cookies[i].pid, nullptr));
            XcbReply<xcb_get_property_reply_t> state(
                xcb_get_property_reply(c, cookies[i].state, nullptr));
            XcbReply<xcb_query_tree_reply_t> below(
                xcb_query_tree_reply(c, cookies[i].tree, nullptr));
            const bool hasPid =
                pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4;
            // A matching pid claims the top-level window the probe came from, and nothing below it
            // is examined.
            if (hasPid && m_processIds.contains(std::int64_t(*static_cast<const std::uint32_t*>(
                              xcb_get_property_value(pid.get()))))) {
                m_windows.insert(probes[i].topLevel);
                continue;
            }
            const bool client = hasPid || (state && state->type != XCB_ATOM_NONE);
            // Descent stops at a client of another process, at a window whose children could not
            // be read, and below a top level that a sibling branch has already claimed.
            if (client || !below || m_windows.contains(probes[i].topLevel)) {
                continue;
            }
            const xcb_window_t* children = xcb_query_tree_children(below.get());
            const int count = xcb_query_tree_children_length(below.get());
            for (int k = 0; k < count; ++k) {
                // The children carry the same top level, so a match found deeper still records the
                // child of the root, such as a frame.
                deeper.push_back({children[k], probes[i].topLevel});
            }
        }
        // After kMaxDepth rounds (the child of the root and three levels below it), any probes
        // left are dropped.
        probes = std::move(deeper);
    }
}

} // namespace vimble
