#pragma once

#include "OrlinCommerceUpdates/UpdateChecker.h"

#include <QList>
#include <QSslCertificate>

namespace vimble {

// The checker as the application builds it (app key "vimble", the wall clock) over the site's
// feed in this process, on the given origin and extra CAs: for the developer tool, which links
// the network libraries itself.
[[nodiscard]] std::unique_ptr<UpdateChecker>
makeSiteUpdateChecker(const QUrl& origin, const QList<QSslCertificate>& extraCaCertificates,
                      std::optional<QString> current, UserDefaults& defaults,
                      QObject* parent = nullptr);

} // namespace vimble
