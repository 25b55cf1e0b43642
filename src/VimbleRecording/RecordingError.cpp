/*
 * Turns a RecordingError into the user's translated sentence, and into the number that stands for
 * it in the failure log.
 */
#include "VimbleRecording/RecordingError.h"

#include <QCoreApplication>

namespace vimble {

// Each enumerator returns its sentence under the "RecordingError" translation context. The empty
// string after the switch is reached only by a value outside the listed enumerators, such as one
// cast from an integer.
QString errorText(RecordingError error) {
    switch (error) {
    case RecordingError::unavailableDisplay:
        return QCoreApplication::translate("RecordingError", "Recording display unavailable");
    case RecordingError::unavailableMicrophone:
        return QCoreApplication::translate("RecordingError", "Recording microphone unavailable");
    case RecordingError::microphoneDenied:
        return QCoreApplication::translate("RecordingError",
                                           "Recording microphone permission required");
    case RecordingError::noFrames:
        return QCoreApplication::translate("RecordingError", "Recording contains no frames");
    case RecordingError::callbackDeadline:
        return QCoreApplication::translate("RecordingError",
                                           "Recording did not confirm completion");
    case RecordingError::cancelled:
        return QCoreApplication::translate("RecordingError", "Recording cancelled");
    case RecordingError::outputFailure:
        return QCoreApplication::translate("RecordingError", "Recording could not be saved");
    }
    return {};
}

// The code is the enumerator's position in the declaration: unavailableDisplay gives 0 and
// outputFailure gives 6. Reordering the enum changes the codes that get logged.
int errorCode(RecordingError error) {
    return static_cast<int>(error);
}

} // namespace vimble
