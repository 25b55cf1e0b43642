#pragma once

#include "VimbleRecording/RecordingControlsPanel.h"

#include <cstdint>
#include <memory>

namespace vimble {

class RecordingControlling;

// The floating controls of the recording under way: made and brought to the front as it starts,
// closed as it ends. Without a factory a recording shows none. Main thread.
class RecordingControlsHandOff {
public:
    explicit RecordingControlsHandOff(RecordingControlsFactory makeControls);

    // Shows the controls of `controller` for a recording of the display (its RandR output id).
    void open(RecordingControlling& controller, std::uint32_t displayId);
    // Nothing of them is shown afterwards; nothing happens when none are open.
    void close();

private:
    RecordingControlsFactory m_makeControls;
    std::unique_ptr<RecordingControlsPanel> m_panel;
};

} // namespace vimble
