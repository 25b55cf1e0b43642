#pragma once

#include <QString>

class QDialog;

namespace vimble {

// The one notice window of the process, for failures the user must see. Never queued: a second
// message while one is shown replaces it in the same window, which stays where it is; a hidden
// notice comes back centred on the screen under the pointer. Main thread only.
namespace CaptureNotice {

// `message` is already translated; it is shown as plain text.
void show(const QString& message);

// The window once the first notice made it; null before. Closing it (OK, Return, Escape or the
// close box) hides it and emits QDialog::finished.
[[nodiscard]] QDialog* window();

} // namespace CaptureNotice
} // namespace vimble
