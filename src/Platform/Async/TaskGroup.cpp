/*
 * Tracks the tasks a group started and drops ended ones lazily on each start or wait. cancel
 * reaches every kept task, and finished awaits the front task repeatedly until pruning leaves the
 * list empty.
 */
#include "Platform/Async/TaskGroup.h"

#include <algorithm>

namespace vimble {

void TaskGroup::cancel() {
    m_cancelled = true;
    for (const TaskHandle<>& task : m_tasks) {
        task.cancel();
    }
}

std::size_t TaskGroup::runningCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_tasks.begin(), m_tasks.end(),
                      [](const TaskHandle<>& task) { return !task.isFinished(); }));
}

QCoro::Task<> TaskGroup::finished() {
    forgetFinished();
    while (!m_tasks.empty()) {
        // A copy: the list changes while we wait.
        const TaskHandle<> task = m_tasks.front();
        // A task started during this wait is appended, so a later round of the loop picks it up.
        co_await task.finished();
        forgetFinished();
    }
}

void TaskGroup::forgetFinished() {
    std::erase_if(m_tasks, [](const TaskHandle<>& task) { return task.isFinished(); });
}

} // namespace vimble
