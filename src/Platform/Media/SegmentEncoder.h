#pragma once

#include "Platform/Async/WorkerThread.h"
#include "Platform/Media/MediaEngine.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vimble {

// One fragmented MP4 segment: H.264 (x264 veryfast, crf 23, a keyframe each second) and AAC-LC,
// each fragment written out as it closes, so a crash leaves a playable file. Frames and sound
// are queued (bounded) for the encoder's own thread. Timestamps start at 0 with the first frame;
// the sound starts and ends with the video, gaps filled with silence.
class SegmentEncoder final : public MediaEngine::Encoder {
public:
    // Takes the descriptor of a freshly created file. Nothing is written before the first frame.
    SegmentEncoder(int fd, SegmentEncoderSettings settings, SegmentEncoderReports reports);
    ~SegmentEncoder() override;
    SegmentEncoder(const SegmentEncoder&) = delete;
    SegmentEncoder& operator=(const SegmentEncoder&) = delete;

    // The frame shown from stream tick `tick` on. False when the queue is full: the tick counts
    // as dropped.
    bool pushVideo(SharedYuvFrame frame, std::int64_t tick) override;
    // Frames the queue holds at most: a second's worth absorbs a busy moment of the machine,
    // within a memory budget for large pictures.
    [[nodiscard]] std::size_t maxQueuedFrames() const override { return m_maxQueuedFrames; }
    // Interleaved float samples; `firstSample` counts 48 kHz samples from the stream's tick 0.
    void pushAudio(std::vector<float> samples, std::int64_t firstSample) override;
    // Ends the segment after what was queued; `finished` (or `failed`) follows.
    void finish() override;
    // Abandons the segment: the thread ends without further reports.
    void abandon() override;

private:
    struct Item {
        SharedYuvFrame frame;
        std::int64_t tick = 0;
        std::vector<float> samples;
        std::int64_t firstSample = 0;
    };
    struct Queue {
        std::deque<Item> items;
        std::size_t frames = 0;
        bool finishing = false;
        bool abandoned = false;
    };
    class Muxer;

    void run();

    SegmentEncoderSettings m_settings;
    SegmentEncoderReports m_reports;
    int m_fd;
    std::size_t m_maxQueuedFrames;
    Guarded<Queue> m_queue;
    WorkerThread m_thread;
};

} // namespace vimble
