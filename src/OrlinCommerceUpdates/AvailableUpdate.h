#pragma once

#include <QString>
#include <QUrl>

namespace vimble {

// An offered update: the version text exactly as the feed published it, and where to download
// the new package. The menu panel's update card shows it.
struct AvailableUpdate {
    QString version;
    QUrl download;

    bool operator==(const AvailableUpdate&) const = default;
};

} // namespace vimble
