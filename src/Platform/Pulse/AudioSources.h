#pragma once

#include "Base/Result.h"
#include "Platform/Pulse/PulseError.h"

#include <QList>
#include <QString>

namespace vimble {

// One microphone as the sound server names it.
struct AudioSource {
    QString id;   // the server's source name, stable across restarts
    QString name; // the description shown to users

    bool operator==(const AudioSource&) const = default;
};

// The microphones of the system. Monitors of outputs are not microphones and are left out.
// Nothing is cached: each call asks the server again.
class AudioSources {
public:
    virtual ~AudioSources() = default;

    // In the server's order.
    [[nodiscard]] virtual Result<QList<AudioSource>, PulseError> sources() = 0;
    // The id of the server's default source; empty when the server names none.
    [[nodiscard]] virtual Result<QString, PulseError> defaultSourceId() = 0;
};

} // namespace vimble
