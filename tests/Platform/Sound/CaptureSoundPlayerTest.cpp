/*
 * Checks that the capture sound follows the desktop event-sounds switch, and that the player logs
 * each failed play and starts its worker thread only on the first play. The parameterized case
 * builds a private GSettings schema in a temporary folder and points GLib at it through
 * environment variables. It can store a value through GSettingsValue, then checks
 * readEventSoundsSetting and a CaptureSound whose play callback only counts calls. The player
 * cases catch Qt log lines with a message handler, and count this process's threads in
 * /proc/self/task around play calls.
 */
#include "Platform/Sound/CaptureSoundPlayer.h"

#include "support/EventLoopWait.h"
#include "support/NamedCase.h"

#include "Platform/Async/TaskHandle.h"
#include "Platform/Desktop/GSettingsValue.h"
#include "VimbleCore/CaptureSound.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace vimble {
namespace {

// GLib reads the schema directory and the backend once per process: every case runs in a
// process of its own (as ctest runs them).
struct SwitchCase {
    const char* name;
    bool schemaInstalled;
    std::optional<bool> stored; // none leaves the key unset
    // What readEventSoundsSetting must return: 0 or 1 while the schema is installed, none when it
    // is missing.
    std::optional<int> read;
    // Whether playIfEnabled must call the play callback exactly once, rather than not at all.
    bool plays;
};

// An unset key reads 1 because the schema below declares event-sounds with a default of true, so
// only an explicit false silences the sound.
const SwitchCase switchCases[] = {
    {"off is silent", true, false, 0, false},
    {"on plays", true, true, 1, true},
    {"unset plays", true, std::nullopt, 1, true},
    {"missing schema plays", false, std::nullopt, std::nullopt, true},
};

class SoundSwitchTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(SoundSwitchTest, DesktopSwitchDecidesWhetherTheCaptureSoundPlays) {
    const SwitchCase& c = GetParam();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    if (c.schemaInstalled) {
        // Written at the top of the temporary folder, which GSETTINGS_SCHEMA_DIR names below.
        QFile schema(home.filePath(QStringLiteral("org.gnome.desktop.sound.gschema.xml")));
        ASSERT_TRUE(schema.open(QIODevice::WriteOnly));
        schema.write(R"(<schemalist>
  <schema id="org.gnome.desktop.sound" path="/org/gnome/desktop/sound/">
    <key name="event-sounds" type="b"><default>true</default></key>
    <key name="theme-name" type="s"><default>'freedesktop'</default></key>
  </schema>
</schemalist>
)");
        schema.close();
        // Compiles the XML in place so GLib can load it from that folder; a nonzero exit status
        // fails the case before any setting is touched.
        ASSERT_EQ(QProcess::execute(QStringLiteral("glib-compile-schemas"), {home.path()}), 0);
    }
    // Only the test's schemas: the machine's own are out of reach.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(home.filePath(QStringLiteral("none"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("none"))));
    qputenv("GSETTINGS_SCHEMA_DIR", QFile::encodeName(home.path()));
    // The keyfile backend keeps stored values in a file under XDG_CONFIG_HOME, which is set inside
    // the temporary folder, so the user's real settings are not read or written.
    qputenv("GSETTINGS_BACKEND", "keyfile");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    if (c.stored) {
        GSettingsValue setting(QStringLiteral("org.gnome.desktop.sound"),
                               QStringLiteral("event-sounds"));
        // setFlag returns false when the value cannot be stored; the case stops there instead of
        // checking a read that never had a value.
        ASSERT_TRUE(setting.setFlag(*c.stored));
    }

    // For example, "off is silent" stores false and expects 0, while "missing schema plays"
    // expects no value at all.
    EXPECT_EQ(readEventSoundsSetting(), c.read);
    int plays = 0;
    // The real reader is passed in, so the decision to play rests on the same setting checked
    // above; the callback only counts.
    const CaptureSound sound(&readEventSoundsSetting, [&] { ++plays; });
    sound.playIfEnabled();
    EXPECT_EQ(plays, c.plays ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundSwitchTest, testing::ValuesIn(switchCases), test::caseName);

// Atomic because the handler runs on whichever thread logs, and the player does its work on a
// thread of its own.
std::atomic<int> unavailableLines{0};

// Counts only lines holding the unavailable-file text; every other message is dropped and not
// passed on to the previous handler.
void countUnavailable(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (message.contains(QLatin1String("Capture sound file unavailable"))) {
        ++unavailableLines;
    }
}

TEST(CaptureSoundPlayerTest, FailedPlayLogsItsLineOncePerCall) {
    // Kept so it can be put back once the player is gone.
    const QtMessageHandler previous = qInstallMessageHandler(countUnavailable);
    {
        // An event name the case expects to fail, so each play should log one unavailable line and
        // deliver false.
        CaptureSoundPlayer player("vimble-test-no-such-event");
        const OneShot<bool> first = player.play();
        const OneShot<bool> second = player.play();
        // Both results must be delivered before the coroutine below waits on them, so the check
        // does not depend on the order they arrive in.
        ASSERT_TRUE(test::waitUntil([&] { return first.isDelivered() && second.isDelivered(); }));
        // Starts true, so the false expectation below holds only if the coroutine ran and both
        // plays reported failure.
        bool played = true;
        auto check = [&]() -> QCoro::Task<> {
            const bool firstPlayed = co_await first.wait();
            const bool secondPlayed = co_await second.wait();
            played = firstPlayed || secondPlayed;
        };
        auto checked = startTask(std::move(check));
        ASSERT_TRUE(test::waitUntil([&] { return checked.isFinished(); }));
        EXPECT_FALSE(played);
    }
    qInstallMessageHandler(previous);
    // Two plays give two lines: the line is logged for each failed call, not once per player.
    EXPECT_EQ(unavailableLines.load(), 2);
}

// Each entry in /proc/self/task is one thread of this process.
int threadCount() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        // Only the number of entries matters; the cast keeps the loop variable from being reported
        // as unused.
        static_cast<void>(entry);
        ++count;
    }
    return count;
}

// A resident app builds its player at start: until a capture asks for a sound, it costs no thread
// (and maps no sound library).
TEST(CaptureSoundPlayerTest, TheThreadStartsWithTheFirstPlay) {
    const int before = threadCount();
    CaptureSoundPlayer player("vimble-test-no-such-event");
    // Building the player starts no thread.
    EXPECT_EQ(threadCount(), before);
    const OneShot<bool> played = player.play();
    // The first play adds exactly one thread.
    EXPECT_EQ(threadCount(), before + 1);
    ASSERT_TRUE(test::waitUntil([&] { return played.isDelivered(); }));
    // A second play, after the first has delivered, must reuse that thread rather than start
    // another.
    static_cast<void>(player.play());
    EXPECT_EQ(threadCount(), before + 1) << "one thread for every play";
}

} // namespace
} // namespace vimble
