#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace vimble {

class RecordingControlling;

// The floating controls of one recording, as the controller sees them: shown at the start,
// closed at the end.
class RecordingControlsPanel {
public:
    virtual ~RecordingControlsPanel() = default;

    // Brings the bar to the front without taking the focus.
    virtual void orderFront() = 0;
    // Closes the window; nothing of it is shown afterwards.
    virtual void close() = 0;
};

// Makes the controls for a recording of the display (its RandR output id).
using RecordingControlsFactory = std::function<std::unique_ptr<RecordingControlsPanel>(
    RecordingControlling& controller, std::uint32_t displayId)>;

} // namespace vimble
