#pragma once

// The names and limits that the file store, the stale-file sweep and the drag code share: each
// one writes what another one must recognise.

#include <QByteArrayView>

#include <array>

namespace vimble::CaptureFileNames {

// Hidden temporaries of a new capture and of an edit: prefix, an upper-case UUID, a dot and a
// capture extension.
inline constexpr QByteArrayView capturePrefix = ".capture-";
inline constexpr QByteArrayView editPrefix = ".edit-";
// A reservation marker is "." + the reserved base name + this.
inline constexpr QByteArrayView reservationSuffix = ".reservation";
// Drag folders: hidden in the save folder, plain in the temporary folder.
inline constexpr QByteArrayView dragFolderPrefix = ".vimble-drag-";
inline constexpr QByteArrayView temporaryDragFolderPrefix = "vimble-drag-";
// The marker file inside a drag folder and the exact bytes it holds.
inline constexpr QByteArrayView ownerMarkerName = ".owner";
inline constexpr QByteArrayView ownerMarker = "Vimble transient export v1\n";
inline constexpr QByteArrayView reservationMarker = "Vimble name reservation v1\n";

// Every extension a capture file may have, in the order names are checked.
inline constexpr std::array<QByteArrayView, 4> extensions = {"webp", "jpg", "png", "mp4"};

// Chunks of the byte copies.
inline constexpr qint64 copyChunkBytes = 1'048'576;
// The most the checks read of a marker.
inline constexpr qint64 maxMarkerBytes = 4096;
// Age after which leftovers go: markers, then drag folders and temporaries.
inline constexpr qint64 markerAgeSeconds = 3600;
inline constexpr qint64 dragFolderAgeSeconds = 86'400;
// How long a drag copy whose URL was handed out stays for its receiver.
inline constexpr double handedOutDelaySeconds = 600;

} // namespace vimble::CaptureFileNames
