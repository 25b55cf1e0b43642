/*
 * Checks how resolveAppStatus ranks its inputs into one AppStatus, which symbol each status maps
 * to, and when CaptureSound plays. Taken together, the status cases fix a precedence: publishing,
 * then recording, then capturing, then off when shortcuts are disabled, then screen access
 * required, then keys held. The status is on only when nothing else applies. The sound tests check
 * the zero-only rule and that the setting is read afresh on every call to playIfEnabled.
 */
#include "VimbleCore/AppStatus.h"
#include "VimbleCore/CaptureSound.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

namespace vimble {
namespace {

using Op = CaptureOperation;

struct StatusCase {
    const char* name;
    AppStatusInputs inputs;
    AppStatus expected;
};

class AppStatusTest : public testing::TestWithParam<StatusCase> {};

TEST_P(AppStatusTest, Resolves) {
    EXPECT_EQ(resolveAppStatus(GetParam().inputs), GetParam().expected);
}

// Fields: shortcutsEnabled, screenAccessGranted, keysFree, operation, recordingActive.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppStatusTest,
    testing::Values(
        StatusCase{"ready", {true, true, true, Op::idle, false}, AppStatus::on},
        StatusCase{"publishing outranks recording",
                   {true, true, true, Op::publishing, true},
                   AppStatus::publishing},
        StatusCase{"publishing with everything off",
                   {false, false, false, Op::publishing, false},
                   AppStatus::publishing},
        StatusCase{"recording outranks capturing",
                   {true, true, true, Op::capturing, true},
                   AppStatus::recording},
        StatusCase{"recording with shortcuts off and no access",
                   {false, false, true, Op::idle, true},
                   AppStatus::recording},
        StatusCase{"capturing after a finished recording",
                   {true, true, true, Op::capturing, false},
                   AppStatus::capturing},
        StatusCase{"capturing with shortcuts off",
                   {false, true, true, Op::capturing, false},
                   AppStatus::capturing},
        StatusCase{"off outranks access", {false, false, false, Op::idle, false}, AppStatus::off},
        StatusCase{"access outranks held keys",
                   {true, false, false, Op::idle, false},
                   AppStatus::screenAccessRequired},
        StatusCase{"keys held", {true, true, false, Op::idle, false}, AppStatus::keysHeldByMacOS}),
    test::caseName);

TEST(AppStatusTest, SymbolNames) {
    // Both warning states share one symbol, so a check on the symbol alone cannot tell them apart.
    EXPECT_EQ(symbolName(AppStatus::off), "camera");
    EXPECT_EQ(symbolName(AppStatus::screenAccessRequired), "exclamationmark.triangle.fill");
    EXPECT_EQ(symbolName(AppStatus::keysHeldByMacOS), "exclamationmark.triangle.fill");
    EXPECT_EQ(symbolName(AppStatus::capturing), "camera.aperture");
    EXPECT_EQ(symbolName(AppStatus::recording), "record.circle.fill");
    EXPECT_EQ(symbolName(AppStatus::publishing), "square.and.arrow.down.fill");
    EXPECT_EQ(symbolName(AppStatus::on), "camera.fill");
}

TEST(CaptureSoundTest, PlaysUnlessExplicitlyZero) {
    // Only an explicit 0 silences; an unset setting and any nonzero value, negative included,
    // play.
    EXPECT_TRUE(CaptureSound::shouldPlay(std::nullopt));
    EXPECT_TRUE(CaptureSound::shouldPlay(1));
    EXPECT_TRUE(CaptureSound::shouldPlay(-1));
    EXPECT_FALSE(CaptureSound::shouldPlay(0));
}

TEST(CaptureSoundTest, ReadsTheSettingForEveryCapture) {
    std::optional<int> setting = 0;
    int reads = 0;
    int plays = 0;
    // The first callable supplies the setting and the second plays the sound; both count their
    // calls here.
    const CaptureSound sound(
        [&] {
            ++reads;
            return setting;
        },
        [&] { ++plays; });
    sound.playIfEnabled();
    EXPECT_EQ(plays, 0);
    setting = std::nullopt;
    sound.playIfEnabled();
    setting = 1;
    sound.playIfEnabled();
    // Three calls read three times, so a changed setting takes effect at once; the two plays come
    // from the unset and 1 settings, and the 0 setting stays silent.
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(plays, 2);
}

} // namespace
} // namespace vimble
