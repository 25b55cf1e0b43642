#pragma once

#include "Platform/Async/Cancellation.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>
#include <QUrl>

namespace vimble {

// Limits of one run, so that a sweep of a large folder stays short.
struct SweepLimits {
    int maxEntries = 4096;
    int maxRemovals = 32;
};

// Removes what a crash left in a capture folder: reservation markers (complete or still empty)
// older than an hour, drag
// folders and write or edit temporaries older than a day. Only the user's own regular files (and
// folders) of exactly the expected shape count; links are never followed or removed. Returns the
// names it removed.
QStringList sweepStaleFiles(const QUrl& folder, const QDateTime& now,
                            const CancellationToken& token = {}, SweepLimits limits = {});

[[nodiscard]] bool isStaleReservationMarker(int folderFd, const QByteArray& name,
                                            qint64 cutoffSeconds);
[[nodiscard]] bool isStaleDragFolder(int folderFd, const QByteArray& name, qint64 cutoffSeconds);
[[nodiscard]] bool isStaleTemporary(int folderFd, const QByteArray& name, qint64 cutoffSeconds);

// The owner marker's bytes inside a drag folder.
[[nodiscard]] const QByteArray& transientExportMarkerContents();

} // namespace vimble
