#pragma once

#include "Platform/Pulse/AudioSources.h"

namespace vimble {

// The sound server's sources, through a short-lived connection per call.
class PulseAudioSources final : public AudioSources {
public:
    Result<QList<AudioSource>, PulseError> sources() override;
    Result<QString, PulseError> defaultSourceId() override;
};

} // namespace vimble
