#pragma once

#include <functional>
#include <optional>
#include <utility>

namespace vimble {

// Plays the capture sound unless the desktop's event sounds are switched off.
class CaptureSound {
public:
    // readSetting gives the setting, or none when it is not set or cannot be read.
    CaptureSound(std::function<std::optional<int>()> readSetting, std::function<void()> play)
        : m_readSetting(std::move(readSetting))
        , m_play(std::move(play)) {}

    // Only an explicit 0 silences it.
    [[nodiscard]] static bool shouldPlay(std::optional<int> setting) {
        return !setting.has_value() || *setting != 0;
    }

    // Reads the setting anew each time, so a change applies to the next capture.
    void playIfEnabled() const {
        if (shouldPlay(m_readSetting())) {
            m_play();
        }
    }

private:
    std::function<std::optional<int>()> m_readSetting;
    std::function<void()> m_play;
};

} // namespace vimble
