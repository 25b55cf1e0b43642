#pragma once

// For programs without a running event loop of their own (developer tools, tests): runs the main
// event loop until a task ends and gives back its value, or rethrows its exception. QCoro's own
// waitFor never returns when the task threw.

#include <QCoreApplication>
#include <QEventLoop>

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace vimble {

namespace detail {

template <class T>
struct BlockingOutcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};

template <class T>
QCoro::Task<> collectOutcome(QCoro::Task<T>& task, BlockingOutcome<T>& outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome.value.emplace(true);
        } else {
            outcome.value.emplace(co_await task);
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    outcome.done = true;
}

} // namespace detail

template <class T>
T waitBlocking(QCoro::Task<T> task) {
    detail::BlockingOutcome<T> outcome;
    auto collecting = detail::collectOutcome(task, outcome);
    while (!outcome.done) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome.value);
    }
}

} // namespace vimble
