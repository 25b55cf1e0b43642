#pragma once

#include "Platform/Async/Executor.h"
#include "Platform/Async/TaskHandle.h"

#include <QCoro/QCoroTask>

#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace vimble {

// The tasks an owner starts without awaiting each one (a card's wait for its write, a sweep of
// old files), kept so that the owner can end them before it goes. A suspended task is only freed
// when it resumes, and it resumes on the executor: one left waiting when the event loop has run
// for the last time stays in memory for good. So on teardown: `cancel()`, then `co_await
// finished()` while the loop still runs, then drop the owner.
//
// Main-thread (executor-thread) type. Dropping the group cancels what still runs.
class TaskGroup {
public:
    explicit TaskGroup(Executor& executor = mainExecutor())
        : m_executor(executor) {}
    TaskGroup(const TaskGroup&) = delete;
    TaskGroup& operator=(const TaskGroup&) = delete;
    ~TaskGroup() { cancel(); }

    // startTask of a body returning QCoro::Task<>; once the group is cancelled, a task started
    // is cancelled at once (it runs up to its first cancellable await).
    template <class F>
    void start(F body) {
        static_assert(std::is_void_v<detail::TaskResultOf<F>>, "a group's tasks return nothing");
        forgetFinished();
        TaskHandle<> task = startTask(std::move(body), m_executor);
        if (m_cancelled) {
            task.cancel();
        }
        if (!task.isFinished()) {
            m_tasks.push_back(std::move(task));
        }
    }

    // Asks every task to stop, and every task started from now on.
    void cancel();
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }
    [[nodiscard]] std::size_t runningCount() const;

    // Resumes once every task has ended, also those started while it waited.
    [[nodiscard]] QCoro::Task<> finished();

private:
    void forgetFinished();

    Executor& m_executor;
    std::vector<TaskHandle<>> m_tasks;
    bool m_cancelled = false;
};

} // namespace vimble
