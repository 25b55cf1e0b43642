/*
 * Helpers for capture-store tests that list a folder's entry names, read a whole file through Qt,
 * and set a path's timestamps.
 */
#include "StoreFixtures.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

namespace vimble::test {

std::set<std::string> folderNames(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

QByteArray readBytes(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void setModified(const std::filesystem::path& path, qint64 seconds) {
    // Access and modification times both become `seconds`. AT_SYMLINK_NOFOLLOW changes a link
    // itself, not its target.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace vimble::test
