#pragma once

#include "Platform/Pulse/AudioSources.h"

#include <optional>

namespace vimble {

// Scripted microphones for tests: the lists set here, or the error when one is set.
class FakeAudioSources final : public AudioSources {
public:
    QList<AudioSource> list;
    QString defaultId;
    std::optional<PulseError> error;
    int calls = 0;

    Result<QList<AudioSource>, PulseError> sources() override {
        ++calls;
        if (error) {
            return failure(*error);
        }
        return list;
    }
    Result<QString, PulseError> defaultSourceId() override {
        ++calls;
        if (error) {
            return failure(*error);
        }
        return defaultId;
    }
};

} // namespace vimble
