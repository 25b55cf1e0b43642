/*
 * Checks that the microphone's removal from the private sound server is reported exactly once,
 * both by PulseSourceWatcher's callback and by the devtool's `mic watch` command. Each test
 * removes vmic by unloading the virtual-source module with pactl, then polls for the report
 * against a deadline and waits a short moment more, so that a duplicate report would be caught.
 */
#include "Platform/Pulse/PulseSourceWatcher.h"

#include "Platform/Async/WorkerThread.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <chrono>

namespace vimble {
namespace {

// Looks up the virtual-source module's number in pactl's short list and unloads it, which takes
// vmic away.
void unloadMicrophone() {
    QProcess unload;
    unload.start(QStringLiteral("bash"),
                 {QStringLiteral("-c"), QStringLiteral("pactl unload-module $(pactl list short "
                                                       "modules | awk '/module-virtual-source/ "
                                                       "{print $1}')")});
    ASSERT_TRUE(unload.waitForFinished(60000));
    ASSERT_EQ(unload.exitCode(), 0);
}

TEST(PulseSourceWatcher, UnloadingTheMicrophoneIsReportedOnce) {
    auto connection = PulseConnection::open();
    ASSERT_TRUE(connection.hasValue());
    Guarded<QStringList> removed;
    // The callback may run on another thread, so names reach the list only through Guarded.
    PulseSourceWatcher watcher(**connection, [&removed](const QString& name) {
        removed.with([&](QStringList& names) { names << name; });
    });
    // vmic has an index, while the monitor has none, matching the source list that leaves monitors
    // out.
    EXPECT_NE(watcher.indexOf(QStringLiteral("vmic")), PA_INVALID_INDEX);
    EXPECT_EQ(watcher.indexOf(QStringLiteral("vsink.monitor")), PA_INVALID_INDEX);

    unloadMicrophone();
    const auto deadline = BootClock::now() + std::chrono::seconds(60);
    // Polled every 20 ms until the first report arrives or 60 s pass.
    while (removed.with([](QStringList& n) { return n.isEmpty(); }) &&
           BootClock::now() < deadline) {
        sleepUntilBlocking(BootClock::now() + std::chrono::milliseconds(20));
    }
    // A moment more: a second report would come now.
    sleepUntilBlocking(BootClock::now() + std::chrono::milliseconds(200));
    EXPECT_EQ(removed.with([](QStringList& n) { return n; }), QStringList{QStringLiteral("vmic")});
}

TEST(PulseSourceWatcher, DevtoolWatchPrintsTheRemovedMicrophoneOnce) {
    QProcess watch;
    watch.start(QStringLiteral(VIMBLE_DEVTOOL_PATH),
                {QStringLiteral("mic"), QStringLiteral("watch"), QStringLiteral("--timeout"),
                 QStringLiteral("20")});
    QByteArray said;
    const auto deadline = BootClock::now() + std::chrono::seconds(60);
    // Reads stderr until the tool says it is watching, so the unload cannot come before the watch
    // begins; the loop also stops if the tool exits early.
    while (!said.contains("watching") && BootClock::now() < deadline &&
           watch.state() != QProcess::NotRunning) {
        watch.waitForReadyRead(50);
        said += watch.readAllStandardError();
    }
    ASSERT_TRUE(said.contains("watching"));
    unloadMicrophone();
    ASSERT_TRUE(watch.waitForFinished(60000));
    EXPECT_EQ(watch.exitCode(), 0);
    // stdout holds only the one removal line, and the tool ends with exit code 0 within the wait.
    EXPECT_EQ(watch.readAllStandardOutput(), QByteArray("removed vmic\n"));
}

} // namespace
} // namespace vimble
