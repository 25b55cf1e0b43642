/*
 * Forwards fetches to a feed created by a shared module's exported entry, opening the module on
 * the first fetch. site() tries only once, so after a failure every fetch reports unreachable
 * without retrying.
 */
#include "OrlinCommerceUpdates/ModuleUpdateFeed.h"

#include "OrlinCommerceUpdates/UpdatesLog.h"
#include "Platform/Modules/ProgramModule.h"

namespace vimble {

ModuleUpdateFeed::ModuleUpdateFeed(QUrl origin, QByteArray modulePath)
    : m_origin(std::move(origin))
    , m_path(modulePath.isEmpty() ? ProgramModule::locate(moduleFileName) : std::move(modulePath)) {
}

ModuleUpdateFeed::~ModuleUpdateFeed() = default;

UpdateFeed* ModuleUpdateFeed::site() {
    if (!m_opened) {
        // Set before trying, so a failed open is logged and attempted only once.
        m_opened = true;
        const auto entry = ProgramModule::openEntry(m_path, kUpdateFeedModuleEntry);
        if (!entry) {
            qCWarning(lcUpdates).noquote()
                << "Update checks unavailable: network module:" << entry.error();
            return nullptr;
        }
        // The entry gets the interface version and returns null on a mismatch, which leaves m_site
        // empty.
        m_site.reset(reinterpret_cast<UpdateFeedModuleEntry>(*entry)(UpdateFeed::interfaceVersion,
                                                                     m_origin));
        if (!m_site) {
            qCWarning(lcUpdates)
                << "Update checks unavailable: network module: no feed of this version";
        }
    }
    return m_site.get();
}

QCoro::Task<Result<QByteArray, UpdateFailure>> ModuleUpdateFeed::fetch() {
    UpdateFeed* feed = site();
    if (feed == nullptr) {
        co_return UpdateFailure::unreachable;
    }
    // The module's feed result is passed through unchanged.
    co_return co_await feed->fetch();
}

} // namespace vimble
