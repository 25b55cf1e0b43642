#pragma once

#include "Platform/Async/ContinuousClock.h"
#include "Platform/Pulse/MicrophoneTimeline.h"
#include "Platform/Pulse/PulseConnection.h"
#include "Platform/Pulse/PulseSourceWatcher.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vimble {

// Captures one microphone at 48 kHz (one or two channels, as the source has) in ~20 ms
// fragments. Samples are placed on a timeline of the continuous clock (MicrophoneTimeline):
// sample n was heard at origin + n / 48000 s. Sound that comes late or not at all leaves a gap
// for the receiver to fill with silence. A removed source or lost server is announced once; capture
// then ends.
class PulseMicrophone {
public:
    static constexpr int sampleRate = 48000;

    struct Reports {
        // On the sound server's thread: interleaved samples, the first one's place.
        std::function<void(std::vector<float> samples, std::int64_t firstSample)> samples;
        std::function<void(const QString& name)> sourceRemoved;
    };

    // `sourceId` empty for the server's default source.
    [[nodiscard]] static Result<std::unique_ptr<PulseMicrophone>, PulseError>
    open(const QString& sourceId, ContinuousInstant origin, Reports reports);
    ~PulseMicrophone();

    [[nodiscard]] int channels() const { return m_channels; }
    [[nodiscard]] const QString& sourceName() const { return m_sourceName; }

private:
    PulseMicrophone() = default;
    static void readable(pa_stream* stream, std::size_t bytes, void* self);
    static void stateChanged(pa_stream* stream, void* self);
    void announceRemoval();

    std::unique_ptr<PulseConnection> m_connection;
    std::unique_ptr<PulseSourceWatcher> m_watcher;
    pa_stream* m_stream = nullptr;
    QString m_sourceName;
    int m_channels = 1;
    std::unique_ptr<MicrophoneTimeline> m_timeline;
    Reports m_reports;
    std::atomic<bool> m_announced{false};
};

} // namespace vimble
