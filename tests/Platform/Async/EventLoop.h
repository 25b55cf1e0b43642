#pragma once

#include "Platform/Async/BlockingWait.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace vimble::test {

// Runs the main event loop until `done` holds or `timeout` passes; returns `done()`.
inline bool runEventsUntil(const std::function<bool()>& done,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return done();
}

// The value of a finished QCoro task, or its exception rethrown (QCoro's own waitFor never
// returns when the task threw).
template <class T>
T resultOf(QCoro::Task<T>&& task) {
    if (!task.isReady()) {
        throw std::logic_error("task has not finished");
    }
    vimble::detail::BlockingOutcome<T> outcome;
    vimble::detail::collectOutcome(task, outcome);
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome.value);
    }
}

} // namespace vimble::test
