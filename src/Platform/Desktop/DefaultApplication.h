#pragma once

#include <QUrl>

namespace vimble::DefaultApplication {

// Whether the desktop names a program for the file's type (its MIME type, as the desktop's
// mimeapps.list and installed .desktop files associate them), so that opening it shows something.
[[nodiscard]] bool exists(const QUrl& file);

} // namespace vimble::DefaultApplication
