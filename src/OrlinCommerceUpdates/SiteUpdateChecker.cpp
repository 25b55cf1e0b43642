/*
 * Builds the application's update checker under the app name vimble, backed by a SiteUpdateFeed
 * given the extra CA certificates and reading time from wallClockNow.
 */
#include "OrlinCommerceUpdates/SiteUpdateChecker.h"

#include "OrlinCommerceUpdates/SiteUpdateFeed.h"

namespace vimble {

std::unique_ptr<UpdateChecker>
makeSiteUpdateChecker(const QUrl& origin, const QList<QSslCertificate>& extraCaCertificates,
                      std::optional<QString> current, UserDefaults& defaults, QObject* parent) {
    return std::make_unique<UpdateChecker>(
        UpdateChecker::Setup{QStringLiteral("vimble"), std::move(current), origin},
        std::make_shared<SiteUpdateFeed>(origin, extraCaCertificates), defaults, wallClockNow,
        parent);
}

} // namespace vimble
