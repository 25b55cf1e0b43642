#include "Platform/Pulse/MicrophoneTimeline.h"

#include <algorithm>
#include <cmath>

namespace vimble {
namespace {

// Farther from the clock than this is a real skip: the fragment goes where the clock says.
constexpr std::int64_t kSkipMs = 20;
// The mean follows the clock over about 32 fragments (two thirds of a second at 20 ms): enough to
// smooth the latency's jitter, quick against any rate difference.
constexpr double kMeanWeight = 1.0 / 32;
// Within this of the clock's mean the sound runs on untouched.
constexpr double kToleranceMs = 1.0;
// At most this many samples of silence inserted or of sound left out per fragment: inaudible,
// and fast enough for a rate a few per mille off.
constexpr std::int64_t kMaxStepSamples = 4;

} // namespace

MicrophoneTimeline::MicrophoneTimeline(ContinuousInstant origin, int sampleRate)
    : m_origin(origin)
    , m_sampleRate(sampleRate) {}

std::int64_t MicrophoneTimeline::place(ContinuousInstant readAt, std::chrono::microseconds latency,
                                       std::int64_t frames) {
    const auto heardEnd = readAt - latency;
    const std::int64_t endSample =
        std::chrono::duration_cast<std::chrono::microseconds>(heardEnd - m_origin).count() *
        m_sampleRate / 1'000'000;
    const std::int64_t byClock = endSample - frames;
    const double error = double(byClock - m_next);
    if (m_next < 0 || std::abs(error) > double(kSkipMs * m_sampleRate / 1000)) {
        m_meanError = 0;
        m_next = byClock + frames;
        return byClock;
    }
    m_meanError += (error - m_meanError) * kMeanWeight;
    std::int64_t step = 0;
    if (std::abs(m_meanError) > kToleranceMs * m_sampleRate / 1000) {
        step =
            std::clamp<std::int64_t>(std::llround(m_meanError), -kMaxStepSamples, kMaxStepSamples);
        m_meanError -= double(step);
    }
    const std::int64_t first = m_next + step;
    m_next = first + frames;
    return first;
}

} // namespace vimble
