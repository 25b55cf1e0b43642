#pragma once

#include "OrlinCommerceUpdates/UpdateFeed.h"

#include <QByteArray>
#include <QUrl>

#include <memory>

namespace vimble {

// The site's version feed from the network module, a shared object beside the program opened on
// the first fetch and kept: the program maps the network libraries (Qt Network, TLS, Kerberos)
// only once a check is due. Without a usable module every fetch is unreachable and the reason is
// logged once.
class ModuleUpdateFeed final : public UpdateFeed {
public:
    // The module file's name, in the program's module folder.
    static constexpr char moduleFileName[] = "vimble-network.so";

    // `modulePath` (bytes: a folder's name need not be text) is for tests; the application uses
    // the module found from its own location.
    explicit ModuleUpdateFeed(QUrl origin, QByteArray modulePath = {});
    ~ModuleUpdateFeed() override;

    [[nodiscard]] QCoro::Task<Result<QByteArray, UpdateFailure>> fetch() override;

private:
    UpdateFeed* site();

    QUrl m_origin;
    QByteArray m_path;
    bool m_opened = false;
    std::unique_ptr<UpdateFeed> m_site;
};

} // namespace vimble
