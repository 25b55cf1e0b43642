/*
 * Lists the display's on-screen windows and asks the window manager to focus them. windows() reads
 * the root's children, which are in stacking order, and the _NET_CLIENT_LIST_STACKING client list.
 * It climbs each client up to its frame with framesOf and keeps viewable managed frames and
 * override-redirect pop-ups. It then sends every geometry and property request before reading any
 * reply. The anonymous helpers decode property replies and yield an empty value on a missing reply
 * or a wrong format. activeWindow and activate use _NET_ACTIVE_WINDOW on the root.
 */
#include "Platform/X11/X11Windows.h"

#include "Platform/X11/XcbConnection.h"

#include <xcb/res.h>

#include <QGuiApplication>
#include <QHash>
#include <QWindow>

#include <algorithm>
#include <limits>
#include <vector>

namespace vimble {
namespace {

// The seven property requests for one candidate, sent with all the others so their replies come
// back in one batch.
struct PropertyCookies {
    xcb_get_property_cookie_t netName, name, pid, clientOpacity, frameOpacity, type, state;
};

// The value length is in bytes, so a 12-byte format-32 property gives 3 atoms. A null reply or
// another format gives an empty list.
QList<xcb_atom_t> atoms(xcb_get_property_reply_t* reply) {
    QList<xcb_atom_t> list;
    if (reply != nullptr && reply->format == 32) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        list.reserve(count);
        for (int i = 0; i < count; ++i) {
            list << values[i];
        }
    }
    return list;
}

// Only the first 32-bit value is read. No reply, another format or fewer than 4 bytes give
// nothing.
std::optional<std::uint32_t> cardinal(xcb_get_property_reply_t* reply) {
    if (reply == nullptr || reply->format != 32 || xcb_get_property_value_length(reply) < 4) {
        return std::nullopt;
    }
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
}

// Format 8 is required, and the byte count is passed, so the value need not be NUL-terminated.
// UTF-8 is used for _NET_WM_NAME and Latin-1 for the legacy WM_NAME.
QString text(xcb_get_property_reply_t* reply, bool utf8) {
    if (reply == nullptr || reply->format != 8) {
        return {};
    }
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
    const int length = xcb_get_property_value_length(reply);
    return utf8 ? QString::fromUtf8(data, length) : QString::fromLatin1(data, length);
}

} // namespace

X11Windows::X11Windows(XcbConnection& connection)
    : m_connection(connection) {}

// Empty when there is no QGuiApplication or Qt runs on another platform, since only on xcb are
// Qt's window ids X windows.
QSet<std::uint32_t> X11Windows::ownVisibleWindowIds() {
    QSet<std::uint32_t> ids;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr ||
        QGuiApplication::platformName() != QLatin1String("xcb")) {
        return ids;
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // winId() would create a native window for one that has none yet.
        if (window->isVisible() && window->handle() != nullptr) {
            ids.insert(static_cast<std::uint32_t>(window->winId()));
        }
    }
    return ids;
}

std::uint32_t X11Windows::frameOf(std::uint32_t windowId) const {
    return framesOf({windowId}).value(windowId, windowId);
}

QHash<std::uint32_t, std::uint32_t>
X11Windows::framesOf(const QList<std::uint32_t>& windowIds) const {
    xcb_connection_t* c = m_connection.get();
    struct Climb {
        std::uint32_t window;
        xcb_window_t reached;
    };
    // Each Climb keeps the window asked about and the highest ancestor reached so far. All climbs
    // at one level are queried before any reply is read.
    std::vector<Climb> climbing;
    climbing.reserve(std::size_t(windowIds.size()));
    for (const std::uint32_t id : windowIds) {
        climbing.push_back({id, id});
    }
    QHash<std::uint32_t, std::uint32_t> frames;
    while (!climbing.empty()) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(climbing.size());
        for (const Climb& climb : climbing) {
            cookies.push_back(xcb_query_tree(c, climb.reached));
        }
        std::vector<Climb> higher;
        for (std::size_t i = 0; i < climbing.size(); ++i) {
            XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, cookies[i], nullptr));
            // A climb stops when the query fails, there is no parent, or the parent is the root.
            // Example: client C reparented into frame F under the root takes two rounds. C's
            // parent F is not the root, so the climb moves up; F's parent is the root, so C maps
            // to F. A window that is already a child of the root maps to itself after one round.
            if (!tree || tree->parent == XCB_WINDOW_NONE || tree->parent == tree->root) {
                frames.insert(climbing[i].window, climbing[i].reached);
            } else {
                higher.push_back({climbing[i].window, tree->parent});
            }
        }
        // Only unfinished climbs go on, so the loop runs as many rounds as the deepest nesting.
        climbing = std::move(higher);
    }
    return frames;
}

QList<X11Window> X11Windows::windows(const QSet<std::uint32_t>& ownWindowIds) const {
    xcb_connection_t* c = m_connection.get();
    const xcb_window_t root = m_connection.root();

    const xcb_atom_t stackingAtom = m_connection.atom("_NET_CLIENT_LIST_STACKING");
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(c, root);
    const xcb_get_property_cookie_t stackingCookie =
        xcb_get_property(c, 0, root, stackingAtom, XCB_ATOM_WINDOW, 0, 16384);
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, treeCookie, nullptr));
    XcbReply<xcb_get_property_reply_t> stacking(xcb_get_property_reply(c, stackingCookie, nullptr));
    // Without the root's tree there is no stacking order to report. A missing client list only
    // means that no managed windows are recognised.
    if (!tree) {
        return {};
    }

    // The root's children are its stacking order, bottom first; the client list says which
    // frame holds which client.
    const QList<xcb_atom_t> clients = atoms(stacking.get());
    const QHash<std::uint32_t, std::uint32_t> frames = framesOf(clients);
    QHash<xcb_window_t, xcb_window_t> clientOfFrame;
    // If two clients resolve to the same frame, the later one in the list keeps it.
    for (xcb_window_t client : clients) {
        clientOfFrame.insert(frames.value(client, client), client);
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int childCount = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    attributeCookies.reserve(childCount);
    for (int i = 0; i < childCount; ++i) {
        attributeCookies.push_back(xcb_get_window_attributes(c, children[i]));
    }
    struct Candidate {
        xcb_window_t client, frame;
        bool overrideRedirect;
    };
    std::vector<Candidate> candidates;
    for (int i = 0; i < childCount; ++i) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, attributeCookies[i], nullptr));
        // Only viewable input-output children count; unmapped windows, windows mapped under an
        // unmapped ancestor and input-only windows are skipped.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT) {
            continue;
        }
        // A child is a managed frame when the client list leads to it. Otherwise only
        // override-redirect windows are kept, so unmanaged windows that are not override-redirect
        // are dropped.
        if (auto it = clientOfFrame.constFind(children[i]); it != clientOfFrame.constEnd()) {
            candidates.push_back({it.value(), children[i], false});
        } else if (attributes->override_redirect) {
            candidates.push_back({children[i], children[i], true});
        }
    }
    // The root's children come bottom first, so reversing them gives the front-first order that
    // windows() returns.
    std::reverse(candidates.begin(), candidates.end());

    const xcb_atom_t netName = m_connection.atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = m_connection.atom("UTF8_STRING");
    const xcb_atom_t pidAtom = m_connection.atom("_NET_WM_PID");
    const xcb_atom_t opacity = m_connection.atom("_NET_WM_WINDOW_OPACITY");
    const xcb_atom_t typeAtom = m_connection.atom("_NET_WM_WINDOW_TYPE");
    const xcb_atom_t stateAtom = m_connection.atom("_NET_WM_STATE");
    const xcb_atom_t aboveAtom = m_connection.atom("_NET_WM_STATE_ABOVE");
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    std::vector<PropertyCookies> propertyCookies;
    // Every request goes out before any reply is read, so the batch costs about one round trip
    // rather than one per window. Geometry comes from the frame, text, pid, type and state from
    // the client, and opacity from both.
    for (const Candidate& candidate : candidates) {
        geometryCookies.push_back(xcb_get_geometry(c, candidate.frame));
        const xcb_window_t w = candidate.client;
        propertyCookies.push_back({
            xcb_get_property(c, 0, w, netName, utf8, 0, 1024),
            xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 1024),
            xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
            xcb_get_property(c, 0, w, opacity, XCB_ATOM_CARDINAL, 0, 1),
            xcb_get_property(c, 0, candidate.frame, opacity, XCB_ATOM_CARDINAL, 0, 1),
            xcb_get_property(c, 0, w, typeAtom, XCB_ATOM_ATOM, 0, 32),
            xcb_get_property(c, 0, w, stateAtom, XCB_ATOM_ATOM, 0, 32),
        });
    }

    // Geometry of a root child is already in root coordinates, so frames are tested against the
    // root's full pixel size.
    const QRect rootRect(0, 0, m_connection.screen()->width_in_pixels,
                         m_connection.screen()->height_in_pixels);
    // X-Resource extension data, used for the pid fallback. When it is null or not present, the
    // fallback is skipped.
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(c, &xcb_res_id);
    QList<X11Window> result;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& candidate = candidates[i];
        const PropertyCookies& cookies = propertyCookies[i];
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, geometryCookies[i], nullptr));
        const auto reply = [c](xcb_get_property_cookie_t cookie) {
            return XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr));
        };
        // Every reply is taken before the geometry check, so each one is collected and freed even
        // for a window skipped below.
        auto netNameReply = reply(cookies.netName);
        auto nameReply = reply(cookies.name);
        auto pidReply = reply(cookies.pid);
        auto clientOpacityReply = reply(cookies.clientOpacity);
        auto frameOpacityReply = reply(cookies.frameOpacity);
        auto typeReply = reply(cookies.type);
        auto stateReply = reply(cookies.state);
        if (!geometry) {
            continue; // gone since the tree was read
        }
        const int border = geometry->border_width;
        // X geometry excludes the border, so the border is added on each side. An 800x600 window
        // at (10,20) with border 1 becomes an 802x602 frame at (10,20).
        const QRect frame(geometry->x, geometry->y, geometry->width + 2 * border,
                          geometry->height + 2 * border);
        if (!frame.intersects(rootRect)) {
            continue; // parked off screen, as window managers keep helper windows
        }

        X11Window window;
        window.id = candidate.client;
        window.frameId = candidate.frame;
        window.frame = frame;
        window.title = text(netNameReply.get(), true);
        if (window.title.isEmpty()) {
            window.title = text(nameReply.get(), false);
        }
        // The pid comes from _NET_WM_PID when it is set. Otherwise a synchronous X-Resource query
        // asks for the client's local process id, which costs one extra round trip per such
        // window. The pid stays 0 when neither answers.
        if (const auto pid = cardinal(pidReply.get())) {
            window.pid = static_cast<std::int32_t>(*pid);
        } else if (res != nullptr && res->present) {
            xcb_res_client_id_spec_t spec{candidate.client,
                                          XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            XcbReply<xcb_res_query_client_ids_reply_t> ids(
                xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &spec), nullptr));
            if (ids) {
                for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem;
                     xcb_res_client_id_value_next(&it)) {
                    // Only a value that carries the local-client-pid mask and has at least one
                    // 32-bit word is taken, and the first such value wins.
                    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
                        xcb_res_client_id_value_value_length(it.data) >= 1) {
                        window.pid =
                            static_cast<std::int32_t>(*xcb_res_client_id_value_value(it.data));
                        break;
                    }
                }
            }
        }
        auto opacityValue = cardinal(clientOpacityReply.get());
        if (!opacityValue) {
            opacityValue = cardinal(frameOpacityReply.get());
        }
        // The client's opacity wins over the frame's; with neither, the window is opaque. Opacity
        // is a fraction of the 32-bit maximum: 4294967295 gives 1.0 and half of it about 0.5.
        window.alpha =
            opacityValue ? double(*opacityValue) / std::numeric_limits<std::uint32_t>::max() : 1.0;
        // The kind is the first known type in the client's list. Of the states, only
        // _NET_WM_STATE_ABOVE affects the layer.
        window.kind = windowKind(m_connection, atoms(typeReply.get()));
        const bool above = atoms(stateReply.get()).contains(aboveAtom);
        window.layer = windowLayer(window.kind, above, candidate.overrideRedirect);
        window.ours =
            ownWindowIds.contains(candidate.client) || ownWindowIds.contains(candidate.frame);
        result << window;
    }
    return result;
}

std::optional<std::uint32_t> X11Windows::activeWindow() const {
    xcb_connection_t* c = m_connection.get();
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, m_connection.root(), m_connection.atom("_NET_ACTIVE_WINDOW"),
                         XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    const auto window = cardinal(reply.get());
    // An unset property and a value of none both mean there is no active window.
    if (!window || *window == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return window;
}

void X11Windows::activate(std::uint32_t windowId) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = windowId;
    message.type = m_connection.atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2; // source: a pager, so the window manager does not second-guess it
    message.data.data32[1] = XCB_CURRENT_TIME;
    // A client message sent to the root with the substructure redirect and notify masks is how
    // EWMH requests reach the window manager. No reply is awaited, so the flush pushes the message
    // out at once.
    xcb_send_event(m_connection.get(), 0, m_connection.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(m_connection.get());
}

} // namespace vimble
