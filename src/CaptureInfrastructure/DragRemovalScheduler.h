#pragma once

#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/Executor.h"
#include "VimbleCore/FileAccessLease.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace vimble {

// Removes drag folders once their delay has passed on the continuous clock, holding the lease of
// their save folder until then. Owned by whoever owns the drags; destroying it ends every pending
// removal at once, and what it had not removed yet the start-up sweep removes.
class DragRemovalScheduler {
public:
    using LeasePtr = std::shared_ptr<const FileAccessLease>;

    // Sleeps run on `executor`'s thread (the main thread by default).
    explicit DragRemovalScheduler(ContinuousClock& clock = systemContinuousClock(),
                                  Executor& executor = mainExecutor());
    ~DragRemovalScheduler();
    DragRemovalScheduler(const DragRemovalScheduler&) = delete;
    DragRemovalScheduler& operator=(const DragRemovalScheduler&) = delete;

    // Any thread. A delay that is not positive removes the folder now, on the calling thread.
    void schedule(const QString& directory, LeasePtr lease, ContinuousDuration delay);

    // A schedule() for drag folders of the lease's folder that may outlive the scheduler: once
    // the scheduler is gone, a folder with a delay is left to the start-up sweep.
    using Remover = std::function<void(const QString& directory, ContinuousDuration delay)>;
    [[nodiscard]] Remover removerFor(LeasePtr lease) const;

    // Sweeps the lease's folder of stale files on a pool thread, holding the lease until it ends;
    // returns at once. Run once when the application starts.
    void sweepAtStart(LeasePtr lease);

    // Removals and sweeps scheduled and not yet done.
    [[nodiscard]] int pendingCount() const;

    // Ends every pending removal and sweep as destroying does, and resumes once they have ended:
    // at the end of a run, while the event loop still turns. Executor thread.
    [[nodiscard]] QCoro::Task<> stop();

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace vimble
