#pragma once

#include "VimbleCapture/CaptureTarget.h"

#include <optional>

namespace vimble {

// How a recording selection ended: with a target, with the microphone's permission still to be
// asked (the caller asks, then may show the selection again), or cancelled.
class RecordingSelectionOutcome {
public:
    enum class Kind { target, needsMicrophonePermission, cancelled };

    [[nodiscard]] static RecordingSelectionOutcome chosen(const CaptureTarget& target) {
        return RecordingSelectionOutcome(Kind::target, target);
    }
    [[nodiscard]] static RecordingSelectionOutcome needsMicrophonePermission() {
        return RecordingSelectionOutcome(Kind::needsMicrophonePermission, std::nullopt);
    }
    [[nodiscard]] static RecordingSelectionOutcome cancelled() {
        return RecordingSelectionOutcome(Kind::cancelled, std::nullopt);
    }

    [[nodiscard]] Kind kind() const { return m_kind; }
    // Set exactly for Kind::target.
    [[nodiscard]] const std::optional<CaptureTarget>& target() const { return m_target; }

private:
    RecordingSelectionOutcome(Kind kind, std::optional<CaptureTarget> target)
        : m_kind(kind)
        , m_target(std::move(target)) {}

    Kind m_kind;
    std::optional<CaptureTarget> m_target;
};

} // namespace vimble
