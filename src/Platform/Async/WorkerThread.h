#pragma once

// For the few loops that must own a thread for their whole life (the screen stream's grab loop,
// a segment's encoder): a dedicated thread, the one lock type for what such threads share, and
// blocking sleeps to absolute deadlines on the continuous clock. Main-thread code keeps to tasks.

#include "Platform/Async/ContinuousClock.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <memory>
#include <utility>

namespace vimble {

// Runs `body` on a thread of its own until it returns. requestStop() asks it to end (the body
// polls stopRequested() or waits on a Guarded that requestStop notifies); the destructor asks
// and joins.
class WorkerThread {
public:
    WorkerThread() = default;
    explicit WorkerThread(std::function<void(const WorkerThread&)> body)
        : m_thread(QThread::create([this, body = std::move(body)] { body(*this); })) {
        m_thread->start();
    }
    ~WorkerThread() { join(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    void requestStop() { m_stop.store(true); }
    [[nodiscard]] bool stopRequested() const { return m_stop.load(); }
    void join() {
        requestStop();
        if (m_thread && QThread::currentThread() != m_thread.get()) {
            m_thread->wait();
        }
    }

private:
    std::atomic<bool> m_stop{false};
    // A QThread rather than a bare one: Qt objects made on it (socket notifiers) need its
    // dispatcher.
    std::unique_ptr<QThread> m_thread;
};

// A value reachable only under its lock: `with` runs a function on it; `waitUntil` blocks until
// a predicate on it holds (each `with` that changes it wakes the waiters).
template <class T>
class Guarded {
public:
    Guarded() = default;
    explicit Guarded(T value)
        : m_value(std::move(value)) {}

    template <class F>
    decltype(auto) with(F&& fn) {
        std::unique_lock lock(m_mutex);
        if constexpr (std::is_void_v<std::invoke_result_t<F, T&>>) {
            fn(m_value);
            lock.unlock();
            m_changed.notify_all();
        } else {
            auto result = fn(m_value);
            lock.unlock();
            m_changed.notify_all();
            return result;
        }
    }

    // Waits until `ready(value)`, then runs `fn(value)` under the same lock and returns its
    // result.
    template <class Ready, class F>
    decltype(auto) waitUntil(Ready&& ready, F&& fn) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return ready(m_value); });
        if constexpr (std::is_void_v<std::invoke_result_t<F, T&>>) {
            fn(m_value);
            lock.unlock();
            m_changed.notify_all();
        } else {
            auto result = fn(m_value);
            lock.unlock();
            m_changed.notify_all();
            return result;
        }
    }

    // Wakes the waiters to re-check (a stop flag outside the value changed).
    void notify() { m_changed.notify_all(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    T m_value{};
};

// Blocks the calling (worker) thread until `deadline` on the continuous clock has passed.
void sleepUntilBlocking(ContinuousInstant deadline);

} // namespace vimble
