/*
 * Derives the update site's addresses from one origin: the feed, the download link and the
 * downloads page. It also checks that an origin is bare https.
 */
#include "OrlinCommerceUpdates/UpdateSite.h"

#include "OrlinUI/SampleUpdateNotifier.h"

namespace vimble {
namespace {

// setPath replaces the path and leaves the scheme, host and port as they are.
QUrl withPath(const QUrl& origin, const QString& path) {
    QUrl url = origin;
    url.setPath(path);
    return url;
}

} // namespace

QUrl updateOrigin() {
    return makerDownloadOrigin();
}

QString compiledAppVersion() {
    return QStringLiteral(VIMBLE_VERSION);
}

bool isValidUpdateOrigin(const QUrl& origin) {
    return origin.isValid() && origin.scheme() == QLatin1String("https") &&
           !origin.host().isEmpty() && origin.userInfo().isEmpty() && origin.path().isEmpty() &&
           !origin.hasQuery() && !origin.hasFragment();
}

QUrl updateFeedAddress(const QUrl& origin) {
    return withPath(origin, QStringLiteral("/downloads/versions.json"));
}

QUrl updateDownloadLink(const QUrl& origin, const QString& app) {
    return withPath(origin, QStringLiteral("/downloads/") + app + QStringLiteral("-latest.deb"));
}

QUrl updateDownloadsPage(const QUrl& origin) {
    return makerDownloadsPage(origin);
}

} // namespace vimble
