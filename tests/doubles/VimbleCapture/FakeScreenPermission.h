/*
 * Answers permission checks with one settable value. hasAccess reads the value without counting,
 * while ensureAccess counts each check.
 */
#pragma once

#include "VimbleCapture/ScreenPermissionProviding.h"

namespace vimble {

// A fixed answer for tests and previews; counts the checks.
class FakeScreenPermission : public ScreenPermissionProviding {
public:
    explicit FakeScreenPermission(bool granted = true)
        : m_granted(granted) {}

    void setGranted(bool granted) { m_granted = granted; }
    [[nodiscard]] int checks() const { return m_checks; }

    [[nodiscard]] bool hasAccess() const override { return m_granted; }
    QCoro::Task<bool> ensureAccess(CancellationToken token = {}) override {
        // A cancelled token throws here, before the count, so cancelled requests never show in
        // checks().
        token.throwIfCancelled();
        ++m_checks;
        co_return m_granted;
    }

private:
    bool m_granted;
    int m_checks = 0;
};

} // namespace vimble
