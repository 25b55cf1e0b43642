/*
 * Starts the desktop's settings application on its keyboard page, and finds it on the PATH, by the
 * executable name in settingsAppID.
 */
#include "Platform/Desktop/KeyboardSettings.h"

#include "Platform/Desktop/DesktopLog.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace vimble::KeyboardSettings {

bool open() {
    // startDetached returns false when the program cannot be found or started. The child process
    // is never waited on.
    const bool started =
        QProcess::startDetached(QString::fromLatin1(settingsAppID), {QStringLiteral("keyboard")});
    if (!started) {
        qCWarning(lcDesktop) << "The desktop's keyboard settings could not be opened";
    }
    return started;
}

bool isInstalled() {
    return !QStandardPaths::findExecutable(QString::fromLatin1(settingsAppID)).isEmpty();
}

} // namespace vimble::KeyboardSettings
