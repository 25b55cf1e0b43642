/*
 * Tests the single-instance gate, in which a SessionInstance claims a well-known name on the
 * session bus and applyInstanceGate decides whether this launch runs, yields to the owner by
 * activating it, or fails because the owner stays silent. Each test gets a private bus from the
 * fixture, and each instance gets its own named connection, so several launches in one process
 * behave like separate processes. The cases cover activation before a handler is set, an owner
 * that vanishes or hangs mid-call, a missing bus, launch options that skip the check, and the
 * development build's rule of comparing pids.
 */
#include "Vimble/InstanceGate.h"
#include "Vimble/LaunchOptions.h"

#include "Platform/DBus/SessionInstance.h"
#include "VimbleCore/DevelopmentInstancePolicy.h"

#include "support/NamedCase.h"
#include "support/PrivateSessionBus.h"

#include <QDBusConnectionInterface>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace vimble {
namespace {

const QString releaseID = QStringLiteral("app.orlin.vimble");
const QString developmentID = QString::fromLatin1(DevelopmentInstancePolicy::developmentAppID);

// A private session bus for each test; every launch gets a connection of its own, as separate
// processes would.
class InstanceGate : public testing::Test {
protected:
    void SetUp() override {
        m_address = m_bus.start();
        // ASSERT ends the test early, since every later step needs the bus address.
        ASSERT_FALSE(m_address.isEmpty()) << "no private session bus";
    }

    void TearDown() override {
        // The named connections are closed before the bus is stopped, so no connection outlives
        // the bus it points to.
        for (const QString& name : m_connections) {
            QDBusConnection::disconnectFromBus(name);
        }
        m_bus.stop();
    }

    QDBusConnection connect(const QString& name) {
        // Records the name so TearDown closes it; each distinct name yields a separate connection,
        // and therefore a separate bus client.
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

    [[nodiscard]] bool nameOwned(const QString& service) {
        // Asks the bus through its own observer connection, so the answer does not depend on the
        // connection that owns the name.
        return connect(QStringLiteral("observer")).interface()->isServiceRegistered(service);
    }

    static GateContext context(const QString& appID, qint64 pid = ::getpid()) {
        // No arguments, this process's pid unless another is passed in, and a 2-second limit for
        // the activation call to the owner.
        return {.appID = appID, .arguments = {}, .ownPid = pid, .activateTimeoutMs = 2000};
    }

    test::PrivateSessionBus m_bus;
    QString m_address;
    QStringList m_connections;
};

TEST_F(InstanceGate, FirstLaunchOwnsTheNameAndTheSecondActivatesIt) {
    SessionInstance first(connect(QStringLiteral("first")), releaseID);
    int activations = 0;
    first.setActivationHandler([&] { ++activations; });
    ASSERT_EQ(applyInstanceGate(&first, {}, context(releaseID)), GateOutcome::run);
    EXPECT_TRUE(nameOwned(releaseID));

    SessionInstance second(connect(QStringLiteral("second")), releaseID);
    EXPECT_EQ(applyInstanceGate(&second, {}, context(releaseID)), GateOutcome::yielded);
    EXPECT_EQ(activations, 1);
}

// Both launches claim directly. The second one's activation reaches the first before it has a
// handler, and setting the handler afterwards still delivers that activation exactly once.
TEST_F(InstanceGate, ActivationBeforeTheAppIsReadyWaitsForItsHandler) {
    SessionInstance first(connect(QStringLiteral("first")), releaseID);
    ASSERT_EQ(first.claim(), InstanceClaim::owned);
    SessionInstance second(connect(QStringLiteral("second")), releaseID);
    ASSERT_EQ(second.claim(), InstanceClaim::activatedRunning);
    int activations = 0;
    first.setActivationHandler([&] { ++activations; });
    EXPECT_EQ(activations, 1);
}

TEST_F(InstanceGate, OwnerGoneWhileAskedLeavesTheNameToTheNewLaunch) {
    // An owner that cannot answer (its thread never runs) and ends while it is being asked.
    const QString ownerConnection = QStringLiteral("owner");
    // The QThread is never started, so an object moved onto it never handles incoming calls.
    QThread stuck;
    auto* owner = new SessionInstance(connect(ownerConnection), releaseID);
    ASSERT_EQ(owner->claim(), InstanceClaim::owned);
    owner->moveToThread(&stuck);
    // The timer can only fire while applyInstanceGate is waiting, so the run outcome shows that
    // the gate's wait lets this thread's events run. Deleting the owner and closing its connection
    // releases the name.
    QTimer::singleShot(200, [&] {
        delete owner;
        QDBusConnection::disconnectFromBus(ownerConnection);
    });

    SessionInstance second(connect(QStringLiteral("second")), releaseID);
    GateContext patient = context(releaseID);
    // The long limit means the outcome comes from the owner going away, not from the timeout.
    patient.activateTimeoutMs = 60'000;
    EXPECT_EQ(applyInstanceGate(&second, {}, patient), GateOutcome::run);

    // A third launch activating the second shows that the second really took over the name.
    SessionInstance third(connect(QStringLiteral("third")), releaseID);
    int activations = 0;
    second.setActivationHandler([&] { ++activations; });
    EXPECT_EQ(third.claim(), InstanceClaim::activatedRunning);
    EXPECT_EQ(activations, 1) << "the second launch now answers";
}

TEST_F(InstanceGate, OwnerThatDoesNotAnswerFailsTheLaunch) {
    // An owner whose thread never runs: the call reaches it and stays unanswered.
    QThread stuck;
    auto* owner = new SessionInstance(connect(QStringLiteral("owner")), releaseID);
    ASSERT_EQ(owner->claim(), InstanceClaim::owned);
    owner->moveToThread(&stuck);

    SessionInstance second(connect(QStringLiteral("second")), releaseID);
    GateContext quick = context(releaseID);
    // The owner never answers, so after 300 ms the gate gives ownerSilent instead of running a
    // second copy.
    quick.activateTimeoutMs = 300;
    EXPECT_EQ(applyInstanceGate(&second, {}, quick), GateOutcome::ownerSilent);
    delete owner;
}

TEST_F(InstanceGate, NoBusRunsWithoutTheCheck) {
    // A connection to a socket path that does not exist, so claim reports noBus.
    SessionInstance detached(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                      QStringLiteral("detached")),
        releaseID);
    // Added by hand because this connection bypasses connect(), yet TearDown must still close it.
    m_connections << QStringLiteral("detached");
    EXPECT_EQ(detached.claim(), InstanceClaim::noBus);
    EXPECT_EQ(applyInstanceGate(&detached, {}, context(releaseID)), GateOutcome::run);
    // A null instance is treated like a missing bus, and the launch runs.
    EXPECT_EQ(applyInstanceGate(nullptr, {}, context(releaseID)), GateOutcome::run);
}

struct ExemptCase {
    const char* name;
    QStringList arguments;
};

// Reuses the bus fixture and adds a parameter for each launch argument list.
class ExemptLaunch : public InstanceGate, public testing::WithParamInterface<ExemptCase> {};

TEST_P(ExemptLaunch, KeepsAwayFromTheBus) {
    SessionInstance first(connect(QStringLiteral("first")), releaseID);
    int activations = 0;
    first.setActivationHandler([&] { ++activations; });
    ASSERT_EQ(first.claim(), InstanceClaim::owned);

    const auto options = LaunchOptions::fromArguments(GetParam().arguments);
    SessionInstance second(connect(QStringLiteral("second")), releaseID);
    EXPECT_EQ(applyInstanceGate(&second, options, context(releaseID)), GateOutcome::run);
    // The name is held by the first launch, yet an exempt launch runs alongside it without
    // activating it.
    EXPECT_EQ(activations, 0);
}

const ExemptCase exemptCases[] = {
    {"snapshot", {"--snapshot-x"}},
    {"probe with hyphen", {"--probe-shelf"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExemptLaunch, testing::ValuesIn(exemptCases), test::caseName);

TEST_F(InstanceGate, ProbeWithoutHyphenStillActivates) {
    SessionInstance first(connect(QStringLiteral("first")), releaseID);
    ASSERT_EQ(first.claim(), InstanceClaim::owned);
    SessionInstance second(connect(QStringLiteral("second")), releaseID);
    // Only the hyphenated probe form is exempt; bare --probe still yields to the owner.
    EXPECT_EQ(
        applyInstanceGate(&second, LaunchOptions::fromArguments({"--probe"}), context(releaseID)),
        GateOutcome::yielded);
}

TEST_F(InstanceGate, DevelopmentBuildYieldsOnlyToAnEarlierProcess) {
    // Both connections live in this process; a launch that claims another pid sees the owner as
    // the earlier instance, one with the owner's own pid does not.
    SessionInstance first(connect(QStringLiteral("first")), developmentID);
    int activations = 0;
    first.setActivationHandler([&] { ++activations; });
    ASSERT_EQ(applyInstanceGate(&first, {}, context(developmentID)), GateOutcome::run);

    SessionInstance later(connect(QStringLiteral("later")), developmentID);
    // A pid one above this process makes the owner count as the earlier instance, so this launch
    // yields.
    EXPECT_EQ(applyInstanceGate(&later, {}, context(developmentID, ::getpid() + 1)),
              GateOutcome::yielded);
    EXPECT_EQ(activations, 1);

    SessionInstance same(connect(QStringLiteral("same")), developmentID);
    EXPECT_EQ(applyInstanceGate(&same, {}, context(developmentID)), GateOutcome::run);
    EXPECT_EQ(activations, 1) << "the earliest instance never activates itself";
}

} // namespace
} // namespace vimble
