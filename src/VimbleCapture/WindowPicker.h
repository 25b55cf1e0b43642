#pragma once

#include "VimbleCapture/AreaPicker.h"
#include "VimbleCapture/WindowSelecting.h"

#include <memory>

namespace vimble {

// Window selection through a private area picker opened in window mode; Space still switches to
// an area. Main thread only.
class WindowPicker : public WindowSelecting {
public:
    WindowPicker(SelectionDesktop& desktop, HotKeyDispatching& hotKeys,
                 CaptureService* capture = nullptr,
                 ContinuousClock& clock = systemContinuousClock(),
                 Executor& executor = mainExecutor());
    ~WindowPicker() override;

    QCoro::Task<std::optional<CaptureTarget>> select(CancellationToken token = {}) override;
    void cancel() override;

    [[nodiscard]] AreaPicker& selector() { return *m_selector; }

private:
    std::unique_ptr<AreaPicker> m_selector;
};

} // namespace vimble
