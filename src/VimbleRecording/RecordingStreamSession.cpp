/*
 * Wraps a ScreenStream's callback-based capture start and stop in shared tasks and a state
 * machine. The normal path is idle, starting, running, stopping, stopped, and failed marks stream
 * errors. start() and stop() each launch their run once, and every later caller awaits that run's
 * TaskHandle. The stream's own stop reports are reposted to the executor through a weak pointer
 * and handled by streamStopped(), which sets the state and calls onFailure or onExternalStop.
 */
#include "VimbleRecording/RecordingStreamSession.h"

#include "Platform/Async/OneShot.h"

namespace vimble {
namespace {

using StreamResult = Result<void, ScreenStreamError>;

// Turns a completion callback into an awaitable. A copy of the OneShot inside the callback
// delivers the result, and the coroutine awaits it.
QCoro::Task<StreamResult>
awaitCompletion(Executor& executor, const std::function<void(ScreenStream::Completion)>& call) {
    OneShot<StreamResult> done(executor);
    call([done](StreamResult result) { done.deliver(std::move(result)); });
    co_return co_await done.wait();
}

} // namespace

std::shared_ptr<RecordingStreamSession>
RecordingStreamSession::create(std::shared_ptr<ScreenStream> stream, Executor& executor) {
    std::shared_ptr<RecordingStreamSession> session(
        new RecordingStreamSession(std::move(stream), executor));
    std::weak_ptr<RecordingStreamSession> weak = session;
    // The handler is installed once the shared_ptr exists so it can hold the session weakly. A
    // report that arrives after the session is destroyed is dropped.
    session->m_stream->setStopHandler([weak, &executor](ScreenStreamStop stop) {
        executor.post([weak, stop] {
            if (auto self = weak.lock()) {
                self->streamStopped(stop);
            }
        });
    });
    return session;
}

RecordingStreamSession::RecordingStreamSession(std::shared_ptr<ScreenStream> stream,
                                               Executor& executor)
    : m_stream(std::move(stream))
    , m_executor(executor) {}

QCoro::Task<RecordingStreamSession::Outcome> RecordingStreamSession::start() {
    // Before the shared run: a start after a stop request fails at once even while an earlier
    // start is still under way.
    if (m_state == State::stopping || m_state == State::stopped || m_state == State::failed) {
        co_return RecordingError::cancelled;
    }
    // Only the first start() creates the run, and every later call shares its result. startCount
    // counts these runs, not the calls.
    if (!m_startTask.valid()) {
        m_state = State::starting;
        ++m_startCount;
        auto run = [self = shared_from_this()]() -> QCoro::Task<Outcome> {
            co_return co_await self->runStart();
        };
        m_startTask = startTask(std::move(run), m_executor);
    }
    const TaskHandle<Outcome> task = m_startTask;
    co_return co_await task.result();
}

QCoro::Task<RecordingStreamSession::Outcome> RecordingStreamSession::runStart() {
    const StreamResult started = co_await awaitCompletion(
        m_executor, [this](ScreenStream::Completion done) { m_stream->startCapture(done); });
    // A session that has already reached stopped keeps that state. Otherwise the failed start
    // marks it failed.
    if (!started) {
        if (m_state != State::stopped) {
            m_state = State::failed;
        }
        co_return RecordingFailure(started.error());
    }
    // If stop() came in while the capture was starting, the state is stopping rather than
    // starting. The capture that just began is stopped again, and the start's callers get
    // CancellationError.
    if (m_state == State::starting) {
        m_state = State::running;
        co_return Outcome();
    }
    // A stop or a stream report came in meanwhile: the capture just begun must end too.
    (void)co_await awaitCompletion(
        m_executor, [this](ScreenStream::Completion done) { m_stream->stopCapture(done); });
    if (m_state != State::stopped) {
        m_state = State::failed;
    }
    throw CancellationError();
}

QCoro::Task<RecordingStreamSession::Outcome> RecordingStreamSession::stop() {
    // Stopping a session that never started goes straight to stopped without touching the stream,
    // so a later start() returns cancelled.
    if (!m_stopTask.valid()) {
        if (m_state == State::stopped) {
            co_return Outcome();
        }
        if (m_state == State::idle) {
            m_state = State::stopped;
            co_return Outcome();
        }
        // stopping is set before the run begins, so start() and addSegmentWriter() refuse from
        // here on and runStart notices the change.
        m_state = State::stopping;
        auto run = [self = shared_from_this()]() -> QCoro::Task<Outcome> {
            co_return co_await self->runStop();
        };
        m_stopTask = startTask(std::move(run), m_executor);
    }
    const TaskHandle<Outcome> task = m_stopTask;
    co_return co_await task.result();
}

QCoro::Task<RecordingStreamSession::Outcome> RecordingStreamSession::runStop() {
    const StreamResult stopped = co_await awaitCompletion(
        m_executor, [this](ScreenStream::Completion done) { m_stream->stopCapture(done); });
    // The state becomes stopped even when stopCapture reports an error; the error is only returned
    // to the callers.
    m_state = State::stopped;
    if (!stopped) {
        co_return RecordingFailure(stopped.error());
    }
    co_return Outcome();
}

RecordingStreamSession::Outcome
RecordingStreamSession::addSegmentWriter(const std::shared_ptr<SegmentWriter>& writer) {
    // Refuses new writers once a stop has begun or the stream has ended or failed.
    if (m_state == State::stopping || m_state == State::stopped || m_state == State::failed) {
        return RecordingError::cancelled;
    }
    const StreamResult added = m_stream->addSegmentWriter(writer);
    if (!added) {
        return RecordingFailure(added.error());
    }
    return {};
}

RecordingStreamSession::Outcome
RecordingStreamSession::removeSegmentWriter(const std::shared_ptr<SegmentWriter>& writer) {
    // Not gated on state, so a writer can still be detached while the session is stopping.
    const StreamResult removed = m_stream->removeSegmentWriter(writer);
    if (!removed) {
        return RecordingFailure(removed.error());
    }
    return {};
}

// Stops the session asked for itself are ignored. A report with reason error marks the session
// failed and calls onFailure. Any other reason marks it stopped and calls onExternalStop.
void RecordingStreamSession::streamStopped(const ScreenStreamStop& stop) {
    if (m_state == State::stopping || m_state == State::stopped) {
        return;
    }
    if (stop.reason == ScreenStreamStopReason::error) {
        m_state = State::failed;
        if (onFailure) {
            onFailure(stop.error);
        }
        return;
    }
    m_state = State::stopped;
    if (onExternalStop) {
        onExternalStop();
    }
}

} // namespace vimble
