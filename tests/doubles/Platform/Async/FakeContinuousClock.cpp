/*
 * Implements the fake clock's sleeps as gates that advanceTo opens in deadline order. Each sleep
 * is keyed by its deadline plus a rising sequence number, so equal deadlines wake in the order
 * they began. A sleep that is already due opens its gate at once and is never stored.
 */
#include "Platform/Async/FakeContinuousClock.h"

#include "Platform/Async/Gate.h"

#include <algorithm>

namespace vimble {

FakeContinuousClock::FakeContinuousClock(ManualExecutor& executor, ContinuousInstant start)
    : m_executor(executor)
    , m_now(start) {}

FakeContinuousClock::~FakeContinuousClock() = default;

QCoro::Task<> FakeContinuousClock::sleepUntil(ContinuousInstant deadline, CancellationToken token) {
    token.throwIfCancelled();
    // The sequence number makes every key unique, so two sleeps with the same deadline never
    // collide in the map.
    const Key key{deadline, m_nextSequence++};
    auto gate = std::make_shared<detail::Gate>(m_executor);
    if (deadline <= m_now) {
        gate->open();
    } else {
        m_sleepers.emplace(key, gate);
    }
    // Erases the key when the coroutine frame ends, whether it was woken, cancelled or destroyed.
    // Erasing a key that advanceTo already removed, or that was never stored, does nothing.
    struct Unregister {
        FakeContinuousClock& clock;
        Key key;
        ~Unregister() { clock.m_sleepers.erase(key); }
    } unregister{*this, key};
    co_await gate->wait(std::move(token));
}

ContinuousInstant FakeContinuousClock::nextDeadline() const {
    return m_sleepers.empty() ? m_now : m_sleepers.begin()->first.first;
}

void FakeContinuousClock::advance(ContinuousDuration step) {
    advanceTo(m_now + step);
}

void FakeContinuousClock::advanceTo(ContinuousInstant target) {
    // Drains pending work first, so that sleeps it starts are registered before any deadline is
    // checked.
    m_executor.runUntilIdle();
    while (!m_sleepers.empty() && m_sleepers.begin()->first.first <= target) {
        auto due = m_sleepers.begin();
        // now() steps to each deadline in turn. From 1h, advance(5s) with sleeps at 1h+2s and
        // 1h+4s sets now to 1h+2s, then 1h+4s, and finally 1h+5s.
        if (due->first.first > m_now) {
            m_now = due->first.first;
        }
        const auto gate = due->second;
        m_sleepers.erase(due);
        gate->open();
        m_executor.runUntilIdle();
    }
    if (target > m_now) {
        m_now = target;
    }
}

void FakeContinuousClock::suspend(ContinuousDuration duration) {
    m_executor.runUntilIdle();
    const ContinuousInstant target = m_now + duration;
    // now() jumps to the end before anything wakes, so a sleeper that sleeps again measures from
    // there; max keeps time from going backwards on a negative duration.
    m_now = std::max(m_now, target);
    advanceTo(target);
}

} // namespace vimble
