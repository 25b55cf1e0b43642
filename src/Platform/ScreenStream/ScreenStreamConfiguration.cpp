/*
 * Checks the configuration values that need no display: the frame rate, the encoded size and a
 * non-empty rectangle.
 */
#include "Platform/ScreenStream/ScreenStream.h"

namespace vimble {

Result<void, ScreenStreamError> validate(const ScreenStreamConfiguration& c) {
    const auto invalid = [](const char* why) {
        return ScreenStreamError{ScreenStreamErrorCode::invalidConfiguration,
                                 QString::fromLatin1(why)};
    };
    // For example, 0 and 61 are rejected.
    if (c.framesPerSecond < 1 || c.framesPerSecond > 60) {
        return invalid("frame rate outside 1..60");
    }
    // For example, 1920×1080 passes, while 1366×767 fails because of its odd height.
    if (c.outputSize.width() <= 0 || c.outputSize.height() <= 0 || c.outputSize.width() % 2 != 0 ||
        c.outputSize.height() % 2 != 0) {
        return invalid("output size not even and positive");
    }
    // Whether the rectangle lies on the display is checked later, by the grab loop.
    if (c.rect.width() <= 0 || c.rect.height() <= 0) {
        return invalid("empty rectangle");
    }
    return {};
}

} // namespace vimble
