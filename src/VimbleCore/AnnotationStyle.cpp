/*
 * Builds the seven-point outline of a tapered arrow from the style's scaled sizes, using a unit
 * direction u along the arrow and its normal n to place points on either side.
 */
#include "VimbleCore/AnnotationStyle.h"

#include <algorithm>
#include <cmath>

namespace vimble {

AnnotationStyle::AnnotationStyle(double scale)
    : m_scale(std::isfinite(scale) ? std::max(scale, 1.0) : 1.0) {}

ArrowOutline AnnotationStyle::arrowOutline(QPointF tail, QPointF tip) const {
    const QPointF delta = tip - tail;
    // A zero-length arrow gets no direction: every point collapses onto tail and tip.
    const double length = std::max(std::hypot(delta.x(), delta.y()), 0.001);
    const QPointF u = delta / length;
    const QPointF n(-u.y(), u.x());
    // k scales head and shaft together for short arrows: at scale 1 a 20-point arrow gives k =
    // 12/26, so the head is 12 points, 60 % of the length.
    const double k = std::min(0.6 * length / headLength(), 1.0);
    const double head = headLength() * k;
    const double wing = headWidth() * k * 0.5;
    const double shaft = shaftHalfWidth() * k;
    const double tailHalf = std::min(shaft, tailHalfWidth());
    const double neck = head * 0.62;
    return {{tail + tailHalf * n, tip - neck * u + shaft * n, tip - head * u + wing * n, tip,
             tip - head * u - wing * n, tip - neck * u - shaft * n, tail - tailHalf * n},
            tailHalf};
}

} // namespace vimble
