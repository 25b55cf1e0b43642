/*
 * Owns at most one panel at a time. open makes a panel with the factory and brings it to the
 * front; close closes it and frees it. Without a factory, open does nothing.
 */
#include "VimbleRecording/RecordingControlsHandOff.h"

namespace vimble {

RecordingControlsHandOff::RecordingControlsHandOff(RecordingControlsFactory makeControls)
    : m_makeControls(std::move(makeControls)) {}

void RecordingControlsHandOff::open(RecordingControlling& controller, std::uint32_t displayId) {
    if (!m_makeControls) {
        return;
    }
    m_panel = m_makeControls(controller, displayId);
    if (m_panel) {
        m_panel->orderFront();
    }
}

void RecordingControlsHandOff::close() {
    if (m_panel) {
        m_panel->close();
        m_panel.reset();
    }
}

} // namespace vimble
