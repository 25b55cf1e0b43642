/*
 * Hands each observer a subscription that owns its handler through a Registration, while the fake
 * keeps only weak pointers. Dropping the subscription therefore ends delivery without telling the
 * fake, and observerCount counts only handlers still alive.
 */
#pragma once

#include "Platform/Pulse/MicrophoneRemovals.h"

#include <vector>

namespace vimble {

// Removals for tests: remove() reports at once to every registration still kept.
class FakeMicrophoneRemovals final : public MicrophoneRemovals {
public:
    MicrophoneRemovalSubscription observe(Removed removed) override {
        auto registration = std::make_unique<Registration>();
        registration->handler = std::make_shared<Removed>(std::move(removed));
        m_handlers.push_back(registration->handler);
        return MicrophoneRemovalSubscription(std::move(registration));
    }

    void remove(const QString& name) {
        // Loops over a copy, so a handler that calls observe() during delivery cannot invalidate
        // the loop; a handler added that way is not called in this pass.
        for (const auto& weak : std::vector(m_handlers)) {
            if (auto handler = weak.lock()) {
                (*handler)(name);
            }
        }
    }

    [[nodiscard]] int observerCount() const {
        return static_cast<int>(
            std::count_if(m_handlers.begin(), m_handlers.end(),
                          [](const std::weak_ptr<Removed>& weak) { return !weak.expired(); }));
    }

private:
    struct Registration final : MicrophoneRemovalSubscription::Registration {
        std::shared_ptr<Removed> handler;
    };

    // Expired entries are never pruned; remove() and observerCount() skip them.
    std::vector<std::weak_ptr<Removed>> m_handlers;
};

} // namespace vimble
