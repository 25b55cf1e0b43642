/*
 * Carries out the shelf cards' file actions on the desktop. open first asks DefaultApplication
 * whether anything can take the file, and shows a capture notice instead of opening when nothing
 * can. reveal and beep pass straight on, and trash hands the URL's local path to QFile.
 */
#include "VimbleShelf/ShelfFileActions.h"

#include "Platform/Desktop/DefaultApplication.h"
#include "Platform/Desktop/FileManager.h"
#include "VimblePlatform/CaptureNotice.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>

namespace vimble {

void DesktopShelfFileActions::open(const QUrl& file) {
    // The desktop's opener fails without a word when no program takes the type.
    if (!DefaultApplication::exists(file)) {
        CaptureNotice::show(QCoreApplication::translate(
            "vimble::ShelfFileActions", "No app on this computer can open this file."));
        return;
    }
    QDesktopServices::openUrl(file);
}

void DesktopShelfFileActions::reveal(const QUrl& file) {
    FileManager::reveal(file);
}

bool DesktopShelfFileActions::moveToTrash(const QUrl& file) {
    return QFile::moveToTrash(file.toLocalFile());
}

void DesktopShelfFileActions::beep() {
    QApplication::beep();
}

} // namespace vimble
