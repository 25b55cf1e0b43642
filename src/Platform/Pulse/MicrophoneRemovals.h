#pragma once

#include "Platform/Async/Executor.h"

#include <QString>

#include <functional>
#include <memory>

namespace vimble {

// What keeps one observer's reports coming; resetting or dropping it ends them at once. Empty
// when nothing could be observed.
class MicrophoneRemovalSubscription {
public:
    // What a source of removals keeps alive for one observer.
    class Registration {
    public:
        virtual ~Registration() = default;
    };

    MicrophoneRemovalSubscription() = default;
    explicit MicrophoneRemovalSubscription(std::unique_ptr<Registration> registration)
        : m_registration(std::move(registration)) {}

    [[nodiscard]] explicit operator bool() const { return m_registration != nullptr; }
    void reset() { m_registration.reset(); }

private:
    std::unique_ptr<Registration> m_registration;
};

// Tells when microphones go away, by source name, on the executor's thread.
class MicrophoneRemovals {
public:
    using Removed = std::function<void(const QString& name)>;

    virtual ~MicrophoneRemovals() = default;

    // `removed` runs for each microphone that goes away for as long as the returned subscription
    // is kept.
    [[nodiscard]] virtual MicrophoneRemovalSubscription observe(Removed removed) = 0;
};

// Over a connection of its own to the sound server; nothing is reported when none answers.
class PulseMicrophoneRemovals final : public MicrophoneRemovals {
public:
    explicit PulseMicrophoneRemovals(Executor& executor = mainExecutor())
        : m_executor(executor) {}
    [[nodiscard]] MicrophoneRemovalSubscription observe(Removed removed) override;

private:
    Executor& m_executor;
};

} // namespace vimble
