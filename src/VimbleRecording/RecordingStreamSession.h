#pragma once

#include "Platform/Async/Executor.h"
#include "Platform/Async/TaskHandle.h"
#include "Platform/ScreenStream/ScreenStream.h"
#include "VimbleRecording/RecordingError.h"

#include <functional>
#include <memory>

namespace vimble {

// The one screen stream of a recording and the guard of its life: start and stop each run at
// most once and every caller shares that run's outcome; stops the stream makes by itself go to
// onExternalStop (display lost) or onFailure (everything else). Used for one recording only.
// Main thread (the executor's thread); held through a shared_ptr so stream reports can hold it
// weakly.
class RecordingStreamSession : public std::enable_shared_from_this<RecordingStreamSession> {
public:
    enum class State { idle, starting, running, stopping, stopped, failed };
    using Outcome = Result<void, RecordingFailure>;

    [[nodiscard]] static std::shared_ptr<RecordingStreamSession>
    create(std::shared_ptr<ScreenStream> stream, Executor& executor = mainExecutor());

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] int startCount() const { return m_startCount; }
    [[nodiscard]] ScreenStream& stream() const { return *m_stream; }
    [[nodiscard]] Executor& executor() const { return m_executor; }

    std::function<void(RecordingFailure)> onFailure;
    std::function<void()> onExternalStop;

    // `cancelled` once a stop was asked for or the stream ended; CancellationError when a stop
    // came in while the stream was starting.
    [[nodiscard]] QCoro::Task<Outcome> start();
    [[nodiscard]] QCoro::Task<Outcome> stop();

    // `cancelled` once stopping, stopped or failed; the stream's own errors otherwise.
    [[nodiscard]] Outcome addSegmentWriter(const std::shared_ptr<SegmentWriter>& writer);
    [[nodiscard]] Outcome removeSegmentWriter(const std::shared_ptr<SegmentWriter>& writer);

private:
    RecordingStreamSession(std::shared_ptr<ScreenStream> stream, Executor& executor);
    QCoro::Task<Outcome> runStart();
    QCoro::Task<Outcome> runStop();
    void streamStopped(const ScreenStreamStop& stop);

    std::shared_ptr<ScreenStream> m_stream;
    Executor& m_executor;
    State m_state = State::idle;
    int m_startCount = 0;
    TaskHandle<Outcome> m_startTask;
    TaskHandle<Outcome> m_stopTask;
};

} // namespace vimble
