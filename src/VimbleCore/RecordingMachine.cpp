/*
 * Holds the recording state and the id of the latest session. begin opens a session only when none
 * is active. handle applies an event only when it carries the current session's id and the
 * transition table allows it from the current state.
 */
#include "VimbleCore/RecordingMachine.h"

namespace vimble {
namespace {

using State = RecordingState::Kind;
using Event = RecordingEvent::Kind;

// Gives the next state, or none when the event is not allowed from the current one. A countdown
// event only updates the number while counting down, and a value below 1 is refused and leaves the
// old number showing.
std::optional<RecordingState> transition(RecordingState current, RecordingEvent event) {
    const State state = current.kind();
    switch (event.kind()) {
    case Event::countdown:
        if (state == State::countingDown && *event.countdownSeconds() >= 1) {
            return RecordingState::countingDown(*event.countdownSeconds());
        }
        break;
    case Event::prepare:
        if (state == State::countingDown) {
            return State::preparing;
        }
        break;
    case Event::started:
        // The same event covers the first start and the restart after a resume.
        if (state == State::preparing || state == State::resuming) {
            return State::recording;
        }
        break;
    case Event::pause:
        if (state == State::recording) {
            return State::pausing;
        }
        break;
    case Event::segmentClosed:
        if (state == State::pausing) {
            return State::paused;
        }
        break;
    case Event::resume:
        if (state == State::paused) {
            return State::resuming;
        }
        break;
    case Event::stop:
        // Accepted from any active state except finalizing, so a second stop is refused.
        if (current.isActive() && state != State::finalizing) {
            return State::finalizing;
        }
        break;
    case Event::completed:
        if (state == State::finalizing) {
            return State::finished;
        }
        break;
    case Event::failure:
        // Accepted from any active state, finalizing included; idle, finished and failed refuse
        // it.
        if (current.isActive()) {
            return State::failed;
        }
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<RecordingSessionID> RecordingMachine::begin(int countdownSeconds) {
    if (m_state.isActive()) {
        return std::nullopt;
    }
    // The new id replaces the old one, so from now on handle refuses late events that carry the
    // previous session's id.
    m_sessionID = RecordingSessionID::generate();
    m_state = countdownSeconds >= 1 ? RecordingState::countingDown(countdownSeconds)
                                    : RecordingState(State::preparing);
    return m_sessionID;
}

bool RecordingMachine::handle(RecordingEvent event, const RecordingSessionID& session) {
    // Before any session, m_sessionID is empty and never equals a given id, so every event is
    // refused.
    if (m_sessionID != session) {
        return false;
    }
    const auto next = transition(m_state, event);
    if (!next) {
        return false;
    }
    m_state = *next;
    return true;
}

} // namespace vimble
