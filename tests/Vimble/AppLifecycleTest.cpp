/*
 * Tests when AppLifecycle calls its exit callback and what the active AppModel sees, over the
 * fakes' shared log. Quitting goes through the session's shutdown, which is held open until the
 * test delivers it. Activation refreshes the permission only while a model is active, not in
 * snapshot preview, and not shutting down.
 */
#include "AppFakes.h"
#include "support/EventLoopWait.h"

#include "Vimble/AppLifecycle.h"
#include "Vimble/AppModel.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

using test::FakeServices;

struct Exits {
    QList<int> statuses;
    // The callback appends each exit status, so extra exits show as extra entries.
    AppLifecycle::Exit record() {
        return [this](int status) { statuses.append(status); };
    }
};

TEST(AppLifecycle, WithoutAnActiveModelQuitsAtOnce) {
    Exits exits;
    AppLifecycle lifecycle(exits.record(), nullptr);
    lifecycle.requestQuit(QuitReason::menu);
    EXPECT_EQ(exits.statuses, QList<int>{0});
}

TEST(AppLifecycle, QuitsOnlyAfterTheShutdownAndOnceForManyRequests) {
    FakeServices services;
    AppModel model(services.defaults, services.dependencies());
    model.start();
    // A recording in progress makes the session busy; the log is cleared so only calls made during
    // quitting are counted.
    services.session->recording = true;
    services.log->clear();
    Exits exits;
    AppLifecycle lifecycle(exits.record(), nullptr);
    lifecycle.setActiveModel(&model);

    lifecycle.requestQuit(QuitReason::sigterm);
    lifecycle.requestQuit(QuitReason::menu);
    // Three requests start a single shutdown and exit only once.
    lifecycle.requestQuit(QuitReason::sigterm);
    test::spinBriefly();
    EXPECT_TRUE(exits.statuses.isEmpty()) << "the recording is still being finished";
    EXPECT_EQ(services.log->count(QStringLiteral("session shutdown")), 1);

    // Ending the shutdown lets the exit happen; the extra spin checks that no second exit follows.
    services.session->shutdownDone.deliver(true);
    ASSERT_TRUE(test::waitUntil([&] { return !exits.statuses.isEmpty(); }));
    test::spinBriefly();
    EXPECT_EQ(exits.statuses, QList<int>{0});
    EXPECT_EQ(services.log->count(QStringLiteral("session ended")), 1);
}

TEST(AppLifecycle, ActivationRefreshesThePermissionOnlyWhileRunning) {
    FakeServices services;
    AppModel model(services.defaults, services.dependencies());
    Exits exits;
    AppLifecycle lifecycle(exits.record(), nullptr);

    lifecycle.applicationBecameActive();
    EXPECT_TRUE(services.log->isEmpty()) << "no active model yet";

    lifecycle.setActiveModel(&model);
    lifecycle.applicationBecameActive();
    EXPECT_EQ(*services.log, QStringList{"refresh permission"});

    services.log->clear();
    model.setSnapshot(true);
    lifecycle.applicationBecameActive();
    EXPECT_TRUE(services.log->isEmpty()) << "preview";

    model.setSnapshot(false);
    // Starts shutting down, so the activation below must not refresh; delivering afterwards lets
    // the shutdown finish.
    lifecycle.requestQuit(QuitReason::sigint);
    services.log->clear();
    lifecycle.applicationBecameActive();
    EXPECT_TRUE(services.log->isEmpty()) << "shutting down";
    services.session->shutdownDone.deliver(true);
    ASSERT_TRUE(test::waitUntil([&] { return !exits.statuses.isEmpty(); }));
}

} // namespace
} // namespace vimble
