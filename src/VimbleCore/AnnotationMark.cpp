/*
 * Gives a single mark its spanning box, a per-tool validity check and exact equality, which the
 * geometry and document code rely on before acting on any mark.
 */
#include "VimbleCore/AnnotationMark.h"

#include <cmath>

namespace vimble {

// Works in either order of points: start (30,5) and end (10,25) give x 10, y 5, width 20, height
// 20.
QRectF AnnotationMark::rect() const {
    return {std::min(start.x(), end.x()), std::min(start.y(), end.y()),
            std::abs(end.x() - start.x()), std::abs(end.y() - start.y())};
}

// The width and height are checked separately because the difference of two finite coordinates can
// overflow to infinity.
bool AnnotationMark::isValid() const {
    const QRectF box = rect();
    if (!std::isfinite(start.x()) || !std::isfinite(start.y()) || !std::isfinite(end.x()) ||
        !std::isfinite(end.y()) || !std::isfinite(box.width()) || !std::isfinite(box.height())) {
        return false;
    }
    switch (tool) {
    case AnnotationTool::arrow:
    case AnnotationTool::line:
        return std::hypot(end.x() - start.x(), end.y() - start.y()) >= 2;
    case AnnotationTool::rectangle:
    case AnnotationTool::ellipse:
        return box.width() >= 2 && box.height() >= 2;
    case AnnotationTool::number:
        // An absent number is valid, since the document assigns one later; zero and negative
        // numbers are not.
        return !number || *number > 0;
    case AnnotationTool::text:
        return !text.trimmed().isEmpty();
    case AnnotationTool::highlight:
    case AnnotationTool::redact:
        return box.width() >= 1 && box.height() >= 1;
    }
    // Reached only by a tool value outside the enum.
    return false;
}

bool AnnotationMark::operator==(const AnnotationMark& other) const {
    return id == other.id && tool == other.tool && start.x() == other.start.x() &&
           start.y() == other.start.y() && end.x() == other.end.x() && end.y() == other.end.y() &&
           text == other.text && color == other.color && arrowHead == other.arrowHead &&
           number == other.number;
}

} // namespace vimble
