#pragma once

#include "Platform/Async/BlockingWait.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace vimble::test {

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
