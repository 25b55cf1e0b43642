/*
 * Wraps one X connection, with the chosen screen, a cache of interned atoms and a table of event
 * handlers. The connection is either borrowed from Qt's xcb platform or opened privately. A
 * borrowed connection gets its events through Qt's native event filter; a private one is drained
 * from its own socket. Both paths end in dispatch, which offers each event to the handlers in the
 * order they were added.
 */
#include "Platform/X11/XcbConnection.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstring>

namespace vimble {

std::unique_ptr<XcbConnection> XcbConnection::fromApplication() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr) {
        return nullptr;
    }
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return nullptr;
    }
    // Qt connects to its default screen; the root of that screen is ours too.
    xcb_connection_t* connection = x11->connection();
    // The screen number is parsed from DISPLAY, so ":0.1" gives screen 1. With DISPLAY unset or
    // unparsable it stays 0, and the parsed host string is not needed and is freed.
    int screenNumber = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        char* host = nullptr;
        int displayNumber = 0;
        if (xcb_parse_display(display, &host, &displayNumber, &screenNumber) != 0) {
            std::free(host);
        }
    }
    // Not owned, so the destructor leaves Qt's connection open.
    return std::unique_ptr<XcbConnection>(new XcbConnection(connection, screenNumber, false));
}

std::unique_ptr<XcbConnection> XcbConnection::open(const QByteArray& displayName) {
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    // xcb_connect returns a connection object even when it fails, so one in an error state is
    // still disconnected to free it.
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        if (connection != nullptr) {
            xcb_disconnect(connection);
        }
        return nullptr;
    }
    return std::unique_ptr<XcbConnection>(new XcbConnection(connection, screenNumber, true));
}

bool XcbConnection::displayReadable() {
    // The environment checks come first. Only then is a throwaway connection opened and closed to
    // prove that the display can be reached.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
        qEnvironmentVariableIsEmpty("DISPLAY")) {
        return false;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool readable = connection != nullptr && xcb_connection_has_error(connection) == 0;
    if (connection != nullptr) {
        xcb_disconnect(connection);
    }
    return readable;
}

XcbConnection::XcbConnection(xcb_connection_t* connection, int screenNumber, bool owned)
    : m_connection(connection)
    , m_owned(owned) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // The walk stops at the last screen, so a screen number past the end (3 on a two-screen
    // display) selects the second screen.
    for (int i = 0; i < screenNumber && it.rem > 1; ++i) {
        xcb_screen_next(&it);
    }
    m_screen = it.data;
    // Without a QCoreApplication no notifier or filter is set up. A private connection then
    // delivers events only when dispatchPending is called, and a borrowed one never delivers them.
    if (QCoreApplication::instance() == nullptr) {
        return;
    }
    if (m_owned) {
        m_notifier =
            new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &XcbConnection::dispatchPending);
        // A reply wait may pull events into xcb's queue without the socket becoming readable
        // again, so drain before the loop sleeps.
        if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
            connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                    &XcbConnection::dispatchPending);
        }
    } else {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

XcbConnection::~XcbConnection() {
    if (!m_owned && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    if (m_owned) {
        xcb_disconnect(m_connection);
    }
}

// A name that fails to intern returns XCB_ATOM_NONE and is not cached, so the next call asks the
// server again.
xcb_atom_t XcbConnection::atom(const char* name) {
    if (auto it = m_atoms.find(name); it != m_atoms.end()) {
        return it->second;
    }
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        m_connection,
        xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    if (value != XCB_ATOM_NONE) {
        m_atoms.emplace(name, value);
    }
    return value;
}

int XcbConnection::addEventHandler(EventHandler handler) {
    // Ids start at 1 and only grow, so a removed id is never handed out again. The ordered map
    // keeps handlers in the order they were added.
    const int id = m_nextHandlerId++;
    m_handlers.emplace(id, std::move(handler));
    return id;
}

void XcbConnection::removeEventHandler(int handlerId) {
    m_handlers.erase(handlerId);
}

void XcbConnection::dispatchPending() {
    if (!m_owned) {
        return;
    }
    // Each event is freed after its handlers have run, whether or not one claimed it.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        XcbReply<xcb_generic_event_t> owned(event);
        dispatch(*event);
    }
}

bool XcbConnection::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || message == nullptr) {
        return false;
    }
    // Returning true tells Qt the event was handled, so Qt's own processing skips it.
    return dispatch(*static_cast<const xcb_generic_event_t*>(message));
}

bool XcbConnection::dispatch(const xcb_generic_event_t& event) {
    // A handler may remove itself or others while running.
    const auto handlers = m_handlers;
    for (const auto& [id, handler] : handlers) {
        // A handler removed earlier in this pass is skipped, and the first handler to return true
        // stops the rest.
        if (m_handlers.count(id) != 0 && handler(event)) {
            return true;
        }
    }
    return false;
}

} // namespace vimble
