/*
 * Chooses a window by handing each call to a privately owned area picker: select asks it to
 * choose, and cancel finishes it with no target.
 */
#include "VimbleCapture/WindowPicker.h"

namespace vimble {

WindowPicker::WindowPicker(SelectionDesktop& desktop, HotKeyDispatching& hotKeys,
                           CaptureService* capture, ContinuousClock& clock, Executor& executor)
    : m_selector(std::make_unique<AreaPicker>(desktop, hotKeys, capture, clock, executor)) {}

WindowPicker::~WindowPicker() = default;

QCoro::Task<std::optional<CaptureTarget>> WindowPicker::select(CancellationToken token) {
    // Checked before the picker opens, so a token that is already cancelled throws instead of
    // showing anything.
    token.throwIfCancelled();
    co_return co_await m_selector->choose(true, true, std::move(token));
}

void WindowPicker::cancel() {
    m_selector->finish(std::nullopt);
}

} // namespace vimble
