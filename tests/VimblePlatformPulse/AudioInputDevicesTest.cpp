// The microphones the pickers and the preferences offer, from a private sound server.

#include "VimblePlatform/AudioInputDevices.h"

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

TEST(AudioInputDevicesTest, ListsMicrophonesWithoutOutputMonitorsAskingAfresh) {
    const QList<AudioInputDevice> devices = AudioInputDevices::devices();
    QStringList ids;
    for (const AudioInputDevice& device : devices) {
        ids << device.id;
        EXPECT_FALSE(device.name.isEmpty()) << device.id.toStdString();
    }
    EXPECT_TRUE(ids.contains(QStringLiteral("vmic"))) << ids.join(' ').toStdString();
    EXPECT_FALSE(ids.contains(QStringLiteral("vsink.monitor")));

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
}

TEST(AudioInputDevicesTest, NoServerMeansNoDevices) {
    qputenv("PULSE_SERVER", "unix:/nonexistent/vimble-no-server");
    EXPECT_TRUE(AudioInputDevices::devices().isEmpty());
}

} // namespace
} // namespace vimble::test
