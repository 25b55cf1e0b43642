#include "VimblePlatform/DesignFrame.h"

namespace vimble::DesignFrame {
namespace {

double bottomOf(const QRectF& primary) {
    return primary.y() + primary.height();
}

} // namespace

QPointF fromQt(const QPointF& point, const QRectF& primary) {
    return {point.x() - primary.x(), bottomOf(primary) - point.y()};
}

QPointF toQt(const QPointF& point, const QRectF& primary) {
    return {point.x() + primary.x(), bottomOf(primary) - point.y()};
}

// A rectangle's origin is its top-left corner in Qt and its bottom-left corner in the design.
QRectF fromQt(const QRectF& rect, const QRectF& primary) {
    const QRectF r = rect.normalized();
    return {r.x() - primary.x(), bottomOf(primary) - (r.y() + r.height()), r.width(), r.height()};
}

QRectF toQt(const QRectF& rect, const QRectF& primary) {
    const QRectF r = rect.normalized();
    return {r.x() + primary.x(), bottomOf(primary) - (r.y() + r.height()), r.width(), r.height()};
}

} // namespace vimble::DesignFrame
