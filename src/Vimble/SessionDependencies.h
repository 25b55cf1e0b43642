#pragma once

#include "Vimble/ArtifactPublishing.h"

#include "Base/Result.h"
#include "VimbleCore/FileAccessLease.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>

namespace vimble {

class AreaSelecting;
class MicrophoneAccessProviding;
class RecordingControlling;
class ScreenCapturing;
class ScreenPermissionProviding;
class WindowSelecting;

// The lease of the save folder, or why none could be had.
using SessionFolderAccess = Result<std::shared_ptr<const FileAccessLease>, std::error_code>;

// Every service the capture session reaches, owned elsewhere (LiveServices, a test's fakes) and
// outliving the session; the operations are fixed when the record is built.
struct SessionDependencies {
    ScreenCapturing* capture = nullptr;
    ScreenPermissionProviding* permission = nullptr;
    MicrophoneAccessProviding* microphone = nullptr;
    AreaSelecting* areaPicker = nullptr;
    WindowSelecting* windowPicker = nullptr;
    RecordingControlling* recording = nullptr;
    ArtifactPublishing* publication = nullptr;
    std::function<SessionFolderAccess()> folderAccess;
    // The display of a whole-screen capture (a RandR output id), none when there is no screen.
    std::function<std::optional<std::uint32_t>()> currentDisplay;
    std::function<void(const QString& message)> reportError;
    std::function<void()> playCaptureSound;
    std::function<void()> reapStaleDragCopies;
};

} // namespace vimble
