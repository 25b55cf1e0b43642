#pragma once

#include "Vimble/SessionDependencies.h"

#include "VimbleRecording/RecordingControlsPanel.h"
#include "VimbleShelf/CaptureShelf.h"

#include <QString>

#include <functional>
#include <memory>

namespace vimble {

class ArtifactPublication;
class HotKeyDispatching;
class MediaEngine;
class PreferencesStore;
class RecordingController;
class SaveLocation;
class UserDefaults;

// The capture session's live services, each made once in the wiring's order: the recording
// controller, the shelf, the publication, the capture service, the screen access, the microphone
// and the two pickers, with the session's closures (folder lease, display under the pointer,
// notices, capture sound, drag-copy sweep). Builds objects only; nothing talks to the X server
// or a sound server until it is used.
struct LiveSession {
    struct Inputs {
        PreferencesStore& preferences;
        SaveLocation& location;
        // The pickers' temporary keys share the capture keys' dispatcher.
        HotKeyDispatching& hotKeys;
        CaptureShelf::EditHandler onEdit;
        std::function<void(const QString& message)> reportError;
        // The bar a recording shows on its screen; none shows without one.
        RecordingControlsFactory makeControls;
        // Movies: recorded, joined, checked and shown through it; it outlives the session.
        MediaEngine& media;
        // The app's defaults, where recordings kept for recovery are remembered; outlives it.
        UserDefaults& defaults;
    };

    // What the services stand on: the selection desktop, the capture service, the sound. First,
    // so that it goes last.
    std::shared_ptr<void> foundation;
    std::shared_ptr<RecordingController> recording;
    std::shared_ptr<CaptureShelf> shelf;
    std::shared_ptr<ArtifactPublication> publication;
    SessionDependencies dependencies;

    [[nodiscard]] static LiveSession make(const Inputs& inputs);
};

} // namespace vimble
