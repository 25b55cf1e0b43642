#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace vimble {

class ActivationTarget;

// How a launch went on the session bus.
enum class InstanceClaim {
    // This process owns the name and answers Activate().
    owned,
    // An instance was already running and has answered Activate(): this one has nothing to do.
    activatedRunning,
    // The running instance holds the name but gave no answer in time.
    runningSilent,
    // The decision said to keep running beside the owner, without the name.
    besideRunning,
    // No session bus: the process runs without the one-instance rule.
    noBus,
};

// One instance per session: the first launch owns a well-known name on the session bus and
// exports Activate() (no arguments, no other member; it only brings the app forward). A later
// launch asks the owner to activate and then ends; when the owner is gone meanwhile, it takes the
// name itself. Main thread only.
class SessionInstance final : public QObject {
    Q_OBJECT
public:
    static inline const QString objectPath = QStringLiteral("/app/orlin/vimble");
    static inline const QString interfaceName = QStringLiteral("app.orlin.vimble");
    static constexpr int defaultActivateTimeoutMs = 2000;

    // Asked with the owner's process id (none when the bus does not tell it) before activating
    // it: false keeps this process running beside it.
    using YieldRule = std::function<bool(std::optional<qint64> ownerPid)>;

    SessionInstance(QDBusConnection bus, QString serviceName, QObject* parent = nullptr);
    ~SessionInstance() override;

    // Owns the name, or activates its owner. Waits for the owner's answer up to the time-out,
    // running the event loop meanwhile.
    [[nodiscard]] InstanceClaim claim(const YieldRule& yieldTo = {},
                                      int activateTimeoutMs = defaultActivateTimeoutMs);

    // What Activate() does. A call that came before the handler runs it once it is set.
    void setActivationHandler(std::function<void()> handler);

    [[nodiscard]] const QString& serviceName() const { return m_serviceName; }

private:
    friend class ActivationTarget;
    void activate();
    [[nodiscard]] bool exportTarget();
    enum class Answer { answered, ownerGone, silent };
    [[nodiscard]] Answer askOwnerToActivate(int timeoutMs);

    QDBusConnection m_bus;
    QString m_serviceName;
    ActivationTarget* m_target = nullptr;
    std::function<void()> m_handler;
    bool m_activationPending = false;
};

} // namespace vimble

namespace vimble {

// The session bus when the session has one; none otherwise. Never starts a bus of its own (the
// bus library would launch one for a display without a session bus).
[[nodiscard]] std::optional<QDBusConnection> sessionBusIfPresent();

} // namespace vimble
