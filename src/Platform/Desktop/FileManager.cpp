#include "Platform/Desktop/FileManager.h"

#include "Platform/Log/Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace vimble::FileManager {

QString encodedUri(const QUrl& file) {
    return QUrl::fromLocalFile(file.toLocalFile()).toString(QUrl::FullyEncoded);
}

void reveal(const QUrl& file, std::chrono::milliseconds timeout) {
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath());
    const auto openFolder = [folder] {
        if (!QDesktopServices::openUrl(folder)) {
            qCWarning(lcApp) << "The capture's folder could not be opened";
        }
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{encodedUri(file)} << QString();
    // No activation: a file manager that is not running would be started only to time out.
    call.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, int(timeout.count())));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [openFolder](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) {
                             openFolder();
                         }
                         finished->deleteLater();
                     });
}

} // namespace vimble::FileManager
