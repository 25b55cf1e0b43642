#pragma once

#include "Platform/Async/ThreadPool.h"

#include <QThreadPool>

#include <utility>

namespace vimble {

// Threads of their own, apart from the global pool, for work that must not run on one of its
// threads: Qt spreads a smooth scale over the global pool only when called from outside it. The
// threads end when idle for a while; the destructor waits for work already started.
class PrivatePool {
public:
    explicit PrivatePool(int maxThreads) { m_pool.setMaxThreadCount(maxThreads); }
    PrivatePool(const PrivatePool&) = delete;
    PrivatePool& operator=(const PrivatePool&) = delete;

    // runInPool on these threads.
    template <class F>
    [[nodiscard]] auto run(F work, CancellationToken token = {},
                           Executor& executor = mainExecutor()) {
        return runInPool(std::move(work), std::move(token), executor, &m_pool);
    }

private:
    QThreadPool m_pool;
};

} // namespace vimble
