/*
 * Builds the downloads page from a build-time origin and offers it at a fixed version until
 * setAside() clears it.
 */
#include "OrlinUI/SampleUpdateNotifier.h"

namespace vimble {

QUrl makerDownloadOrigin() {
    return QUrl(QStringLiteral(VIMBLE_UPDATE_ORIGIN));
}

QUrl makerDownloadsPage(const QUrl& origin) {
    QUrl page = origin;
    // Replaces any path the origin has.
    page.setPath(QStringLiteral("/downloads/"));
    return page;
}

SampleUpdateNotifier::SampleUpdateNotifier(QObject* parent)
    : UpdateNotifier(parent)
    , m_available(
          AvailableUpdate{QStringLiteral("1.1"), makerDownloadsPage(makerDownloadOrigin())}) {}

bool SampleUpdateNotifier::isRequested(const QStringList& arguments) {
    return arguments.contains(QLatin1String(launchArgument), Qt::CaseSensitive);
}

void SampleUpdateNotifier::setAside() {
    // Emits only when an offer is dropped; further calls are silent.
    if (m_available) {
        m_available.reset();
        emit availableChanged();
    }
}

} // namespace vimble
