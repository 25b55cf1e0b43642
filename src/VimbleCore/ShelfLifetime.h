#pragma once

#include <cmath>
#include <unordered_map>
#include <vector>

namespace vimble {

// Remaining seconds of unpaused time per identifier. Id must be hashable with std::hash.
template <class Id>
class ShelfLifetime {
public:
    // Negative or NaN lifetimes become 0: such items expire on the next unpaused tick.
    explicit ShelfLifetime(double lifetimeSeconds)
        : m_lifetime(lifetimeSeconds >= 0 ? lifetimeSeconds : 0.0) {}

    [[nodiscard]] double lifetime() const { return m_lifetime; }
    [[nodiscard]] const std::unordered_map<Id, double>& remaining() const { return m_remaining; }

    // Gives the full lifetime, also to an identifier that already had one.
    void start(const Id& id) { m_remaining[id] = m_lifetime; }
    void remove(const Id& id) { m_remaining.erase(id); }

    // Counts every entry down; returns (and forgets) those at 0 or below, in no particular order.
    // Paused ticks and elapsed times that are negative, infinite or NaN change nothing.
    std::vector<Id> tick(bool paused, double elapsedSeconds) {
        std::vector<Id> expired;
        if (paused || !std::isfinite(elapsedSeconds) || elapsedSeconds < 0) {
            return expired;
        }
        for (auto it = m_remaining.begin(); it != m_remaining.end();) {
            it->second -= elapsedSeconds;
            if (it->second <= 0) {
                expired.push_back(it->first);
                it = m_remaining.erase(it);
            } else {
                ++it;
            }
        }
        return expired;
    }

    bool operator==(const ShelfLifetime&) const = default;

private:
    std::unordered_map<Id, double> m_remaining;
    double m_lifetime;
};

} // namespace vimble
