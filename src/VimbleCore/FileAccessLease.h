#pragma once

#include <QUrl>

namespace vimble {

// Held access to the save folder. While any holder keeps the lease, the folder at url() can be
// read and written; access is given back when the last holder lets go. Holders share one lease
// (std::shared_ptr<const FileAccessLease>) across threads, so implementations must be thread-safe.
class FileAccessLease {
public:
    virtual ~FileAccessLease() = default;

    // The folder's URL; fixed for the lease's life.
    [[nodiscard]] virtual QUrl url() const = 0;
};

} // namespace vimble
