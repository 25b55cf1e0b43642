/*
 * Queues delayed removals of drag folders, and the start-up stale-file sweep, as tasks on an
 * executor. The scheduler and every job share one State. Each job holds that State and its lease,
 * so both stay alive until the job ends, even after the scheduler is gone. Cancelling the shutdown
 * source, in the destructor or in stop(), wakes sleeping jobs, and they end without removing their
 * folder. pending counts each job from the moment it is scheduled until it ends.
 */
#include "CaptureInfrastructure/DragRemovalScheduler.h"

#include "CaptureInfrastructure/DragTransfer.h"
#include "CaptureInfrastructure/StaleFileSweep.h"
#include "Platform/Async/TaskGroup.h"
#include "Platform/Async/ThreadPool.h"

#include <QDateTime>
#include <QDir>

#include <atomic>

namespace vimble {

// Reference-counted state shared with every job. Removers reach it only through a weak pointer.
struct DragRemovalScheduler::State {
    State(ContinuousClock& clock, Executor& executor)
        : clock(clock)
        , executor(executor)
        , tasks(executor) {}

    ContinuousClock& clock;
    Executor& executor;
    CancellationSource shutdown;
    // Raised before a job is posted and lowered by the job's PendingMark. A job therefore counts
    // from schedule() on, even before the executor runs it.
    std::atomic<int> pending = 0;
    // Used on the executor's thread only.
    TaskGroup tasks;
};

namespace {

using State = DragRemovalScheduler::State;

// Counts a scheduled job until its end, however it ends.
struct PendingMark {
    explicit PendingMark(std::shared_ptr<State> state)
        : state(std::move(state)) {}
    // Runs however the coroutine ends: by returning, by cancellation or by an exception.
    ~PendingMark() { --state->pending; }
    PendingMark(const PendingMark&) = delete;
    PendingMark& operator=(const PendingMark&) = delete;
    std::shared_ptr<State> state;
};

} // namespace

DragRemovalScheduler::DragRemovalScheduler(ContinuousClock& clock, Executor& executor)
    : m_state(std::make_shared<State>(clock, executor)) {}

DragRemovalScheduler::~DragRemovalScheduler() {
    // Only cancels. Running jobs keep State alive and finish on their own.
    m_state->shutdown.cancel();
}

int DragRemovalScheduler::pendingCount() const {
    return m_state->pending.load();
}

QCoro::Task<> DragRemovalScheduler::stop() {
    // The local copy keeps State alive across the await, even if the scheduler is destroyed
    // meanwhile.
    const std::shared_ptr<State> state = m_state;
    state->shutdown.cancel();
    co_await state->tasks.finished();
}

namespace {

void scheduleOn(const std::shared_ptr<State>& state, const QString& directory,
                DragRemovalScheduler::LeasePtr lease, ContinuousDuration delay) {
    // This check comes before the state check, so a zero delay removes the folder now, even
    // through a remover whose scheduler is gone.
    if (delay <= ContinuousDuration::zero()) {
        ArtifactTransfer::removeDragFolder(directory);
        return;
    }
    // A null state means a remover has outlived its scheduler. After shutdown nothing new is
    // queued, and the folder is left to the start-up sweep.
    if (!state || state->shutdown.isCancelled()) {
        return;
    }
    ++state->pending;
    // The task group is used only on the executor's thread, so starting the task is posted there.
    state->executor.post([state, directory, lease = std::move(lease), delay] {
        state->tasks.start([state, directory, lease, delay](CancellationToken) -> QCoro::Task<> {
            const PendingMark mark(state);
            try {
                co_await state->clock.sleep(delay, state->shutdown.token());
            } catch (const CancellationError&) {
                // Shut down first: the start-up sweep removes the folder.
                co_return;
            }
            ArtifactTransfer::removeDragFolder(directory);
        });
    });
}

} // namespace

void DragRemovalScheduler::schedule(const QString& directory, LeasePtr lease,
                                    ContinuousDuration delay) {
    scheduleOn(m_state, directory, std::move(lease), delay);
}

DragRemovalScheduler::Remover DragRemovalScheduler::removerFor(LeasePtr lease) const {
    return [weak = std::weak_ptr<State>(m_state),
            lease = std::move(lease)](const QString& directory, ContinuousDuration delay) {
        // lock() yields null once the scheduler is destroyed, and scheduleOn handles that case.
        scheduleOn(weak.lock(), directory, lease, delay);
    };
}

void DragRemovalScheduler::sweepAtStart(LeasePtr lease) {
    // Without a lease there is no folder to sweep.
    if (!lease) {
        return;
    }
    ++m_state->pending;
    m_state->executor.post([state = m_state, lease = std::move(lease)] {
        state->tasks.start([state, lease](CancellationToken) -> QCoro::Task<> {
            const PendingMark mark(state);
            auto sweep = [lease](CancellationToken token) {
                // The lease captured here stays alive until the sweep returns on its pool thread.
                sweepStaleFiles(QUrl::fromLocalFile(QDir::cleanPath(lease->url().toLocalFile())),
                                QDateTime::currentDateTimeUtc(), token);
            };
            try {
                co_await runInPool(std::move(sweep), state->shutdown.token(), state->executor);
            } catch (const CancellationError&) {
            }
        });
    });
}

} // namespace vimble
