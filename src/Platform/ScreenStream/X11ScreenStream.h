#pragma once

#include "Platform/Async/WorkerThread.h"
#include "Platform/Files/PlatformFiles.h"
#include "Platform/Media/MediaEngine.h"
#include "Platform/ScreenStream/ScreenStream.h"

#include <atomic>
#include <memory>
#include <vector>

namespace vimble {

class X11SegmentWriter;
class PulseMicrophone;

// The screen stream on X11: a grab loop on a thread and X connection of its own that reads the
// root through shared memory at the frame rate (absolute deadlines; a tick missed by the grab or
// an encoder counts as dropped), draws the pointer (XFixes) and click rings (XInput2 raw
// presses), converts to YUV once and hands each frame to every attached writer. The microphone
// runs beside it on the stream's clock.
class X11ScreenStream final : public ScreenStream {
public:
    // The encoders and the converter come from `media`, which outlives the stream.
    X11ScreenStream(MediaEngine& media, ScreenStreamConfiguration configuration);
    ~X11ScreenStream() override;

    void setStopHandler(StopHandler handler) override;
    void startCapture(Completion done) override;
    void stopCapture(Completion done) override;
    std::shared_ptr<SegmentWriter> makeSegmentWriter(int folderFd, const QByteArray& name,
                                                     SegmentWriterReports reports) override;
    Result<void, ScreenStreamError>
    addSegmentWriter(const std::shared_ptr<SegmentWriter>& writer) override;
    Result<void, ScreenStreamError>
    removeSegmentWriter(const std::shared_ptr<SegmentWriter>& writer) override;

    // Ticks that reached no writer since the start.
    [[nodiscard]] std::int64_t droppedFrames() const { return m_dropped.load(); }
    // Announced once when the microphone goes away; the sound goes on as silence.
    void setMicrophoneRemovedHandler(std::function<void(const QString& name)> handler);

    struct Shared;

private:
    void grabLoop(const WorkerThread& thread, const Completion& started);
    // Hands one tick's picture to every writer; `repeat` when it is the last picture again.
    void deliver(const SharedYuvFrame& frame, std::int64_t tick, bool repeat);
    void stopWith(ScreenStreamStop stop);

    MediaEngine& m_media;
    ScreenStreamConfiguration m_configuration;
    std::shared_ptr<Shared> m_shared;
    std::atomic<std::int64_t> m_dropped{0};
    std::unique_ptr<PulseMicrophone> m_microphone;
    std::unique_ptr<WorkerThread> m_thread;
};

// A segment of an X11ScreenStream: its file and encoder.
class X11SegmentWriter final : public SegmentWriter {
public:
    X11SegmentWriter(files::UniqueFd folder, QByteArray name, SegmentWriterReports reports);
    ~X11SegmentWriter() override;
    QByteArray name() const override { return m_name; }
    // Frames handed to the encoder.
    [[nodiscard]] std::int64_t frames() const { return m_frames.load(); }
    // Before it is added: the segment takes this many ticks of the stream from its first frame on
    // and then ends as if removed, so that its length is stream time whatever the caller's
    // thread is doing at that moment.
    void limitTicks(std::int64_t ticks) { m_tickLimit = ticks; }

private:
    friend class X11ScreenStream;
    files::UniqueFd m_folder;
    QByteArray m_name;
    SegmentWriterReports m_reports;
    std::unique_ptr<MediaEngine::Encoder> m_encoder;
    std::atomic<std::int64_t> m_frames{0};
    std::int64_t m_tickLimit = 0; // none
    // Grab thread only: the first tick handed over, -1 before it.
    std::int64_t m_firstTick = -1;
};

} // namespace vimble
