#pragma once

#include "Platform/Async/OneShot.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace vimble {

// The desktop's event-sound switch (org.gnome.desktop.sound event-sounds) as 1 or 0; none when
// the schema or the key is missing. Read afresh on each call.
[[nodiscard]] std::optional<int> readEventSoundsSetting();

// Plays the sound theme's capture event. The sound server is reached on a thread of the player's
// own, started with the first play, so no caller waits for it; the answer of each play comes back
// on the main thread, and a play that fails logs "Capture sound file unavailable" once. Main
// thread only.
class CaptureSoundPlayer {
public:
    static constexpr const char* captureEvent = "screen-capture";

    explicit CaptureSoundPlayer(QByteArray eventId = captureEvent);
    ~CaptureSoundPlayer();
    CaptureSoundPlayer(const CaptureSoundPlayer&) = delete;
    CaptureSoundPlayer& operator=(const CaptureSoundPlayer&) = delete;

    // Returns at once; the answer is whether the sound started. The desktop's switch is the
    // caller's to read (readEventSoundsSetting).
    OneShot<bool> play();

private:
    struct Worker;
    QByteArray m_eventId;
    std::unique_ptr<Worker> m_worker;
};

} // namespace vimble
