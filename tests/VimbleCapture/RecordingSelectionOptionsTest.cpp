// The recording options: change signals only on real changes, and the microphone request that a
// picker's hook may take over.

#include "VimbleCapture/RecordingSelectionOptions.h"

#include "support/NamedCase.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

// Builds options with click display off, a countdown of 3, microphone id mic-1 and area mode, so
// only the microphone flag differs between callers.
RecordingSelectionOptions makeOptions(bool microphone) {
    return {microphone, false, 3, QStringLiteral("mic-1"), RecordingCaptureMode::area};
}

// Raw values are the lowercase mode names. Parsing is case-sensitive, so "Screen" gives nullopt
// rather than the screen mode.
TEST(RecordingCaptureModeTest, RawValuesRoundTrip) {
    EXPECT_EQ(rawValue(RecordingCaptureMode::area), QStringLiteral("area"));
    EXPECT_EQ(rawValue(RecordingCaptureMode::screen), QStringLiteral("screen"));
    EXPECT_EQ(fromRawValue<RecordingCaptureMode>(u"screen"), RecordingCaptureMode::screen);
    EXPECT_EQ(fromRawValue<RecordingCaptureMode>(u"Screen"), std::nullopt);
}

// Every setter compares before it emits. Assigning the same five values leaves all spies at zero.
// Changing two properties then fires exactly those two signals once each, and the countdown signal
// carries the new value as its first argument.
TEST(RecordingSelectionOptionsTest, AssigningTheHeldValueNotifiesNobody) {
    RecordingSelectionOptions options(true, true, 5, QStringLiteral("mic-1"),
                                      RecordingCaptureMode::screen);
    QSignalSpy microphone(&options, &RecordingSelectionOptions::microphoneChanged);
    QSignalSpy clicks(&options, &RecordingSelectionOptions::showClicksChanged);
    QSignalSpy countdown(&options, &RecordingSelectionOptions::countdownChanged);
    QSignalSpy id(&options, &RecordingSelectionOptions::selectedMicrophoneIDChanged);
    QSignalSpy mode(&options, &RecordingSelectionOptions::captureModeChanged);

    options.setMicrophone(true);
    options.setShowClicks(true);
    options.setCountdown(5);
    options.setSelectedMicrophoneID(QStringLiteral("mic-1"));
    options.setCaptureMode(RecordingCaptureMode::screen);
    EXPECT_EQ(microphone.count() + clicks.count() + countdown.count() + id.count() + mode.count(),
              0);

    options.setCountdown(10);
    options.setCaptureMode(RecordingCaptureMode::area);
    ASSERT_EQ(countdown.count(), 1);
    EXPECT_EQ(countdown.at(0).at(0).toLongLong(), 10);
    EXPECT_EQ(options.countdown(), 10);
    EXPECT_EQ(mode.count(), 1);
    EXPECT_EQ(options.captureMode(), RecordingCaptureMode::area);
}

// One row of the request table: the starting flag, whether a hook is installed, the requested
// value, the flag expected afterwards and how often the hook should run.
struct RequestCase {
    const char* name;
    bool startsOn;
    bool hook;
    bool request;
    bool microphoneAfter;
    int hookCalls;
};

class MicrophoneRequestTest : public testing::TestWithParam<RequestCase> {};

// Switching on is handed to the hook when one is set. The hook here never sets the flag, so the
// flag stays off. Switching off goes straight to the flag even when a hook is present.
TEST_P(MicrophoneRequestTest, GoesThroughTheHookOnlyToSwitchOn) {
    const RequestCase& c = GetParam();
    RecordingSelectionOptions options = makeOptions(c.startsOn);
    int calls = 0;
    if (c.hook) {
        options.setOnMicrophoneEnable([&calls] { ++calls; });
    }
    options.requestMicrophone(c.request);
    EXPECT_EQ(options.microphone(), c.microphoneAfter);
    EXPECT_EQ(calls, c.hookCalls);
}

const RequestCase kRequests[] = {
    {"on through the hook leaves the value to it", false, true, true, false, 1},
    {"on without a hook switches on", false, false, true, true, 0},
    {"off with a hook switches off directly", true, true, false, false, 0},
    {"off without a hook switches off", true, false, false, false, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, MicrophoneRequestTest, testing::ValuesIn(kRequests), caseName);

// The hook clears itself from the options while it is still running. The request has to keep the
// callable alive until it returns, so the lines after the clearing still run. The microphone ends
// on, and the stored hook afterwards reads as empty.
TEST(RecordingSelectionOptionsTest, AHookThatRemovesItselfStillRunsToTheEnd) {
    RecordingSelectionOptions options = makeOptions(false);
    bool ran = false;
    options.setOnMicrophoneEnable([&] {
        options.setOnMicrophoneEnable({});
        ran = true;
        options.setMicrophone(true);
    });
    options.requestMicrophone(true);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(options.microphone());
    EXPECT_FALSE(options.onMicrophoneEnable());
}

} // namespace
} // namespace vimble::test
