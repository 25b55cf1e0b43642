#pragma once

#include <functional>

namespace vimble {

// Tells the model when the desktop's own screenshot shortcuts must be read again.
class DesktopShortcutWatch {
public:
    virtual ~DesktopShortcutWatch() = default;
    virtual void start(std::function<void()> read) = 0;
    virtual void stop() = 0;
};

} // namespace vimble
