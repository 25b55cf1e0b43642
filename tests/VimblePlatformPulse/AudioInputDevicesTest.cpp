// The microphones the pickers and the preferences offer, from a private sound server and from one
// that takes the connection and never answers.

#include "VimblePlatform/AudioInputDevices.h"

#include "Platform/Async/BlockingWait.h"
#include "support/EventLoopWait.h"
#include "support/SilentServer.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

// Runs the loop until the sound server's answer differs from what devices() gave.
bool waitForChange() {
    bool changed = false;
    const QMetaObject::Connection connection =
        QObject::connect(&AudioInputDevices::changes(), &AudioInputDeviceChanges::changed,
                         [&changed] { changed = true; });
    const bool arrived = waitUntil([&changed] { return changed; });
    QObject::disconnect(connection);
    return arrived;
}

QStringList idsOf(const QList<AudioInputDevice>& devices) {
    QStringList ids;
    for (const AudioInputDevice& device : devices) {
        ids << device.id;
    }
    return ids;
}

// One test, in this order: what the server said is what a stalled server's answer replaces.
TEST(AudioInputDevicesTest, AsksTheServerOffTheLoopAndAnnouncesWhatChanged) {
    const QByteArray server = qgetenv("PULSE_SERVER");
    EXPECT_TRUE(AudioInputDevices::devices().isEmpty()) << "nothing known before the answer";
    ASSERT_TRUE(waitForChange());
    const QList<AudioInputDevice> devices = AudioInputDevices::devices();
    for (const AudioInputDevice& device : devices) {
        EXPECT_FALSE(device.name.isEmpty()) << device.id.toStdString();
    }
    EXPECT_EQ(idsOf(devices), QStringList{QStringLiteral("vmic")}) << "no output monitors";

    // A fake answers at once, on every call.
    int asked = 0;
    AudioInputDevices::setSource([&asked] {
        ++asked;
        return QList<AudioInputDevice>{{QStringLiteral("a"), QStringLiteral("A")}};
    });
    EXPECT_EQ(AudioInputDevices::devices().size(), 1);
    EXPECT_EQ(AudioInputDevices::devices().size(), 1);
    EXPECT_EQ(asked, 2);
    AudioInputDevices::setSource({});
    EXPECT_EQ(AudioInputDevices::devices(), devices);

    // A server that never answers: the last answer stands at once, the loop keeps turning while
    // the question waits, and its bounded end empties the list.
    SilentServer silent;
    ASSERT_TRUE(silent.ok());
    qputenv("PULSE_SERVER", silent.address());
    int turns = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&turns] { ++turns; });
    heartbeat.start(20);
    EXPECT_EQ(AudioInputDevices::devices(), devices);
    const int turnsWhenAsked = turns;
    ASSERT_TRUE(waitForChange());
    EXPECT_GE(turns - turnsWhenAsked, 5) << "the loop stood still while the server was asked";
    EXPECT_TRUE(AudioInputDevices::devices().isEmpty());

    // No server at all: empty, and nothing to announce.
    qputenv("PULSE_SERVER", "unix:/nonexistent/vimble-no-server");
    EXPECT_TRUE(AudioInputDevices::devices().isEmpty());
    // Questions still out (one asked again after the stalled one) end before the test does, so no
    // task is left suspended at exit.
    waitBlocking(AudioInputDevices::finishAsking());
    qputenv("PULSE_SERVER", server);
}

} // namespace
} // namespace vimble::test
