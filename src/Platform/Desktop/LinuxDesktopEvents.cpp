/*
 * Implements the desktop event source on X11 and logind. The front application comes from the
 * root's _NET_ACTIVE_WINDOW and that window's WM_CLASS. Screen sleep comes from the X screensaver
 * extension, machine wake from logind's PrepareForSleep, session switches from the login session's
 * Active property, and activation from Qt's application state. start() sets all of these up and
 * stop() takes them down, and every event passes through deliver(). The last front application is
 * kept, so only a real change of application is reported.
 */
#include "Platform/Desktop/LinuxDesktopEvents.h"

#include "Platform/Desktop/DesktopLog.h"
#include "Platform/X11/XcbConnection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QGuiApplication>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <unistd.h>

namespace vimble {

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString logindSession = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Bounds each blocking logind call, so a stalled system bus delays start() or a session change by
// at most a second.
constexpr int logindTimeoutMs = 1000;
// WM_CLASS is two short names; anything longer is cut rather than read whole.
constexpr std::uint32_t wmClassMaxWords = 64;

std::optional<xcb_window_t> activeWindow(XcbConnection& connection) {
    xcb_connection_t* c = connection.get();
    // Reads one 32-bit item of the root window's _NET_ACTIVE_WINDOW property.
    const auto cookie = xcb_get_property(
        c, 0, connection.root(), connection.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1);
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    // Needs format 32 and at least 4 bytes, which is one window id. A missing property or a reply
    // of another shape gives none.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return std::nullopt;
    }
    const auto window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    // Window 0 means that no window is active.
    if (window == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return window;
}

std::optional<QString> frontApp(XcbConnection& connection) {
    const auto window = activeWindow(connection);
    if (!window) {
        return std::nullopt;
    }
    xcb_connection_t* c = connection.get();
    // The length argument counts 32-bit units, so at most 256 bytes of WM_CLASS are read.
    const auto cookie =
        xcb_get_property(c, 0, *window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, wmClassMaxWords);
    xcb_generic_error_t* error = nullptr;
    const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, &error));
    // The error, when there is one, is only released. A missing reply or a format other than 8
    // then gives none.
    std::free(error); // a window destroyed before it was read has no class
    if (!reply || reply->format != 8) {
        return std::nullopt;
    }
    const int length = xcb_get_property_value_length(reply.get());
    // A negative length is clamped to 0, which wmClassInstance turns into none.
    return wmClassInstance(QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                      std::max(length, 0)));
}

} // namespace

std::optional<QString> wmClassInstance(const QByteArray& property) {
    // WM_CLASS holds the instance and then the class, each NUL-terminated. The instance is
    // everything before the first NUL, so "gnome-control-center\0Gnome-control-center\0" gives
    // "gnome-control-center". With no NUL the whole property is taken.
    const qsizetype end = property.indexOf('\0');
    const QByteArray instance = end < 0 ? property : property.left(end);
    if (instance.isEmpty()) {
        return std::nullopt;
    }
    return QString::fromLatin1(instance);
}

LinuxDesktopEvents::LinuxDesktopEvents(XcbConnection* connection, QObject* parent)
    : QObject(parent)
    , m_connection(connection) {}

// stop() returns at once when the source was never started.
LinuxDesktopEvents::~LinuxDesktopEvents() {
    stop();
}

std::optional<QString> LinuxDesktopEvents::frontAppID() const {
    // With no X connection the front application is unknown.
    return m_connection != nullptr ? frontApp(*m_connection) : std::nullopt;
}

void LinuxDesktopEvents::start(Handler handler) {
    // A second start() is ignored and keeps the first handler.
    if (m_started) {
        return;
    }
    m_started = true;
    m_handler = std::move(handler);
    // Seeds the last front application, so the first property change only reports a real
    // difference.
    m_lastFront = frontAppID();
    startX11();
    startLogind();
    // Only a GUI application has an application state. Otherwise no AppBecameActive events are
    // delivered.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        m_appStateConnection = connect(app, &QGuiApplication::applicationStateChanged, this,
                                       [this](Qt::ApplicationState state) {
                                           if (state == Qt::ApplicationActive) {
                                               deliver(AppBecameActive{});
                                           }
                                       });
    }
}

void LinuxDesktopEvents::stop() {
    if (!m_started) {
        return;
    }
    m_started = false;
    // The handler is cleared first, so nothing is delivered while the rest is taken down.
    m_handler = nullptr;
    if (m_connection != nullptr && m_eventHandlerId != 0) {
        m_connection->removeEventHandler(m_eventHandlerId);
        m_eventHandlerId = 0;
    }
    disconnect(m_appStateConnection);
    // QDBusConnection removes a match only when given the same service, path, interface, member
    // and slot that were connected.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        bus.disconnect(logindService, logindPath, logindManager, QStringLiteral("PrepareForSleep"),
                       this, SLOT(onPrepareForSleep(bool)));
        // The session signal was only connected when a session path was found.
        if (!m_sessionPath.isEmpty()) {
            bus.disconnect(logindService, m_sessionPath, propertiesInterface,
                           QStringLiteral("PropertiesChanged"), this,
                           SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
        }
    }
}

void LinuxDesktopEvents::deliver(const Event& event) {
    // Drops events that arrive after stop(), and events when start() was given an empty handler.
    if (m_started && m_handler) {
        m_handler(event);
    }
}

void LinuxDesktopEvents::startX11() {
    if (m_connection == nullptr) {
        return;
    }
    xcb_connection_t* c = m_connection->get();
    const xcb_window_t root = m_connection->root();
    // Our client's mask on the root may already hold bits that Qt relies on: add, never replace.
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root), nullptr));
    // your_event_mask is this client's own selection on the root. PROPERTY_CHANGE is ORed in so
    // that changes to _NET_ACTIVE_WINDOW arrive.
    const std::uint32_t mask =
        (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);

    const xcb_query_extension_reply_t* saver = xcb_get_extension_data(c, &xcb_screensaver_id);
    if (saver != nullptr && saver->present) {
        // Extension events are numbered from first_event, which the server chooses, so it is kept
        // to recognize ScreenSaverNotify later.
        m_screenSaverFirstEvent = saver->first_event;
        xcb_screensaver_select_input(c, root, XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
        m_screenSaverSelected = true;
    }
    // Sends the requests at once, since no reply is waited for after them.
    xcb_flush(c);

    const xcb_atom_t activeAtom = m_connection->atom("_NET_ACTIVE_WINDOW");
    m_eventHandlerId =
        m_connection->addEventHandler([this, root, activeAtom](const xcb_generic_event_t& event) {
            // The top bit marks events sent by another client. Masking it off treats those events
            // like the server's own.
            const std::uint8_t type = event.response_type & 0x7f;
            if (type == XCB_PROPERTY_NOTIFY) {
                const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                // Other root properties, and property changes on other windows, are ignored.
                if (property.window == root && property.atom == activeAtom) {
                    const auto front = frontApp(*m_connection);
                    // A new active window belonging to the same application gives an equal
                    // identifier, and so no event.
                    if (front != m_lastFront) {
                        m_lastFront = front;
                        deliver(FrontAppChanged{front});
                    }
                }
            } else if (m_screenSaverSelected &&
                       type == m_screenSaverFirstEvent + XCB_SCREENSAVER_NOTIFY) {
                const auto& notify = reinterpret_cast<const xcb_screensaver_notify_event_t&>(event);
                // ON means the screen saver or blanking has started. Other states, such as CYCLE,
                // report nothing.
                if (notify.state == XCB_SCREENSAVER_STATE_ON) {
                    deliver(Screens{true});
                } else if (notify.state == XCB_SCREENSAVER_STATE_OFF) {
                    deliver(Screens{false});
                }
            }
            return false; // others may watch the same events
        });
}

void LinuxDesktopEvents::startLogind() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        qCInfo(lcDesktop) << "No system bus: wake and session changes are not followed";
        return;
    }
    // PrepareForSleep is connected before the session is looked up, so waking is followed even
    // when no session is found.
    bus.connect(logindService, logindPath, logindManager, QStringLiteral("PrepareForSleep"), this,
                SLOT(onPrepareForSleep(bool)));
    QDBusMessage call = QDBusMessage::createMethodCall(logindService, logindPath, logindManager,
                                                       QStringLiteral("GetSessionByPID"));
    // logind looks up the session that holds this process's pid.
    call << static_cast<uint>(::getpid());
    // Blocks for up to logindTimeoutMs, so start() may wait that long.
    const QDBusMessage reply = bus.call(call, QDBus::Block, logindTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        qCInfo(lcDesktop) << "No login session: session changes are not followed";
        return;
    }
    // GetSessionByPID answers with an object path. Anything else gives an empty path, and then no
    // session is followed.
    m_sessionPath = reply.arguments().constFirst().value<QDBusObjectPath>().path();
    if (m_sessionPath.isEmpty()) {
        return;
    }
    bus.connect(logindService, m_sessionPath, propertiesInterface,
                QStringLiteral("PropertiesChanged"), this,
                SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
}

void LinuxDesktopEvents::onPrepareForSleep(bool start) {
    // PrepareForSleep carries true before sleeping and false after waking. Only the waking is
    // reported.
    if (!start) {
        deliver(Woke{});
    }
}

void LinuxDesktopEvents::onSessionPropertiesChanged(const QString& interfaceName,
                                                    const QVariantMap& changed,
                                                    const QStringList& invalidated) {
    // PropertiesChanged on the session's path also reports other interfaces, which are skipped.
    if (interfaceName != logindSession) {
        return;
    }
    const auto active = changed.find(QStringLiteral("Active"));
    if (active != changed.end()) {
        deliver(Session{active->toBool()});
    } else if (invalidated.contains(QStringLiteral("Active"))) {
        readSessionActive();
    }
}

void LinuxDesktopEvents::readSessionActive() {
    // Uses the path found in startLogind. This is only reached from a signal connected on that
    // same path.
    QDBusMessage call = QDBusMessage::createMethodCall(logindService, m_sessionPath,
                                                       propertiesInterface, QStringLiteral("Get"));
    call << logindSession << QStringLiteral("Active");
    const QDBusMessage reply =
        QDBusConnection::systemBus().call(call, QDBus::Block, logindTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // Get answers with a QDBusVariant that is unwrapped twice to reach the boolean. A failed
        // or late reply reports nothing.
        deliver(Session{reply.arguments().constFirst().value<QDBusVariant>().variant().toBool()});
    }
}

} // namespace vimble
