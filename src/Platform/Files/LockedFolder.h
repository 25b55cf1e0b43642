#pragma once

#include "Platform/Files/PlatformFiles.h"

#include <QByteArray>

#include <system_error>

namespace vimble::files {

// A folder held open under an exclusive advisory lock (flock), which tells other processes, and
// other descriptors in this one, that it is in use. The lock belongs to this descriptor alone: it
// ends when the folder is destroyed, and a descriptor opened anew (reopenFolder) does not share it.
class LockedFolder {
public:
    // Makes the folder `name` under parentFd for this user alone (0700 whatever the umask) and
    // locks it, waiting for one that only looks at it for a moment. ENOENT when the name no
    // longer leads to the folder made meanwhile (one that looked took it for an empty leftover).
    [[nodiscard]] static Result<LockedFolder, std::error_code> create(int parentFd,
                                                                      const QByteArray& name);

    // Locks the open folder without waiting: EWOULDBLOCK while another descriptor holds it.
    [[nodiscard]] static Result<LockedFolder, std::error_code> tryLock(UniqueFd folder);

    [[nodiscard]] const UniqueFd& descriptor() const { return m_folder; }
    [[nodiscard]] int get() const { return m_folder.get(); }

private:
    explicit LockedFolder(UniqueFd folder)
        : m_folder(std::move(folder)) {}

    UniqueFd m_folder;
};

// Opens the folder `name` under parentFd when it is a folder of this user's own, not a link, and
// the folder opened is the one at the name; invalid otherwise.
[[nodiscard]] UniqueFd openOwnFolderAt(int parentFd, const QByteArray& name);

} // namespace vimble::files
