/*
 * Keeps one instance per session by owning a bus name. claim tries to register the name without
 * queueing or replacement. If the name is taken, it consults the yield rule and then calls
 * Activate on the owner, retrying only when the owner vanished in between. A process that wins the
 * name exports an ActivationTarget whose Activate slot forwards to activate(). activate() runs the
 * handler, or remembers one pending call until setActivationHandler supplies a handler.
 */
#include "Platform/DBus/SessionInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEventLoop>
#include <QFileInfo>

namespace vimble {

// The exported object: Activate() is its only member.
class ActivationTarget final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.orlin.vimble")
public:
    // Parented to the SessionInstance, so Qt deletes it with its owner; the owner's destructor
    // only unregisters it from the bus.
    explicit ActivationTarget(SessionInstance& owner)
        : QObject(&owner)
        , m_owner(owner) {}

public slots:
    Q_SCRIPTABLE void Activate() { m_owner.activate(); }

private:
    SessionInstance& m_owner;
};

namespace {

// A name taken and released again between our tries is unlikely twice in a row; a few rounds are
// plenty and keep a broken bus from looping.
constexpr int claimRounds = 3;

} // namespace

SessionInstance::SessionInstance(QDBusConnection bus, QString serviceName, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_serviceName(std::move(serviceName)) {}

SessionInstance::~SessionInstance() {
    // m_target is non-null only after exportTarget succeeded, that is only when this process owns
    // the name.
    if (m_target != nullptr) {
        m_bus.unregisterObject(objectPath);
        m_bus.unregisterService(m_serviceName);
    }
}

InstanceClaim SessionInstance::claim(const YieldRule& yieldTo, int activateTimeoutMs) {
    if (!m_bus.isConnected() || m_bus.interface() == nullptr) {
        return InstanceClaim::noBus;
    }
    QDBusConnectionInterface& bus = *m_bus.interface();
    // Only the ownerGone answer comes back here. For example, if the owner exits after the
    // registration failed but before Activate, the next round's registration may succeed.
    for (int round = 0; round < claimRounds; ++round) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> registered =
            bus.registerService(m_serviceName, QDBusConnectionInterface::DontQueueService,
                                QDBusConnectionInterface::DontAllowReplacement);
        // No valid reply from the bus daemon is treated like having no bus at all.
        if (!registered.isValid()) {
            return InstanceClaim::noBus;
        }
        if (registered.value() == QDBusConnectionInterface::ServiceRegistered) {
            return exportTarget() ? InstanceClaim::owned : InstanceClaim::noBus;
        }
        const QDBusReply<uint> pid = bus.servicePid(m_serviceName);
        std::optional<qint64> ownerPid;
        // A pid of zero or a failed query leaves ownerPid empty for the yield rule.
        if (pid.isValid() && pid.value() > 0) {
            ownerPid = pid.value();
        }
        // An empty rule always yields to the owner.
        if (yieldTo && !yieldTo(ownerPid)) {
            return InstanceClaim::besideRunning;
        }
        switch (askOwnerToActivate(activateTimeoutMs)) {
        case Answer::answered:
            return InstanceClaim::activatedRunning;
        case Answer::silent:
            return InstanceClaim::runningSilent;
        case Answer::ownerGone:
            break;
        }
    }
    // After claimRounds rounds where the owner kept disappearing, the result is reported as silent
    // rather than looping further.
    return InstanceClaim::runningSilent;
}

SessionInstance::Answer SessionInstance::askOwnerToActivate(int timeoutMs) {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        m_serviceName, objectPath, interfaceName, QStringLiteral("Activate"));
    // The event loop keeps running while we wait, so an owner in this very process (as in tests)
    // can answer.
    QDBusPendingCallWatcher watcher(m_bus.asyncCall(call, timeoutMs));
    // The nested loop is skipped when the reply is already there.
    if (!watcher.isFinished()) {
        QEventLoop loop;
        connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // Excluding user input keeps clicks and keys from reaching the interface during the wait.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!watcher.isError()) {
        return Answer::answered;
    }
    // An error may be a time-out or an owner that exited; only a registration check that clearly
    // says "not registered" counts as gone, and a failed check counts as silent.
    const QDBusReply<bool> owned = m_bus.interface()->isServiceRegistered(m_serviceName);
    if (owned.isValid() && !owned.value()) {
        return Answer::ownerGone;
    }
    return Answer::silent;
}

bool SessionInstance::exportTarget() {
    m_target = new ActivationTarget(*this);
    // On failure the name just taken is released so a later launch can own it, and m_target is
    // reset so the destructor does not unregister again.
    if (!m_bus.registerObject(objectPath, m_target, QDBusConnection::ExportScriptableSlots)) {
        m_bus.unregisterService(m_serviceName);
        delete m_target;
        m_target = nullptr;
        return false;
    }
    return true;
}

void SessionInstance::setActivationHandler(std::function<void()> handler) {
    m_handler = std::move(handler);
    // A pending activation is delivered once, then cleared.
    if (m_handler && m_activationPending) {
        m_activationPending = false;
        m_handler();
    }
}

void SessionInstance::activate() {
    if (!m_handler) {
        // Several calls before a handler exists collapse into one pending activation.
        m_activationPending = true;
        return;
    }
    // A copy: the handler may replace itself.
    const auto handler = m_handler;
    handler();
}

} // namespace vimble

namespace vimble {

std::optional<QDBusConnection> sessionBusIfPresent() {
    // With no address in the environment, the bus counts as present only if the runtime directory
    // holds a bus socket; otherwise sessionBus() is never called.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QFileInfo(runtime + QStringLiteral("/bus")).exists()) {
            return std::nullopt;
        }
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    return bus;
}

} // namespace vimble

#include "SessionInstance.moc"
