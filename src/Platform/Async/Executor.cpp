/*
 * Provides the process-wide main-thread executor, which queues each job onto the QCoreApplication
 * event loop. It also provides a ManualExecutor that holds jobs in a mutex-guarded FIFO until a
 * test runs them.
 */
#include "Platform/Async/Executor.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace vimble {
namespace {

class MainThreadExecutor final : public Executor {
public:
    void post(std::function<void()> job) override {
        if (auto* app = QCoreApplication::instance()) {
            // A queued invocation on the application object runs the job later, on that object's
            // thread.
            QMetaObject::invokeMethod(app, std::move(job), Qt::QueuedConnection);
        }
    }
};

} // namespace

Executor& mainExecutor() {
    static MainThreadExecutor executor;
    return executor;
}

void ManualExecutor::post(std::function<void()> job) {
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
}

bool ManualExecutor::runOne() {
    std::function<void()> job;
    {
        std::lock_guard lock(m_mutex);
        if (m_jobs.empty()) {
            return false;
        }
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
    }
    // The job runs outside the lock, so it may post more jobs without deadlocking.
    job();
    return true;
}

std::size_t ManualExecutor::runUntilIdle() {
    std::size_t count = 0;
    // Jobs posted during the loop run too, so a job that always reposts never lets this return.
    while (runOne()) {
        ++count;
    }
    return count;
}

std::size_t ManualExecutor::pendingCount() const {
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

} // namespace vimble
