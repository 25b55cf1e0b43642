/*
 * Drives one segment writer on a shared stream session through attach, start and finish. It turns
 * the writer's reports and a 20-second deadline into one final Terminal. The reports come on
 * encoder threads and are reposted to the session's executor through weak pointers, so a report
 * that arrives after the segment is destroyed does nothing. complete() stores the first outcome,
 * wakes whichever waiter is pending and passes failures nobody awaits to onFailure. Every later
 * outcome is ignored.
 */
#include "VimbleRecording/RecordingSegment.h"

namespace vimble {

// The constructor is private, so the shared_ptr is built from a raw new rather than make_shared.
// Shared ownership is required because shared_from_this and weak_from_this are used throughout.
std::shared_ptr<RecordingSegment>
RecordingSegment::create(std::shared_ptr<RecordingStreamSession> session,
                         std::shared_ptr<const files::UniqueFd> folder, QByteArray name,
                         ContinuousClock& clock) {
    return std::shared_ptr<RecordingSegment>(
        new RecordingSegment(std::move(session), std::move(folder), std::move(name), clock));
}

RecordingSegment::RecordingSegment(std::shared_ptr<RecordingStreamSession> session,
                                   std::shared_ptr<const files::UniqueFd> folder, QByteArray name,
                                   ContinuousClock& clock)
    : m_folder(std::move(folder))
    , m_name(std::move(name))
    , m_session(std::move(session))
    , m_clock(clock) {}

// Cancellation is thrown rather than returned, so callers see it as CancellationError. An empty
// Terminal means success.
RecordingSegment::Outcome RecordingSegment::outcomeOf(const Terminal& terminal) {
    if (terminal.cancelled) {
        throw CancellationError();
    }
    if (terminal.failure) {
        return *terminal.failure;
    }
    return {};
}

QCoro::Task<RecordingSegment::Outcome> RecordingSegment::start(CancellationToken token) {
    // Writer reports come on the encoder's threads: hand them over, holding the segment weakly.
    const std::weak_ptr<RecordingSegment> weak = weak_from_this();
    // The executor is captured by pointer so that a report can still be posted after the segment
    // is gone. The weak lock then drops it.
    Executor* const target = &executor();
    auto onMain = [weak, target](std::function<void(RecordingSegment&)> step) {
        target->post([weak, step = std::move(step)] {
            if (auto self = weak.lock()) {
                step(*self);
            }
        });
    };
    SegmentWriterReports reports;
    // A finished report goes through complete() with notify. If no started report came first,
    // complete() turns it into noFrames.
    reports.started = [onMain] { onMain([](RecordingSegment& self) { self.writerStarted(); }); };
    reports.finished = [onMain] {
        onMain([](RecordingSegment& self) { self.complete({}, true); });
    };
    reports.failed = [onMain](ScreenStreamError error) {
        onMain([error](RecordingSegment& self) { self.complete({RecordingFailure(error)}, true); });
    };
    // When the segment has no folder, the writer is given -1 as the folder descriptor.
    m_writer = m_session->stream().makeSegmentWriter(m_folder ? m_folder->get() : -1, m_name,
                                                     std::move(reports));

    // A refusal is returned as it is, with no Terminal stored and m_attached left false. The
    // session refuses once it is stopping, stopped or failed, and also passes on the stream's own
    // errors.
    const Outcome attached = m_session->addSegmentWriter(m_writer);
    if (!attached) {
        co_return attached;
    }
    m_attached = true;

    // Keeps the segment alive for the detached startStream task even if the caller drops its
    // pointer.
    const auto self = shared_from_this();
    // Posted to the executor so that the segment's state is read on its own thread. A start that
    // has already begun is left for the stop to close.
    const CancellationRegistration registration = token.onCancel([weak, target] {
        target->post([weak] {
            // A cancellation that comes after the writer began is too late to undo the start:
            // the stretch is recorded, and whoever stops the recording closes it.
            auto segment = weak.lock();
            if (segment && !segment->m_started) {
                segment->complete({std::nullopt, true}, false);
                segment->startCancelling();
            }
        });
    });
    // Checked after the handler is registered, so a cancellation that happened before start()
    // still ends it here.
    if (token.isCancelled()) {
        throw CancellationError();
    }

    // The OneShot is copied before the wait because writerStarted() and complete() reset
    // m_startWaiter as they deliver.
    m_startWaiter.emplace(executor());
    const OneShot<Terminal> waiter = *m_startWaiter;
    // Starts the 20-second wait for the writer's started report; when it runs out,
    // callbackDeadline is recorded.
    restartTimer();
    auto startStream = [self]() -> QCoro::Task<> {
        try {
            const Outcome started = co_await self->m_session->start();
            // A failed session start becomes the outcome. If the start succeeds after the segment
            // has already failed, for example on the deadline, the segment cancels so the stream
            // does not keep running.
            if (!started) {
                self->complete({started.error()}, true);
            } else if (self->m_terminal && !self->m_terminal->cancelled &&
                       self->m_terminal->failure) {
                co_await self->cancel();
            }
        } catch (const CancellationError&) {
            // The session throws this when a stop arrived while it was starting. It is recorded as
            // cancellation and not passed to onFailure.
            self->complete({std::nullopt, true}, false);
        }
    };
    startTask(std::move(startStream), executor());
    // Woken by the first of three: writerStarted (success), complete (failure or deadline), or the
    // cancellation handler.
    co_return outcomeOf(co_await waiter.wait());
}

// An outcome that is already recorded is returned again without touching the writer.
QCoro::Task<RecordingSegment::Outcome> RecordingSegment::finish() {
    if (m_terminal) {
        co_return outcomeOf(*m_terminal);
    }
    // Reached only when start() was never called, because start() creates the writer before it
    // attaches it.
    if (!m_writer) {
        co_return RecordingError::outputFailure;
    }
    m_finishWaiter.emplace(executor());
    const OneShot<Terminal> waiter = *m_finishWaiter;
    // The deadline now covers the wait for the finished or failed report.
    restartTimer();
    if (m_attached) {
        if (m_session->state() == RecordingStreamSession::State::stopped) {
            // The stream ended and took its writers with it; only their reports are left.
            m_attached = false;
        } else {
            // If detaching fails, that error becomes the final outcome at once and wakes the
            // waiter below.
            const Outcome removed = m_session->removeSegmentWriter(m_writer);
            if (removed) {
                m_attached = false;
            } else {
                complete({removed.error()}, true);
            }
        }
    }
    // If the writer never reported a start, the finished report still yields noFrames.
    co_return outcomeOf(co_await waiter.wait());
}

// Cancellation is recorded first, so later reports and the deadline are ignored. The segment then
// detaches and stops the session. The stop's result and any CancellationError from it are
// discarded, which is why cancel() does not fail.
QCoro::Task<> RecordingSegment::cancel() {
    const auto self = shared_from_this();
    complete({std::nullopt, true}, false);
    if (m_attached && m_writer) {
        (void)m_session->removeSegmentWriter(m_writer);
        m_attached = false;
    }
    try {
        (void)co_await m_session->stop();
    } catch (const CancellationError&) {
    }
}

// Runs cancel() as a detached task, for posted callbacks that cannot await it.
void RecordingSegment::startCancelling() {
    auto run = [self = shared_from_this()]() -> QCoro::Task<> { co_await self->cancel(); };
    startTask(std::move(run), executor());
}

// The first call wins. A success from a writer that never reported a start becomes noFrames: a
// finished report without a started report gives Terminal{noFrames}, which wakes the waiters and,
// with notify, goes to onFailure. Cancelled outcomes never reach onFailure.
void RecordingSegment::complete(Terminal outcome, bool notify) {
    if (m_terminal) {
        return;
    }
    if (!outcome.cancelled && !outcome.failure && !m_started) {
        outcome.failure = RecordingError::noFrames;
    }
    m_terminal = outcome;
    m_deadline.cancel();
    m_deadline = {};
    if (m_startWaiter) {
        m_startWaiter->deliver(outcome);
        m_startWaiter.reset();
    }
    if (m_finishWaiter) {
        m_finishWaiter->deliver(outcome);
        m_finishWaiter.reset();
    }
    if (notify && !outcome.cancelled && outcome.failure && onFailure) {
        onFailure(*outcome.failure);
    }
}

// Before any outcome, a start is a success. It stops the deadline and wakes start() with an empty
// Terminal but does not store it, so finish() can still record the real end.
void RecordingSegment::writerStarted() {
    if (!m_terminal) {
        m_started = true;
        m_deadline.cancel();
        m_deadline = {};
        if (m_startWaiter) {
            m_startWaiter->deliver({});
            m_startWaiter.reset();
        }
        return;
    }
    if (m_terminal->cancelled || m_terminal->failure) {
        // Too late: the writer began after the segment gave up; nothing may keep recording.
        startCancelling();
    }
}

// Replaces any running deadline. Cancelling the sleep ends the task quietly, and the weak pointer
// makes a timer that outlives the segment do nothing.
void RecordingSegment::restartTimer() {
    m_deadline.cancel();
    const std::weak_ptr<RecordingSegment> weak = weak_from_this();
    auto wait = [weak, clock = &m_clock](CancellationToken token) -> QCoro::Task<> {
        try {
            co_await clock->sleep(confirmationDeadline, token);
        } catch (const CancellationError&) {
            co_return;
        }
        if (auto self = weak.lock()) {
            self->complete({RecordingError::callbackDeadline}, true);
        }
    };
    m_deadline = startTask(std::move(wait), executor());
}

} // namespace vimble
