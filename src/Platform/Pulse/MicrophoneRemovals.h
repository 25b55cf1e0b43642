#pragma once

#include "Platform/Async/Executor.h"

#include <QString>

#include <functional>
#include <memory>

namespace vimble {

// Tells when microphones go away, by source name, on the executor's thread.
class MicrophoneRemovals {
public:
    using Removed = std::function<void(const QString& name)>;

    virtual ~MicrophoneRemovals() = default;

    // `removed` runs for each microphone that goes away for as long as the returned registration
    // is kept; dropping it ends the reports at once.
    [[nodiscard]] virtual std::shared_ptr<void> observe(Removed removed) = 0;
};

// Over a connection of its own to the sound server; nothing is reported when none answers.
class PulseMicrophoneRemovals final : public MicrophoneRemovals {
public:
    explicit PulseMicrophoneRemovals(Executor& executor = mainExecutor())
        : m_executor(executor) {}
    [[nodiscard]] std::shared_ptr<void> observe(Removed removed) override;

private:
    Executor& m_executor;
};

} // namespace vimble
