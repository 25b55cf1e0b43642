/*
 * Makes, locks and opens folders by name under a parent descriptor, checking each time that the
 * descriptor held is the folder the name leads to. Device and inode, compared by sameFile, tell
 * whether the name was swapped between two steps.
 */
#include "Platform/Files/LockedFolder.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble::files {
namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

Result<LockedFolder, std::error_code> LockedFolder::create(int parentFd, const QByteArray& name) {
    if (::mkdirat(parentFd, name.constData(), 0700) != 0) {
        return failure(lastError());
    }
    UniqueFd folder = openFolderAt(parentFd, name);
    if (!folder.isValid()) {
        return failure(lastError());
    }
    struct stat opened {};
    struct stat named {};
    // The lock is taken before the name is looked up again, so a folder replaced at the name
    // before locking is caught below.
    if (::flock(folder.get(), LOCK_EX) != 0 || ::fstat(folder.get(), &opened) != 0) {
        return failure(lastError());
    }
    if (::fstatat(parentFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        return failure(lastError());
    }
    if (!sameFile(opened, named)) {
        return failure(std::error_code(ENOENT, std::generic_category()));
    }
    // mkdir's mode passes through the umask.
    if (::fchmod(folder.get(), 0700) != 0) {
        const std::error_code error = lastError();
        (void)removeTree(parentFd, name);
        return failure(error);
    }
    return LockedFolder(std::move(folder));
}

Result<LockedFolder, std::error_code> LockedFolder::tryLock(UniqueFd folder) {
    // LOCK_NB makes a held lock fail at once instead of waiting.
    if (::flock(folder.get(), LOCK_EX | LOCK_NB) != 0) {
        return failure(lastError());
    }
    return LockedFolder(std::move(folder));
}

UniqueFd openOwnFolderAt(int parentFd, const QByteArray& name) {
    struct stat named {};
    // The name is checked without following links. A link, a non-folder, or a folder owned by
    // another user gives an invalid descriptor, and so does a swap before the open.
    if (::fstatat(parentFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(named.st_mode) || named.st_uid != ::geteuid()) {
        return {};
    }
    UniqueFd folder = openFolderAt(parentFd, name);
    struct stat opened {};
    if (!folder.isValid() || ::fstat(folder.get(), &opened) != 0 || !sameFile(opened, named)) {
        return {};
    }
    return folder;
}

} // namespace vimble::files
