#include "VimblePlatform/AudioInputDevices.h"

#include "Platform/Pulse/PulseAudioSources.h"

namespace vimble::AudioInputDevices {
namespace {

// The sound server's sources; monitors of outputs are not microphones.
QList<AudioInputDevice> fromSoundServer() {
    QList<AudioInputDevice> devices;
    const auto sources = PulseAudioSources().sources();
    if (sources) {
        for (const AudioSource& source : sources.value()) {
            devices << AudioInputDevice{source.id, source.name};
        }
    }
    return devices;
}

Source& source() {
    static Source instance = fromSoundServer;
    return instance;
}

} // namespace

QList<AudioInputDevice> devices() {
    return source() ? source()() : QList<AudioInputDevice>();
}

void setSource(Source newSource) {
    source() = newSource ? std::move(newSource) : Source(fromSoundServer);
}

} // namespace vimble::AudioInputDevices
