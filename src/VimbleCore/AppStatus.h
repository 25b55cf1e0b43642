#pragma once

#include <QString>

namespace vimble {

// What the capture session is doing.
enum class CaptureOperation { idle, capturing, publishing };

// The state shown by the tray icon; the sentence beside it belongs to the application model.
enum class AppStatus {
    off,
    screenAccessRequired,
    keysHeldByMacOS,
    capturing,
    recording,
    publishing,
    on
};

struct AppStatusInputs {
    bool shortcutsEnabled = true;
    bool screenAccessGranted = true;
    // True when no enabled desktop shortcut collides with a capture binding.
    bool keysFree = true;
    CaptureOperation operation = CaptureOperation::idle;
    // The recording state is one of countingDown (any count), preparing, recording, pausing,
    // paused, resuming or finalizing; idle, finished and failed are not active.
    bool recordingActive = false;
};

// Work in progress outranks every setting: publishing, then recording, then capturing; then
// shortcuts off, missing screen access, keys held by the desktop, and finally on.
[[nodiscard]] AppStatus resolveAppStatus(const AppStatusInputs& inputs);

// The icon's symbol name; our icon set maps these names.
[[nodiscard]] QString symbolName(AppStatus status);

} // namespace vimble
