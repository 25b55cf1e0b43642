#pragma once

#include "VimbleCore/ShelfLifetime.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>
#include <vector>

namespace vimble {

// The shelf's recent captures, oldest first: the newest visibleLimit are shown, at most limit are
// held, and each leaves after its lifetime of unpaused time.
template <class Id>
class ShelfQueue {
public:
    // visibleLimit is raised to 1, limit to visibleLimit.
    ShelfQueue(int visibleLimit, int limit, std::chrono::duration<double> lifetime)
        : m_visibleLimit(std::max(visibleLimit, 1))
        , m_limit(std::max(limit, m_visibleLimit))
        , m_lifetime(lifetime.count()) {}

    [[nodiscard]] const std::vector<Id>& ids() const { return m_ids; }
    [[nodiscard]] int visibleLimit() const { return m_visibleLimit; }
    [[nodiscard]] int limit() const { return m_limit; }
    [[nodiscard]] const ShelfLifetime<Id>& lifetime() const { return m_lifetime; }

    // The newest visibleLimit identifiers, oldest first.
    [[nodiscard]] std::vector<Id> visibleIDs() const {
        const auto shown = std::min(m_ids.size(), static_cast<std::size_t>(m_visibleLimit));
        return {m_ids.end() - static_cast<std::ptrdiff_t>(shown), m_ids.end()};
    }

    // Returns the identifiers dropped to make room, oldest first. An identifier already queued
    // keeps its place and its remaining lifetime.
    std::vector<Id> insert(const Id& id) {
        if (contains(id)) {
            return {};
        }
        m_ids.push_back(id);
        m_lifetime.start(id);
        const auto limit = static_cast<std::size_t>(m_limit);
        if (m_ids.size() <= limit) {
            return {};
        }
        const auto excess = static_cast<std::ptrdiff_t>(m_ids.size() - limit);
        std::vector<Id> dropped(m_ids.begin(), m_ids.begin() + excess);
        m_ids.erase(m_ids.begin(), m_ids.begin() + excess);
        for (const Id& old : dropped) {
            m_lifetime.remove(old);
        }
        return dropped;
    }

    void remove(const Id& id) {
        std::erase(m_ids, id);
        m_lifetime.remove(id);
    }

    // Returns the expired identifiers in queue order, oldest first.
    std::vector<Id> tick(std::chrono::duration<double> elapsed, bool paused) {
        const std::vector<Id> expiredAnyOrder = m_lifetime.tick(paused, elapsed.count());
        if (expiredAnyOrder.empty()) {
            return {};
        }
        const std::unordered_set<Id> expiredSet(expiredAnyOrder.begin(), expiredAnyOrder.end());
        std::vector<Id> expired;
        std::vector<Id> kept;
        for (const Id& id : m_ids) {
            (expiredSet.contains(id) ? expired : kept).push_back(id);
        }
        m_ids = std::move(kept);
        return expired;
    }

    bool operator==(const ShelfQueue&) const = default;

private:
    [[nodiscard]] bool contains(const Id& id) const {
        return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
    }

    std::vector<Id> m_ids;
    int m_visibleLimit;
    int m_limit;
    ShelfLifetime<Id> m_lifetime;
};

} // namespace vimble
