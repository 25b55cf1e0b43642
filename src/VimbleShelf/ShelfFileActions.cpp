#include "VimbleShelf/ShelfFileActions.h"

#include "Platform/Desktop/FileManager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>

namespace vimble {

void DesktopShelfFileActions::open(const QUrl& file) {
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
