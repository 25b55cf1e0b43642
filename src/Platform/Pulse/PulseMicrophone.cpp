/*
 * Opens one microphone and streams it. open makes a connection, asks the server for the named
 * source and refuses monitors. It then starts a source watcher and creates a 48 kHz float record
 * stream, and blocks until the stream is ready. readable runs on the loop's thread. It copies each
 * fragment, places it with MicrophoneTimeline and passes samples and position to the reports. The
 * watcher (removal or loss) and the stream's state callback both lead to announceRemoval, which
 * reports only the first time.
 */
#include "Platform/Pulse/PulseMicrophone.h"

#include "Platform/Pulse/PulseLibrary.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vimble {
namespace {

struct SourceFacts {
    PulseConnection* connection = nullptr;
    QString name;
    int channels = 0;
    bool found = false;
};

// A monitor leaves found false, so open turns it into unknownSource. Channels are clamped to 1..2:
// a six-channel source is recorded as two.
void readSource(pa_context*, const pa_source_info* info, int endOfList, void* data) {
    auto* facts = static_cast<SourceFacts*>(data);
    if (endOfList != 0 || info == nullptr) {
        facts->connection->signal();
        return;
    }
    if (info->monitor_of_sink == PA_INVALID_INDEX) {
        facts->found = true;
        facts->name = QString::fromUtf8(info->name);
        facts->channels = std::clamp<int>(info->sample_spec.channels, 1, 2);
    }
}

} // namespace

Result<std::unique_ptr<PulseMicrophone>, PulseError>
PulseMicrophone::open(const QString& sourceId, ContinuousInstant origin, Reports reports) {
    auto connection = PulseConnection::open();
    if (!connection) {
        return failure(connection.error());
    }
    std::unique_ptr<PulseMicrophone> microphone(new PulseMicrophone);
    microphone->m_connection = std::move(*connection);
    microphone->m_timeline = std::make_unique<MicrophoneTimeline>(origin, sampleRate);
    microphone->m_reports = std::move(reports);
    PulseConnection& c = *microphone->m_connection;

    // "@DEFAULT_SOURCE@" names the default; a monitor is refused like an unknown name.
    const QByteArray wanted =
        sourceId.isEmpty() ? QByteArrayLiteral("@DEFAULT_SOURCE@") : sourceId.toUtf8();
    SourceFacts facts{&c, {}, 0, false};
    {
        PulseConnection::Lock lock(c);
        if (!c.wait(pulse().pa_context_get_source_info_by_name(c.context(), wanted.constData(),
                                                               &readSource, &facts))) {
            // A failed query on a live connection falls through to the found check and becomes
            // unknownSource.
            if (!c.isReady()) {
                return failure(PulseError::serverUnavailable);
            }
        }
    }
    if (!facts.found) {
        return failure(PulseError::unknownSource);
    }
    microphone->m_sourceName = facts.name;
    microphone->m_channels = facts.channels;
    PulseMicrophone* self = microphone.get();
    // The watcher reports every source that goes, so only this source's name is taken as its
    // removal.
    microphone->m_watcher = std::make_unique<PulseSourceWatcher>(c, [self](const QString& name) {
        if (name == self->m_sourceName) {
            self->announceRemoval();
        }
    });

    // Declared after microphone, so a failing return releases the lock before the microphone's
    // destructor locks it again.
    PulseConnection::Lock lock(c);
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, sampleRate, std::uint8_t(facts.channels)};
    self->m_stream = pulse().pa_stream_new(c.context(), "Recording", &spec, nullptr);
    if (self->m_stream == nullptr) {
        return failure(PulseError::streamFailed);
    }
    pulse().pa_stream_set_read_callback(self->m_stream, &PulseMicrophone::readable, self);
    pulse().pa_stream_set_state_callback(self->m_stream, &PulseMicrophone::stateChanged, self);
    // A fragment size of 20 ms of audio: 960 frames, so 3840 bytes mono or 7680 stereo in 32-bit
    // floats. The other buffer fields are -1, leaving them to the server. With
    // PA_STREAM_ADJUST_LATENCY the server sizes the source's latency to this fragment. The timing
    // flags let pa_stream_get_latency answer from interpolated timing.
    const std::uint32_t fragmentBytes =
        std::uint32_t(pulse().pa_usec_to_bytes(20'000, &spec)); // ~20 ms
    const pa_buffer_attr attributes{std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1),
                                    std::uint32_t(-1), fragmentBytes};
    const QByteArray source = facts.name.toUtf8();
    if (pulse().pa_stream_connect_record(self->m_stream, source.constData(), &attributes,
                                         pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY |
                                                           PA_STREAM_AUTO_TIMING_UPDATE |
                                                           PA_STREAM_INTERPOLATE_TIMING)) < 0) {
        return failure(PulseError::streamFailed);
    }
    // stateChanged signals on each state change; this wait releases the lock while it sleeps, so
    // the loop can run.
    for (;;) {
        const pa_stream_state_t state = pulse().pa_stream_get_state(self->m_stream);
        if (state == PA_STREAM_READY) {
            break;
        }
        if (!PA_STREAM_IS_GOOD(state)) {
            return failure(PulseError::streamFailed);
        }
        pulse().pa_threaded_mainloop_wait(c.mainloop());
    }
    return microphone;
}

PulseMicrophone::~PulseMicrophone() {
    // The watcher goes first, so no removal report reaches this object while the stream is torn
    // down.
    m_watcher.reset();
    if (m_stream != nullptr && m_connection) {
        PulseConnection::Lock lock(*m_connection);
        // Clearing the callbacks before disconnecting keeps the loop from calling into an object
        // being destroyed.
        pulse().pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pulse().pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pulse().pa_stream_disconnect(m_stream);
        pulse().pa_stream_unref(m_stream);
    }
}

void PulseMicrophone::announceRemoval() {
    // exchange lets only the first call through, whichever path reports first.
    if (!m_announced.exchange(true) && m_reports.sourceRemoved) {
        m_reports.sourceRemoved(m_sourceName);
    }
}

void PulseMicrophone::stateChanged(pa_stream* stream, void* self) {
    auto* microphone = static_cast<PulseMicrophone*>(self);
    const pa_stream_state_t state = pulse().pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        microphone->announceRemoval();
    }
    // Wakes open's loop, which is waiting for the stream to become ready or fail.
    microphone->m_connection->signal();
}

void PulseMicrophone::readable(pa_stream* stream, std::size_t, void* self) {
    auto* microphone = static_cast<PulseMicrophone*>(self);
    // Read once per callback, so every fragment drained in this call shares the same read instant.
    const ContinuousInstant now = BootClock::now();
    for (;;) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        // Drains every fragment the server has; a zero size means none is left.
        if (pulse().pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
            return;
        }
        if (data == nullptr) { // a hole in the server's buffer
            pulse().pa_stream_drop(stream);
            continue;
        }
        // The peeked memory belongs to the server and is dropped right after the copy, so the
        // samples are kept in a vector of their own.
        const std::size_t count = bytes / sizeof(float);
        std::vector<float> samples(count);
        std::memcpy(samples.data(), data, count * sizeof(float));
        pulse().pa_stream_drop(stream);

        // The fragment's last sample was heard `latency` ago; a monitor's latency is negative
        // (a sink's sound is read before it is played).
        pa_usec_t latency = 0;
        int negative = 0;
        // On failure the latency is taken as zero, and the fragment is placed as if it were heard
        // at the read.
        if (pulse().pa_stream_get_latency(stream, &latency, &negative) < 0) {
            latency = 0;
        }
        const auto signedLatency = std::chrono::microseconds(negative != 0 ? -std::int64_t(latency)
                                                                           : std::int64_t(latency));
        // Interleaved samples: 1920 floats in stereo are 960 frames.
        const std::int64_t frames = std::int64_t(count) / microphone->m_channels;
        const std::int64_t first = microphone->m_timeline->place(now, signedLatency, frames);
        if (microphone->m_reports.samples) {
            microphone->m_reports.samples(std::move(samples), first);
        }
    }
}

} // namespace vimble
