#pragma once

#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/OneShot.h"
#include "Platform/Async/TaskHandle.h"
#include "Platform/Files/PlatformFiles.h"
#include "VimbleRecording/RecordingStreamSession.h"

#include <chrono>
#include <memory>
#include <optional>

namespace vimble {

// One recorded stretch: a segment writer on the session's stream that writes one file, named
// under a folder descriptor that the segment holds. start() returns once the writer has really
// begun writing, finish() once the file is complete; each waits at most 20 seconds for the
// writer's report. The first outcome is final. Main thread; held through a shared_ptr so that
// reports and timers can hold it weakly.
class RecordingSegment : public std::enable_shared_from_this<RecordingSegment> {
public:
    using Outcome = Result<void, RecordingFailure>;
    static constexpr std::chrono::seconds confirmationDeadline{20};

    [[nodiscard]] static std::shared_ptr<RecordingSegment>
    create(std::shared_ptr<RecordingStreamSession> session,
           std::shared_ptr<const files::UniqueFd> folder, QByteArray name,
           ContinuousClock& clock = systemContinuousClock());

    // The file's name in the folder it was made for.
    [[nodiscard]] const QByteArray& name() const { return m_name; }
    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] bool isAttached() const { return m_attached; }

    // Failures met while nobody waits (the writer fails mid-stretch, a deadline runs out).
    // Cancellation never reaches it.
    std::function<void(RecordingFailure)> onFailure;

    // Throws CancellationError when `token` is cancelled while waiting: the writer is then
    // detached and the session stopped.
    [[nodiscard]] QCoro::Task<Outcome> start(CancellationToken token = {});
    // Throws CancellationError when the segment was cancelled.
    [[nodiscard]] QCoro::Task<Outcome> finish();
    // Never fails; always ends with the session stopped.
    [[nodiscard]] QCoro::Task<> cancel();

private:
    // The one final outcome: success, a failure, or cancellation.
    struct Terminal {
        std::optional<RecordingFailure> failure;
        bool cancelled = false;
    };

    RecordingSegment(std::shared_ptr<RecordingStreamSession> session,
                     std::shared_ptr<const files::UniqueFd> folder, QByteArray name,
                     ContinuousClock& clock);
    void complete(Terminal outcome, bool notify);
    void writerStarted();
    void restartTimer();
    void startCancelling();
    [[nodiscard]] static Outcome outcomeOf(const Terminal& terminal);
    [[nodiscard]] Executor& executor() const { return m_session->executor(); }

    std::shared_ptr<const files::UniqueFd> m_folder;
    QByteArray m_name;
    std::shared_ptr<RecordingStreamSession> m_session;
    ContinuousClock& m_clock;
    std::shared_ptr<SegmentWriter> m_writer;
    bool m_started = false;
    bool m_attached = false;
    std::optional<Terminal> m_terminal;
    std::optional<OneShot<Terminal>> m_startWaiter;
    std::optional<OneShot<Terminal>> m_finishWaiter;
    TaskHandle<> m_deadline;
};

} // namespace vimble
