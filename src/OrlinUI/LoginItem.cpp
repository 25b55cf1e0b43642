/*
 * Mirrors the desktop's login-item status in m_enabled through a LoginItemService and emits
 * enabledChanged whenever the mirrored value changes.
 */
#include "OrlinUI/LoginItem.h"

#include "OrlinUI/OrlinUILog.h"
#include "Platform/Login/AutostartLoginItems.h"

namespace vimble {

std::unique_ptr<LoginItem> LoginItem::overAutostart() {
    return std::make_unique<LoginItem>(
        std::make_shared<AutostartLoginItems>(AutostartLoginItems::defaultSetup()));
}

// The service is dereferenced at once, so it must not be null; the first status read seeds
// m_enabled without emitting a signal.
LoginItem::LoginItem(std::shared_ptr<LoginItemService> service, QObject* parent)
    : QObject(parent)
    , m_service(std::move(service))
    , m_enabled(m_service->status() == LoginItemStatus::enabled) {}

void LoginItem::storeEnabled(bool enabled) {
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    emit enabledChanged(m_enabled);
}

void LoginItem::setEnabled(bool on) {
    const Result<void, QString> changed =
        on ? m_service->registerApp() : m_service->unregisterApp();
    if (!changed) {
        qCCritical(lcOrlinUI).noquote() << "login item change failed:" << changed.error();
    }
    // Reading again even after a failure keeps m_enabled equal to the desktop's actual state.
    refresh();
}

void LoginItem::refresh() {
    storeEnabled(m_service->status() == LoginItemStatus::enabled);
}

} // namespace vimble
