/*
 * Maps the session's inputs to one tray status through a fixed order of checks, and maps each
 * status to the symbol name of its icon.
 */
#include "VimbleCore/AppStatus.h"

namespace vimble {

AppStatus resolveAppStatus(const AppStatusInputs& inputs) {
    if (inputs.operation == CaptureOperation::publishing) {
        return AppStatus::publishing;
    }
    if (inputs.recordingActive) {
        return AppStatus::recording;
    }
    if (inputs.operation == CaptureOperation::capturing) {
        return AppStatus::capturing;
    }
    // This check comes before screen access and keys, so with shortcuts off the icon shows off
    // even when access is missing or keys are held.
    if (!inputs.shortcutsEnabled) {
        return AppStatus::off;
    }
    if (!inputs.screenAccessGranted) {
        return AppStatus::screenAccessRequired;
    }
    if (!inputs.keysFree) {
        return AppStatus::keysHeldByMacOS;
    }
    return AppStatus::on;
}

QString symbolName(AppStatus status) {
    switch (status) {
    case AppStatus::off:
        return QStringLiteral("camera");
    case AppStatus::screenAccessRequired:
    case AppStatus::keysHeldByMacOS:
        return QStringLiteral("exclamationmark.triangle.fill");
    case AppStatus::capturing:
        return QStringLiteral("camera.aperture");
    case AppStatus::recording:
        return QStringLiteral("record.circle.fill");
    case AppStatus::publishing:
        return QStringLiteral("square.and.arrow.down.fill");
    case AppStatus::on:
        return QStringLiteral("camera.fill");
    }
    // Reached only for a value outside the enumerators, such as one made by a cast; it gives an
    // empty name.
    return {};
}

} // namespace vimble
