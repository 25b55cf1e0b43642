#pragma once

#include "Base/RawValue.h"

#include <QHashFunctions>
#include <QUuid>

#include <optional>

namespace vimble {

// Identifies one recording session; events carry it so that late events of an ended session
// cannot move the next one.
struct RecordingSessionID {
    QUuid rawValue;

    [[nodiscard]] static RecordingSessionID generate() { return {QUuid::createUuid()}; }

    bool operator==(const RecordingSessionID&) const = default;
};

[[nodiscard]] inline size_t qHash(const RecordingSessionID& id, size_t seed = 0) noexcept {
    return qHash(id.rawValue, seed);
}

class RecordingState {
public:
    enum class Kind {
        countingDown,
        idle,
        preparing,
        recording,
        pausing,
        paused,
        resuming,
        finalizing,
        finished,
        failed,
    };

    constexpr RecordingState() = default;
    constexpr RecordingState(Kind kind) // implicit: a plain kind reads as its state
        : m_kind(kind) {}

    // The countdown before recording runs, showing this many seconds.
    [[nodiscard]] static constexpr RecordingState countingDown(int seconds) {
        RecordingState state(Kind::countingDown);
        state.m_count = seconds;
        return state;
    }

    [[nodiscard]] constexpr Kind kind() const { return m_kind; }
    // The number shown, for countingDown only.
    [[nodiscard]] constexpr std::optional<int> countdownSeconds() const {
        return m_kind == Kind::countingDown ? std::optional<int>(m_count) : std::nullopt;
    }

    // A session is under way: anything but idle, finished and failed.
    [[nodiscard]] constexpr bool isActive() const {
        return m_kind != Kind::idle && m_kind != Kind::finished && m_kind != Kind::failed;
    }

    constexpr bool operator==(const RecordingState&) const = default;

private:
    Kind m_kind = Kind::idle;
    int m_count = 0;
};

template <>
struct EnumCases<RecordingState::Kind> {
    static constexpr std::array<std::pair<RecordingState::Kind, std::string_view>, 10> table{{
        {RecordingState::Kind::countingDown, "countingDown"},
        {RecordingState::Kind::idle, "idle"},
        {RecordingState::Kind::preparing, "preparing"},
        {RecordingState::Kind::recording, "recording"},
        {RecordingState::Kind::pausing, "pausing"},
        {RecordingState::Kind::paused, "paused"},
        {RecordingState::Kind::resuming, "resuming"},
        {RecordingState::Kind::finalizing, "finalizing"},
        {RecordingState::Kind::finished, "finished"},
        {RecordingState::Kind::failed, "failed"},
    }};
};

class RecordingEvent {
public:
    enum class Kind {
        countdown,
        prepare,
        started,
        pause,
        segmentClosed,
        resume,
        stop,
        completed,
        failure,
    };

    constexpr RecordingEvent(Kind kind) // implicit: a plain kind reads as its event
        : m_kind(kind) {}

    // The countdown now shows this number.
    [[nodiscard]] static constexpr RecordingEvent countdown(int seconds) {
        RecordingEvent event(Kind::countdown);
        event.m_count = seconds;
        return event;
    }

    [[nodiscard]] constexpr Kind kind() const { return m_kind; }
    [[nodiscard]] constexpr std::optional<int> countdownSeconds() const {
        return m_kind == Kind::countdown ? std::optional<int>(m_count) : std::nullopt;
    }

    constexpr bool operator==(const RecordingEvent&) const = default;

private:
    Kind m_kind;
    int m_count = 0;
};

// The life of a recording as one value: begin() starts a session, handle() applies the events
// that the table of allowed transitions accepts for that session, and refuses the rest.
class RecordingMachine {
public:
    RecordingMachine() = default;

    [[nodiscard]] RecordingState state() const { return m_state; }
    // None before the first session; the last session's id after it ended.
    [[nodiscard]] std::optional<RecordingSessionID> sessionID() const { return m_sessionID; }

    // A new session counting down from countdownSeconds (straight to preparing below 1), or
    // none while a session is active.
    std::optional<RecordingSessionID> begin(int countdownSeconds);

    // True when the event was accepted for this session; a refused event changes nothing.
    bool handle(RecordingEvent event, const RecordingSessionID& session);

    bool operator==(const RecordingMachine&) const = default;

private:
    RecordingState m_state;
    std::optional<RecordingSessionID> m_sessionID;
};

} // namespace vimble
