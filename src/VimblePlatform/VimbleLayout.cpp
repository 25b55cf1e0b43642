/*
 * Builds the app's brand once in a function-local static, whose initialisation C++ makes
 * thread-safe.
 */
#include "VimblePlatform/VimbleLayout.h"

namespace vimble::VimbleLayout {

const OrlinBrand& brand() {
    static const OrlinBrand value(QStringLiteral("Vimble"), QColor::fromRgbF(0.408f, 0.251f, 0.91f),
                                  OrlinBrand::Connection::offline, QColor(132, 96, 245));
    return value;
}

} // namespace vimble::VimbleLayout
