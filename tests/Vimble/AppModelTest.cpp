/*
 * Tests AppModel against FakeServices. A table of cases checks how the session flags, the shortcut
 * on/off switch and a desktop key conflict combine into one status and its text. Single tests use
 * the fakes' shared log to check the start and shutdown orders. Others check that snapshot mode
 * starts nothing and that a hot key fired after the model is destroyed reaches nothing. Each test
 * builds a fresh FakeServices and an AppModel from its defaults and dependencies, then drives the
 * model only through the fakes' fields and the model's public calls.
 */
#include "AppFakes.h"
#include "support/EventLoopWait.h"

#include "Vimble/AppModel.h"

#include "support/NamedCase.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vimble {
namespace {

using test::FakeServices;

// Builds a system shortcut with exactly the key code and modifiers bound to the action. Putting it
// in the fake's desktop list therefore makes the model see a conflict for that action.
SystemShortcut systemShortcutFor(const ShortcutSettings& settings, CaptureAction action) {
    const CaptureShortcut shortcut = settings.bindings().shortcut(action);
    return {shortcut.keyCode(), shortcut.modifiers()};
}

// One row of the status table. Unset flags keep these defaults, so each row names only what
// differs from a ready session with shortcuts on and permission granted.
struct StatusCase {
    const char* name;
    bool shortcutsOn = true;
    bool permission = true;
    bool conflict = false;
    bool capturing = false;
    bool publishing = false;
    bool recording = false;
    AppStatus status;
    const char* text;
};

// The rows pin the precedence. Keys switched off beat a missing permission but not a capture in
// progress. Publishing beats capturing and recording. A missing permission beats a key conflict.
const StatusCase statusCases[] = {
    {.name = "ready", .status = AppStatus::on, .text = "Ready to capture"},
    {.name = "keys off",
     .shortcutsOn = false,
     .status = AppStatus::off,
     .text = "Off: the capture keys do nothing"},
    {.name = "keys off while capturing",
     .shortcutsOn = false,
     .capturing = true,
     .status = AppStatus::capturing,
     .text = "Preparing capture…"},
    {.name = "countdown while the previous movie is saved",
     .publishing = true,
     .recording = true,
     .status = AppStatus::publishing,
     .text = "Saving recording"},
    {.name = "publishing wins over capturing",
     .capturing = true,
     .publishing = true,
     .status = AppStatus::publishing,
     .text = "Saving recording"},
    {.name = "recording",
     .capturing = true,
     .recording = true,
     .status = AppStatus::recording,
     .text = "Recording controls are available"},
    {.name = "no permission and a conflict",
     .permission = false,
     .conflict = true,
     .status = AppStatus::screenAccessRequired,
     .text = "Allow screen capture"},
    {.name = "keys off and no permission",
     .shortcutsOn = false,
     .permission = false,
     .status = AppStatus::off,
     .text = "Off: the capture keys do nothing"},
    {.name = "desktop holds a key",
     .conflict = true,
     .status = AppStatus::keysHeldByMacOS,
     .text = "The desktop is using your capture keys"},
};

class AppModelStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(AppModelStatus, FollowsTheParts) {
    const StatusCase& c = GetParam();
    FakeServices services;
    AppModel model(services.defaults, services.dependencies());
    QSignalSpy changes(&model, &AppModel::statusChanged);

    // All four session flags are set first and then announced by a single change() call.
    services.session->permission = c.permission;
    services.session->capturing = c.capturing;
    services.session->publishing = c.publishing;
    services.session->recording = c.recording;
    services.session->change();
    // The conflict can only be made once the model exists, because the shortcut to mirror comes
    // from the model's own bindings. refreshSystemConflicts makes the shortcuts read the fake's
    // list again.
    if (c.conflict) {
        services.systemShortcuts = {systemShortcutFor(model.shortcuts(), CaptureAction::screen)};
        model.shortcuts().refreshSystemConflicts();
    }
    // Enabling comes last, so the keys-off rows act on a model that has already taken up the
    // session state.
    model.shortcuts().setEnabled(c.shortcutsOn);

    EXPECT_EQ(model.status(), c.status);
    EXPECT_EQ(model.statusText(), QString::fromUtf8(c.text));
    // A ready row leaves the status where it began, so no signal may fire. For the other rows only
    // the last emitted value is checked, since intermediate statuses may be announced on the way.
    if (c.status == AppStatus::on) {
        EXPECT_EQ(changes.count(), 0) << "an unchanged status is not announced";
    } else {
        ASSERT_FALSE(changes.isEmpty());
        EXPECT_EQ(changes.last().at(0).value<AppStatus>(), c.status);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AppModelStatus, testing::ValuesIn(statusCases), test::caseName);

// start() must bring up the session, then make the keys, then start the watcher. The second half
// shows that a read by the watcher reaches the shortcuts: a conflict placed only in the fake
// becomes the model's status.
TEST(AppModel, StartsTheSessionThenTheKeysThenTheWatcher) {
    FakeServices services;
    AppModel model(services.defaults, services.dependencies());
    model.start();
    EXPECT_EQ(*services.log, (QStringList{"session start", "keys made", "watch start"}));

    services.log->clear();
    // The backend exists only after start(). Performing through it logs the action, while the
    // watcher's read adds no log entry.
    services.backend->perform(CaptureAction::area);
    services.systemShortcuts = {systemShortcutFor(model.shortcuts(), CaptureAction::screen)};
    services.watch->read();
    EXPECT_EQ(*services.log, QStringList{"perform area"});
    EXPECT_EQ(model.status(), AppStatus::keysHeldByMacOS) << "the watcher's read reaches the keys";
}

// Shutdown drops the keys and stops the watcher at once, then stays suspended until the fake
// session delivers its shutdown result.
TEST(AppModel, ShutsDownKeysWatcherThenAwaitsTheSession) {
    FakeServices services;
    AppModel model(services.defaults, services.dependencies());
    model.start();
    services.log->clear();

    bool finished = false;
    auto shutdown = [&]() -> QCoro::Task<> {
        co_await model.shutdown();
        finished = true;
    };
    auto running = shutdown();
    // The flag is already true after the coroutine's first synchronous part, before the session's
    // shutdown completes.
    EXPECT_TRUE(model.isShuttingDown());
    test::spinBriefly();
    EXPECT_FALSE(finished) << "the session's shutdown is still running";
    // Only this delivery lets the awaited shutdown, and so the lambda, finish.
    services.session->shutdownDone.deliver(true);
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    EXPECT_EQ(*services.log,
              (QStringList{"keys dropped", "watch stop", "session shutdown", "session ended"}));
}

// In snapshot mode start() touches no service and the backend pointer stays null, so no hot key
// exists.
TEST(AppModel, PreviewStartsNothing) {
    FakeServices services;
    AppModel model(services.defaults, services.dependencies());
    model.setSnapshot(true);
    model.start();
    EXPECT_TRUE(services.log->isEmpty());
    EXPECT_EQ(services.backend, nullptr) << "no hot key registered";
}

TEST(AppModel, HotKeyAfterTheModelIsGoneDoesNothing) {
    FakeServices services;
    // The services outlive the model: they belong to `services`.
    auto model = std::make_unique<AppModel>(services.defaults, services.dependencies());
    model->start();
    // The backend is still held by the services after the model is gone. Firing it must log
    // nothing, so the callback no longer reaches the destroyed model.
    model.reset();
    services.log->clear();
    services.backend->perform(CaptureAction::screen);
    EXPECT_TRUE(services.log->isEmpty());
}

} // namespace
} // namespace vimble
