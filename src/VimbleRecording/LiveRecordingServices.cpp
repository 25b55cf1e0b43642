/*
 * Assembles the desktop's RecordingServices: X11 supplies shareable content and screen streams,
 * PulseAudio supplies microphone sources and removal notices, and the media engine joins segments.
 * Both lambdas capture `media` by reference, so it must outlive the returned services. Clock,
 * executor and currentTime stay unset, so RecordingController falls back to its own defaults.
 */
#include "VimbleRecording/RecordingController.h"

#include "Platform/Media/MediaEngine.h"
#include "Platform/Pulse/PulseAudioSources.h"
#include "Platform/ScreenStream/X11ScreenStream.h"

namespace vimble {

RecordingServices RecordingServices::live(MediaEngine& media, RecordingControlsFactory makeControls,
                                          UserDefaults* defaults) {
    RecordingServices services;
    services.content = std::make_shared<X11ShareableContent>();
    services.microphoneAccess = std::make_shared<MicrophoneAccess>();
    services.audioSources = std::make_shared<PulseAudioSources>();
    services.microphoneRemovals = std::make_shared<PulseMicrophoneRemovals>();
    // Each call makes a new stream for one configuration; the controller calls it once per
    // recording, in prepare.
    services.makeStream = [&media](const ScreenStreamConfiguration& configuration) {
        return std::make_shared<X11ScreenStream>(media, configuration);
    };
    services.assemble = [&media](int folderFd, QList<QByteArray> segments, QByteArray output) {
        return media.assemble(folderFd, std::move(segments), std::move(output), {},
                              systemContinuousClock(), mainExecutor());
    };
    services.makeControls = std::move(makeControls);
    services.defaults = defaults;
    return services;
}

} // namespace vimble
