#pragma once

// What the pick commands share: how a target is printed and when a picker says it is ready.

#include "VimbleCapture/CaptureTarget.h"

#include <QStringList>
#include <QTextStream>

#include <functional>
#include <optional>

namespace vimble {
class AreaPicker;
}

namespace vimble::devtool {

// "display ID", "area ID X,Y,W,H", "window ID shadow|noshadow" or "none".
[[nodiscard]] QString describeTarget(const std::optional<CaptureTarget>& target);

// Says `ready` on err once every panel is on screen and the input is settled, so that a driver's
// pointer and keys reach them; `then` may add lines of its own right after.
void announceWhenShown(AreaPicker& picker, QTextStream& err, std::function<void()> then = {});

int runPickRecording(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace vimble::devtool
