#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QObject>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

class QSocketNotifier;

namespace vimble {

// Replies of xcb are malloc'ed; this frees them.
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// One connection to the X server: Qt's own when the application runs on xcb, or a private one
// (developer tools, benchmarks). Events reach the handlers added here in both cases.
class XcbConnection : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    using EventHandler = std::function<bool(const xcb_generic_event_t& event)>;

    // Qt's connection, or none when the application does not run on xcb.
    [[nodiscard]] static std::unique_ptr<XcbConnection> fromApplication();
    // A private connection to the display (DISPLAY when empty), or none when it cannot be opened.
    [[nodiscard]] static std::unique_ptr<XcbConnection> open(const QByteArray& displayName = {});

    // Whether this process can read the screen: an X display it can open, and not a Wayland
    // session (where X clients see only other X clients).
    [[nodiscard]] static bool displayReadable();

    ~XcbConnection() override;
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    [[nodiscard]] xcb_connection_t* get() const { return m_connection; }
    [[nodiscard]] xcb_screen_t* screen() const { return m_screen; }
    [[nodiscard]] xcb_window_t root() const { return m_screen->root; }
    [[nodiscard]] bool isPrivate() const { return m_owned; }

    // Interned once and cached.
    [[nodiscard]] xcb_atom_t atom(const char* name);

    // A handler returns true when the event was its own; such events go no further.
    int addEventHandler(EventHandler handler);
    void removeEventHandler(int handlerId);
    // Runs the handlers over events already queued (private connections only).
    void dispatchPending();

private:
    XcbConnection(xcb_connection_t* connection, int screenNumber, bool owned);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool dispatch(const xcb_generic_event_t& event);

    xcb_connection_t* m_connection = nullptr;
    xcb_screen_t* m_screen = nullptr;
    bool m_owned = false;
    std::unordered_map<std::string, xcb_atom_t> m_atoms;
    std::map<int, EventHandler> m_handlers;
    int m_nextHandlerId = 1;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace vimble
