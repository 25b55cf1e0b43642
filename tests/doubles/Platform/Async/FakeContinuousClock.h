#pragma once

#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/Executor.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace vimble {

namespace detail {
class Gate;
}

// A continuous clock that moves only when the test says so. Sleepers wake through the
// ManualExecutor: advance() wakes every sleep due by the new time in deadline order (ties in the
// order they began), running the executor until idle after each wake-up, so a sleeper that sleeps
// again within the step wakes within the same advance(). Single-threaded, like the executor.
//
//   ManualExecutor executor;
//   FakeContinuousClock clock(executor);
//   auto task = startTask([&] { return model.run(clock); }, executor);
//   clock.advance(std::chrono::seconds(130));
class FakeContinuousClock final : public ContinuousClock {
public:
    explicit FakeContinuousClock(
        ManualExecutor& executor,
        ContinuousInstant start = ContinuousInstant(std::chrono::hours(1)));
    ~FakeContinuousClock() override;

    [[nodiscard]] ContinuousInstant now() const override { return m_now; }
    [[nodiscard]] QCoro::Task<> sleepUntil(ContinuousInstant deadline,
                                           CancellationToken token = {}) override;

    void advance(ContinuousDuration step);
    void advanceTo(ContinuousInstant target);
    // A suspend of the machine: the time passes at once, then every sleep due by then wakes with
    // now() already at the end (a sleeper that sleeps again does not wake within the step).
    void suspend(ContinuousDuration duration);

    // Sleeps begun and not yet ended.
    [[nodiscard]] std::size_t sleeperCount() const { return m_sleepers.size(); }
    // The earliest pending deadline; now() when nobody sleeps.
    [[nodiscard]] ContinuousInstant nextDeadline() const;

private:
    using Key = std::pair<ContinuousInstant, std::uint64_t>;

    ManualExecutor& m_executor;
    ContinuousInstant m_now;
    std::uint64_t m_nextSequence = 0;
    std::map<Key, std::shared_ptr<detail::Gate>> m_sleepers;
};

} // namespace vimble
