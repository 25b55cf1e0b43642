#pragma once

#include <QUrl>

#include <chrono>

namespace vimble::FileManager {

// How long the file manager may take to answer before the folder is opened instead.
inline constexpr std::chrono::milliseconds revealTimeout{2000};
// How long one that the bus starts for the call may take.
inline constexpr std::chrono::milliseconds activationTimeout{10000};

// Shows the file selected in the desktop's file manager (org.freedesktop.FileManager1.ShowItems
// on the session bus, asynchronous), which the bus starts when it is not running. When no file
// manager can have that name, it answers with an error or it does not answer in time (`timeout`
// when it ran already, else activationTimeout), the file's folder is opened instead, once.
// Returns at once; the file URL reaches the file manager percent-encoded.
void reveal(const QUrl& file, std::chrono::milliseconds timeout = revealTimeout);

// The URI a file URL is handed on as: every byte outside the unreserved set percent-encoded, so
// that spaces, '%', '#', quotes and non-ASCII names decode back to the exact name.
[[nodiscard]] QString encodedUri(const QUrl& file);

} // namespace vimble::FileManager
