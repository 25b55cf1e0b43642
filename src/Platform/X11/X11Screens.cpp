/*
 * Describes the monitors of the X screen and signals when they or the work area may have changed.
 * The constructor subscribes to RandR screen, output and CRTC notifications and to property
 * changes on the root. Its event handler emits changed() for those and for _NET_WORKAREA or
 * _NET_CURRENT_DESKTOP updates, without consuming any event. screens() builds the list on demand
 * from the RandR monitors, or from the whole root when there are none. It then marks a primary and
 * fills in each monitor's available geometry from the current desktop's work area and its scale
 * from Qt.
 */
#include "Platform/X11/X11Screens.h"

#include "Platform/X11/XcbConnection.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>

#include <vector>

namespace vimble {
namespace {

QString atomName(xcb_connection_t* c, xcb_get_atom_name_cookie_t cookie) {
    XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, cookie, nullptr));
    if (!reply) {
        // An unanswered name request leaves the screen's name empty.
        return {};
    }
    return QString::fromUtf8(xcb_get_atom_name_name(reply.get()),
                             xcb_get_atom_name_name_length(reply.get()));
}

std::uint32_t currentDesktop(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    XcbReply<xcb_get_property_reply_t> desktop(xcb_get_property_reply(c, cookie, nullptr));
    // Without the property, the first desktop, 0, is assumed.
    if (desktop && xcb_get_property_value_length(desktop.get()) >= 4) {
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(desktop.get()));
    }
    return 0;
}

QRect workArea(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    XcbReply<xcb_get_property_reply_t> area(xcb_get_property_reply(c, cookie, nullptr));
    // Fewer than 16 bytes is not a full x, y, width and height. The empty QRect is invalid, so
    // screens() keeps each full geometry.
    if (!area || xcb_get_property_value_length(area.get()) < 16) {
        return {};
    }
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(area.get()));
    return QRect(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                 static_cast<int>(v[3]));
}

// Qt knows the scale it applies to a screen; without Qt on xcb, X11 pixels are points.
double scaleOf(const QString& name) {
    // The qobject_cast rules out a plain QCoreApplication before any QGuiApplication call is made.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr ||
        QGuiApplication::platformName() != QLatin1String("xcb")) {
        return 1.0;
    }
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name) {
            return screen->devicePixelRatio();
        }
    }
    return 1.0;
}

} // namespace

X11Screens::X11Screens(XcbConnection& connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection) {
    xcb_connection_t* c = connection.get();
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr != nullptr && randr->present) {
        // An extension's events are numbered from first_event, which is never 0 because the low
        // codes belong to core events, so 0 in m_randrEventBase means no RandR.
        m_randrEventBase = randr->first_event;
        // The version is agreed before any events are selected, and its reply is only waited for.
        XcbReply<xcb_randr_query_version_reply_t> version(
            xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
        xcb_randr_select_input(c, connection.root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE);
    }
    // Add property changes on the root without dropping what another user of the connection
    // (Qt) selected there.
    XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, connection.root()), nullptr));
    // If the attributes cannot be read, the mask falls back to property changes alone.
    const std::uint32_t mask =
        (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, connection.root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    const xcb_atom_t workAreaAtom = connection.atom("_NET_WORKAREA");
    const xcb_atom_t desktopAtom = connection.atom("_NET_CURRENT_DESKTOP");
    m_handlerId = connection.addEventHandler([this, workAreaAtom,
                                              desktopAtom](const xcb_generic_event_t& event) {
        const std::uint8_t type = event.response_type & 0x7F;
        // Output and CRTC changes arrive as subtypes of the single RRNotify event, so that one
        // code covers both.
        if (m_randrEventBase != 0 && (type == m_randrEventBase + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                      type == m_randrEventBase + XCB_RANDR_NOTIFY)) {
            emit changed();
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (notify.window == m_connection.root() &&
                (notify.atom == workAreaAtom || notify.atom == desktopAtom)) {
                emit changed();
            }
        }
        return false; // others (Qt) may want these too
    });
}

// The handler captures this, so it is removed together with the object.
X11Screens::~X11Screens() {
    m_connection.removeEventHandler(m_handlerId);
}

QList<X11Screen> X11Screens::screens() const {
    xcb_connection_t* c = m_connection.get();
    const xcb_window_t root = m_connection.root();
    const xcb_atom_t desktopAtom = m_connection.atom("_NET_CURRENT_DESKTOP");
    const xcb_atom_t workAreaAtom = m_connection.atom("_NET_WORKAREA");
    // Asked in two rounds, each answer a round trip: the monitors and the desktop, then the
    // monitors' names and that desktop's work area.
    const xcb_randr_get_monitors_cookie_t monitorsCookie = xcb_randr_get_monitors(c, root, 1);
    const xcb_get_property_cookie_t desktopCookie =
        xcb_get_property(c, 0, root, desktopAtom, XCB_ATOM_CARDINAL, 0, 1);
    XcbReply<xcb_randr_get_monitors_reply_t> monitors(
        xcb_randr_get_monitors_reply(c, monitorsCookie, nullptr));
    const std::uint32_t desktop = currentDesktop(c, desktopCookie);
    const xcb_get_property_cookie_t workAreaCookie =
        xcb_get_property(c, 0, root, workAreaAtom, XCB_ATOM_CARDINAL, desktop * 4, 4);
    QList<X11Screen> result;
    if (monitors) {
        std::vector<xcb_get_atom_name_cookie_t> names;
        for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
             xcb_randr_monitor_info_next(&it)) {
            const xcb_randr_monitor_info_t* info = it.data;
            if (xcb_randr_monitor_info_outputs_length(info) == 0) {
                continue; // a monitor without an output has no display id to capture by
            }
            X11Screen screen;
            screen.displayId = xcb_randr_monitor_info_outputs(info)[0];
            screen.geometry = QRect(info->x, info->y, info->width, info->height);
            screen.primary = info->primary != 0;
            result << screen;
            // Names are queued only for kept monitors and read after the loop, so names[i] pairs
            // with result[i] and all the names share one round trip.
            names.push_back(xcb_get_atom_name(c, info->name));
        }
        for (qsizetype i = 0; i < result.size(); ++i) {
            result[i].name = atomName(c, names[std::size_t(i)]);
        }
    }
    // This is also reached when RandR answered but every monitor lacked an output.
    if (result.isEmpty()) {
        // No RandR: the root is the one screen.
        X11Screen screen;
        screen.geometry = QRect(0, 0, m_connection.screen()->width_in_pixels,
                                m_connection.screen()->height_in_pixels);
        screen.primary = true;
        result << screen;
    }
    bool anyPrimary = false;
    for (const X11Screen& screen : result) {
        anyPrimary = anyPrimary || screen.primary;
    }
    if (!anyPrimary) {
        result.first().primary = true; // RandR reports none until someone sets one
    }
    const QRect area = workArea(c, workAreaCookie);
    for (X11Screen& screen : result) {
        // With a work area of 0,0 1920x1050, a 1920x1080 monitor at 0,0 gets 1920x1050. A monitor
        // at 1920,0 shares no pixel with that area, so its intersection is empty and it keeps its
        // full geometry.
        const QRect available = area.isValid() ? screen.geometry.intersected(area) : QRect();
        screen.availableGeometry = available.isEmpty() ? screen.geometry : available;
        screen.scale = scaleOf(screen.name);
    }
    return result;
}

} // namespace vimble
