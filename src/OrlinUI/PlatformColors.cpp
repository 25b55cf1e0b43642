#include "OrlinUI/PlatformColors.h"

namespace vimble::PlatformColors {

const AdaptiveColor& primary() {
    static const AdaptiveColor color{QColor(26, 26, 28), QColor(240, 240, 242)};
    return color;
}

const AdaptiveColor& orange() {
    static const AdaptiveColor color{QColor(230, 97, 0), QColor(255, 163, 72)};
    return color;
}

const AdaptiveColor& red() {
    static const AdaptiveColor color{QColor(224, 27, 36), QColor(246, 97, 81)};
    return color;
}

const AdaptiveColor& accent() {
    static const AdaptiveColor color{QColor(53, 132, 228), QColor(120, 174, 237)};
    return color;
}

const AdaptiveColor& quaternaryFill() {
    static const AdaptiveColor color{QColor(26, 26, 28, 26), QColor(240, 240, 242, 36)};
    return color;
}

const AdaptiveColor& window() {
    static const AdaptiveColor color{QColor(250, 250, 250), QColor(36, 36, 38)};
    return color;
}

const AdaptiveColor& purple() {
    static const AdaptiveColor color{QColor(145, 65, 172), QColor(192, 97, 203)};
    return color;
}

const AdaptiveColor& secondaryLabel() {
    static const AdaptiveColor color{QColor(26, 26, 28, 128), QColor(240, 240, 242, 140)};
    return color;
}

} // namespace vimble::PlatformColors
