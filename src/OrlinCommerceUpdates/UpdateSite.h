#pragma once

#include <QString>
#include <QUrl>

namespace vimble {

// The maker's download location fixed at build time; empty when the build has none, and then no
// update checker is made.
[[nodiscard]] QUrl updateOrigin();

// The running version compiled in.
[[nodiscard]] QString compiledAppVersion();

// An origin the checker accepts: https, a host, an optional port, nothing else.
[[nodiscard]] bool isValidUpdateOrigin(const QUrl& origin);

// origin + "/downloads/versions.json"
[[nodiscard]] QUrl updateFeedAddress(const QUrl& origin);
// origin + "/downloads/" + app + "-latest.deb"
[[nodiscard]] QUrl updateDownloadLink(const QUrl& origin, const QString& app);
// origin + "/downloads/"
[[nodiscard]] QUrl updateDownloadsPage(const QUrl& origin);

} // namespace vimble
