#pragma once

#include "Platform/Login/LoginItemService.h"

#include <QObject>

#include <memory>

namespace vimble {

// Whether the app opens at login. The desktop's record is the only truth: `enabled` is a copy of
// it, read again after every change and on every refresh. Main thread only.
class LoginItem : public QObject {
    Q_OBJECT
public:
    // A login item over the desktop's autostart entries; the app's root keeps the one the views
    // share.
    [[nodiscard]] static std::unique_ptr<LoginItem> overAutostart();

    explicit LoginItem(std::shared_ptr<LoginItemService> service, QObject* parent = nullptr);

    [[nodiscard]] bool enabled() const { return m_enabled; }
    // Stores the flag without touching the desktop; enabledChanged only on a change.
    void storeEnabled(bool enabled);

    // What every open-at-login switch does: asks the desktop to register or unregister the app
    // (a failure is logged, never raised), then reads its state again.
    void setEnabled(bool on);
    // Reads the desktop's state again.
    void refresh();

signals:
    void enabledChanged(bool enabled);

private:
    std::shared_ptr<LoginItemService> m_service;
    bool m_enabled = false;
};

} // namespace vimble
