#pragma once

#include "Platform/Desktop/DesktopEventSource.h"

#include <QObject>

#include <cstdint>
#include <memory>

namespace vimble {

class XcbConnection;

// The desktop events on an X11 session: the active window's WM_CLASS instance name as the front
// application (_NET_ACTIVE_WINDOW on the root), MIT-SCREEN-SAVER for sleeping screens, logind on
// the system bus for wake and the session's Active property, and Qt's application state. Without
// a system bus or logind the wake and session events never come and the session counts as active.
class LinuxDesktopEvents final : public QObject, public DesktopEventSource {
    Q_OBJECT
public:
    // connection: the application's X connection, or none on a display that is not X11.
    explicit LinuxDesktopEvents(XcbConnection* connection, QObject* parent = nullptr);
    ~LinuxDesktopEvents() override;

    void start(Handler handler) override;
    void stop() override;
    [[nodiscard]] std::optional<QString> frontAppID() const override;

private:
    void deliver(const Event& event);
    void startX11();
    void startLogind();
    void readSessionActive();

private slots:
    void onPrepareForSleep(bool start);
    void onSessionPropertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                                    const QStringList& invalidated);

private:
    XcbConnection* m_connection = nullptr;
    Handler m_handler;
    int m_eventHandlerId = 0;
    std::uint8_t m_screenSaverFirstEvent = 0;
    bool m_screenSaverSelected = false;
    QString m_sessionPath;
    std::optional<QString> m_lastFront;
    QMetaObject::Connection m_appStateConnection;
    bool m_started = false;
};

// The instance name of a window's WM_CLASS, or none when it has none. Pure, for tests: the raw
// property value as the server holds it (instance NUL class NUL), possibly unterminated.
[[nodiscard]] std::optional<QString> wmClassInstance(const QByteArray& property);

} // namespace vimble
