#include "VimblePlatform/AudioInputDevices.h"

#include "Platform/Async/TaskGroup.h"
#include "Platform/Async/ThreadPool.h"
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

// The sound server's last answer, whether a question is out, and whether another was asked
// meanwhile (its answer may differ from the one under way, so it is asked once more after it).
struct SoundServer {
    QList<AudioInputDevice> known;
    bool asking = false;
    bool askedAgain = false;
    TaskGroup questions;
};

SoundServer& soundServer() {
    static SoundServer server;
    return server;
}

void startAsking() {
    soundServer().asking = true;
    soundServer().questions.start([]() -> QCoro::Task<> {
        const QList<AudioInputDevice> answer = co_await runInPool(&fromSoundServer);
        SoundServer& asked = soundServer();
        asked.asking = false;
        if (answer != asked.known) {
            asked.known = answer;
            emit changes().changed();
        }
        if (asked.askedAgain) {
            asked.askedAgain = false;
            startAsking();
        }
    });
}

QList<AudioInputDevice> askSoundServer() {
    SoundServer& server = soundServer();
    if (server.asking) {
        server.askedAgain = true;
    } else {
        startAsking();
    }
    return server.known;
}

Source& source() {
    static Source instance = askSoundServer;
    return instance;
}

} // namespace

QList<AudioInputDevice> devices() {
    return source() ? source()() : QList<AudioInputDevice>();
}

void setSource(Source newSource) {
    source() = newSource ? std::move(newSource) : Source(askSoundServer);
}

QCoro::Task<> finishAsking() {
    co_await soundServer().questions.finished();
}

AudioInputDeviceChanges& changes() {
    static AudioInputDeviceChanges instance;
    return instance;
}

} // namespace vimble::AudioInputDevices
