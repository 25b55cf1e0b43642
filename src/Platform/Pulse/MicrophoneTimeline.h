#pragma once

#include "Platform/Async/ContinuousClock.h"

#include <chrono>
#include <cstdint>

namespace vimble {

// Places a microphone's fragments on a timeline of the continuous clock: sample n belongs at
// origin + n / rate. Fragments follow each other sample for sample, so that the sound has no
// seams; the clock (the read's instant less the latency the server reports) only steers them.
// The reported latency jitters by milliseconds, and a sound card's rate differs from the clock's
// by up to a few hundred per million: the steering follows the clock's mean through both, a few
// samples a fragment, and gives way at once when the sound truly skips (an overrun, a stall).
class MicrophoneTimeline {
public:
    MicrophoneTimeline(ContinuousInstant origin, int sampleRate);

    // A fragment of `frames` read at `readAt`, whose last sample was heard `latency` before
    // (negative for a monitor: what a sink renders is read before it is played): the place of
    // its first sample.
    [[nodiscard]] std::int64_t place(ContinuousInstant readAt, std::chrono::microseconds latency,
                                     std::int64_t frames);

private:
    ContinuousInstant m_origin;
    int m_sampleRate;
    std::int64_t m_next = -1;
    double m_meanError = 0; // samples the clock puts the sound after where it runs on
};

} // namespace vimble
