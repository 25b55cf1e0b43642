/*
 * Shows a file in the desktop's file manager over the session bus in two asynchronous steps. First
 * the bus daemon is asked whether the FileManager1 name has an owner. Then ShowItems is called,
 * with a wait chosen from that answer. Each step runs in a QDBusPendingCallWatcher that deletes
 * itself once it has finished. Opening the containing folder is the fallback, used at once when
 * there is no bus and later when ShowItems fails.
 */
#include "Platform/Desktop/FileManager.h"

#include "Platform/Desktop/DesktopLog.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

#include <algorithm>

namespace vimble::FileManager {

QString encodedUri(const QUrl& file) {
    return QUrl::fromLocalFile(file.toLocalFile()).toString(QUrl::FullyEncoded);
}

void reveal(const QUrl& file, std::chrono::milliseconds timeout) {
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath());
    // The folder is captured by value, so the lambda still works in both reply handlers after
    // reveal() has returned.
    const auto openFolder = [folder] {
        if (!QDesktopServices::openUrl(folder)) {
            qCWarning(lcDesktop) << "The capture's folder could not be opened";
        }
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    // With no session bus neither call can be made, so the folder is opened straight away.
    if (!bus.isConnected()) {
        openFolder();
        return;
    }
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    // A file manager usually runs only while one of its windows is open: the bus starts it for
    // the call. One that runs already answers at once, one being started is given longer.
    QDBusMessage owned = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    owned << service;
    // NameHasOwner is given the same timeout as ShowItems gets for a file manager that is already
    // running.
    auto* asked = new QDBusPendingCallWatcher(bus.asyncCall(owned, int(timeout.count())));
    QObject::connect(asked, &QDBusPendingCallWatcher::finished, asked,
                     [file, service, timeout, openFolder](QDBusPendingCallWatcher* answered) {
                         // deleteLater is used rather than delete, since the watcher is still
                         // emitting finished.
                         answered->deleteLater();
                         const QDBusPendingReply<bool> running = *answered;
                         QDBusMessage call = QDBusMessage::createMethodCall(
                             service, QStringLiteral("/org/freedesktop/FileManager1"), service,
                             QStringLiteral("ShowItems"));
                         call << QStringList{encodedUri(file)} << QString();
                         // An error or a timeout on NameHasOwner counts as not running. ShowItems
                         // then waits the longer of timeout and activationTimeout, so with the
                         // defaults (2000 ms against 10000 ms) it waits 10 s.
                         const auto wait = running.isValid() && running.value()
                                               ? timeout
                                               : std::max(timeout, activationTimeout);
                         auto* watcher = new QDBusPendingCallWatcher(
                             QDBusConnection::sessionBus().asyncCall(call, int(wait.count())));
                         QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                                          [openFolder](QDBusPendingCallWatcher* finished) {
                                              // Any error, the call's own timeout included, opens
                                              // the folder. A successful reply does nothing more.
                                              if (finished->isError()) {
                                                  openFolder();
                                              }
                                              finished->deleteLater();
                                          });
                     });
}

} // namespace vimble::FileManager
