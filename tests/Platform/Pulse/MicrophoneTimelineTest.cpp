#include "Platform/Pulse/MicrophoneTimeline.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace vimble {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 48000;
constexpr std::int64_t kFragment = kRate / 50;

// A sound source read in 20 ms fragments. Its samples come at its own rate, which may differ
// from the clock's; each fragment is read `delay` after its last sample was heard (negative for a
// monitor, read before it is played), and the server reports that delay give or take `jitter`.
struct SourceCase {
    const char* name;
    double ratePerMillion; // the source's rate against the clock's, less one
    std::chrono::microseconds delay;
    std::chrono::microseconds jitter;
};

struct Placement {
    std::int64_t worstErrorSamples = 0;         // a fragment's place against where it was heard
    std::int64_t worstSeamSamples = 0;          // a fragment's place against its predecessor's end
    std::int64_t worstErrorSettlingSamples = 0; // the same over the 2 s after lost sound
};

// Reads `seconds` of the source through a timeline; with `lostAt` > 0, the source drops 100 ms of
// sound (an overrun) after that many fragments.
Placement placeSource(const SourceCase& source, int seconds, std::int64_t lostAt = 0) {
    const ContinuousInstant origin = BootClock::now();
    MicrophoneTimeline timeline(origin, kRate);
    std::minstd_rand random(7);
    std::uniform_int_distribution<std::int64_t> jitter(-source.jitter.count(),
                                                       source.jitter.count());
    const double sourceRate = kRate * (1 + source.ratePerMillion / 1e6);
    Placement placement;
    std::int64_t produced = 0;
    std::int64_t previousEnd = -1;
    const std::int64_t fragments = std::int64_t(seconds) * 50;
    for (std::int64_t k = 0; k < fragments; ++k) {
        if (lostAt > 0 && k == lostAt) {
            produced += kRate / 10;
        }
        const std::int64_t first = produced;
        produced += kFragment;
        // Heard at the clock's time of the source's sample count, half a second in.
        const auto heardFirst =
            500ms + std::chrono::microseconds(std::llround(double(first) / sourceRate * 1e6));
        const auto heardEnd =
            500ms + std::chrono::microseconds(std::llround(double(produced) / sourceRate * 1e6));
        const ContinuousInstant readAt = origin + heardEnd + source.delay;
        const auto reported = source.delay + std::chrono::microseconds(jitter(random));
        const std::int64_t placed = timeline.place(readAt, reported, kFragment);
        const std::int64_t truth = heardFirst.count() * kRate / 1'000'000;
        // The first second settles the timeline's view of the jitter, and so do two after lost
        // sound: its place then rests on few readings.
        if (lostAt > 0 && k >= lostAt && k < lostAt + 100) {
            placement.worstErrorSettlingSamples = std::max(
                placement.worstErrorSettlingSamples, std::int64_t(std::llabs(placed - truth)));
        } else if (k >= 50) {
            placement.worstErrorSamples =
                std::max(placement.worstErrorSamples, std::int64_t(std::llabs(placed - truth)));
            if (k != lostAt) {
                placement.worstSeamSamples = std::max(
                    placement.worstSeamSamples, std::int64_t(std::llabs(placed - previousEnd)));
            }
        }
        previousEnd = placed + kFragment;
    }
    return placement;
}

class MicrophoneTimelineTest : public testing::TestWithParam<SourceCase> {};

// Ten minutes of sound stay within 3 ms of when they were heard, in fragments that join within a
// few samples: no clicks, and no drift however the source's rate differs from the clock's.
TEST_P(MicrophoneTimelineTest, StaysOnTheClockWithoutSeams) {
    const Placement placement = placeSource(GetParam(), 600);
    EXPECT_LE(placement.worstErrorSamples, 3 * kRate / 1000);
    EXPECT_LE(placement.worstSeamSamples, 4);
}

// Sound the source lost is a gap on the timeline at once (within the reports' jitter), not sound
// moved early.
TEST_P(MicrophoneTimelineTest, LostSoundLeavesAGap) {
    const SourceCase& source = GetParam();
    const Placement placement = placeSource(source, 60, 1000);
    EXPECT_LE(placement.worstErrorSettlingSamples,
              (source.jitter.count() + 1000) * kRate / 1'000'000);
    EXPECT_LE(placement.worstErrorSamples, 3 * kRate / 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MicrophoneTimelineTest,
    testing::Values(SourceCase{"on the clock", 0, 10ms, 3ms},
                    SourceCase{"a null sink's monitor, fast", 180, -8ms, 4ms},
                    SourceCase{"a sound card 300 per million fast", 300, 15ms, 5ms},
                    SourceCase{"a sound card 300 per million slow", -300, 15ms, 5ms},
                    SourceCase{"a sound card 1 per mille slow", -1000, 25ms, 5ms}),
    test::caseName);

} // namespace
} // namespace vimble
