#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace vimble {

// Somewhere to run a job later. The kit resumes every suspended coroutine through an executor, so
// that wake-ups never run re-entrantly inside the code that caused them (a cancel(), a completion).
class Executor {
public:
    virtual ~Executor() = default;
    // Safe from any thread. Jobs run in the order they were posted.
    virtual void post(std::function<void()> job) = 0;
};

// The Qt main thread's event loop (the thread of QCoreApplication). Needs the application object;
// jobs posted while there is none are dropped.
[[nodiscard]] Executor& mainExecutor();

// Runs jobs only when the test says so, on the test's thread: with a fake clock it makes scheduling
// fully deterministic.
class ManualExecutor final : public Executor {
public:
    ManualExecutor() = default;
    ManualExecutor(const ManualExecutor&) = delete;
    ManualExecutor& operator=(const ManualExecutor&) = delete;

    void post(std::function<void()> job) override;

    // Runs the oldest job; false when there was none.
    bool runOne();
    // Runs jobs, including those they post, until none is left; returns how many ran.
    std::size_t runUntilIdle();
    [[nodiscard]] std::size_t pendingCount() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_jobs;
};

} // namespace vimble
