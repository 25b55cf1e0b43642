/*
 * Takes still pictures of a display, an area of a display or a window, using either a frozen
 * snapshot of the desktop or a fresh read from the CaptureSource. prepare() stores one snapshot
 * that includes the screen's picture. capture() checks screen access, then take() reuses that
 * snapshot only when canReuse() finds the target's display unchanged or the window's frame where
 * it was; otherwise it asks the source again. Areas become root pixels through areaPixels():
 * clipped in points, aligned, scaled, then offset by the display's origin. A DiscardOnExit guard,
 * built after the access check, drops the snapshot on every return or exception past that point.
 */
#include "VimbleCapture/CaptureService.h"

#include "VimbleCapture/X11CaptureSource.h"
#include "VimbleCore/CaptureGeometry.h"
#include "VimbleCore/CaptureSelection.h"

#include <cmath>

namespace vimble {
namespace {

// Linear search by RandR id. The pointer points into the list, so it is valid only while that list
// lives and is unchanged.
const CaptureDisplay* findDisplay(const QList<CaptureDisplay>& displays, std::uint32_t id) {
    for (const CaptureDisplay& display : displays) {
        if (display.displayId == id) {
            return &display;
        }
    }
    return nullptr;
}

// Matches either the client id or the frame id, since a target may carry either.
const CaptureWindowInfo* findWindow(const QList<CaptureWindowInfo>& windows, std::uint32_t id) {
    // Id 0 is turned away before searching, so an entry whose frameId is zero is never hit by an
    // empty id.
    if (id == 0) {
        return nullptr;
    }
    for (const CaptureWindowInfo& window : windows) {
        if (window.windowId == id || window.frameId == id) {
            return &window;
        }
    }
    return nullptr;
}

// The scale of the display that holds most of the frame.
double scaleUnder(const QList<CaptureDisplay>& displays, const QRect& frame) {
    // Ties keep the earlier display because the comparison is strict, and a frame over no display
    // keeps 1.0. Example: a frame with 600 columns on a scale-2 display and 400 on a scale-1
    // display of the same height gets scale 2.
    double scale = 1.0;
    qint64 best = 0;
    for (const CaptureDisplay& display : displays) {
        const QRect common = display.geometry.intersected(frame);
        // Widened to 64 bits before multiplying, so the product of two int sides is not computed
        // in int.
        const qint64 area = qint64(common.width()) * common.height();
        if (area > best) {
            best = area;
            scale = display.scale;
        }
    }
    return scale;
}

// Reached only for display and area targets; take() and canReuse() deal with windows before
// calling it.
std::uint32_t displayOf(const CaptureTarget& target) {
    if (const auto* display = target.asDisplay()) {
        return display->displayId;
    }
    return target.asArea()->displayId;
}

// Runs discardPreparation on every way out of a capture.
struct DiscardOnExit {
    CaptureService& service;
    // Held by capture() as a local, so the destructor also runs when take() or throwIfCancelled()
    // throws.
    ~DiscardOnExit() { service.discardPreparation(); }
};

} // namespace

std::optional<QRect> areaPixels(const QRectF& area, const CaptureDisplay& display) {
    const double scale = display.scale;
    // Rejects NaN or infinite coordinates and scale, as well as zero or negative sizes. The
    // negated comparisons also turn NaN into a rejection.
    if (!std::isfinite(area.x()) || !std::isfinite(area.y()) || !std::isfinite(area.width()) ||
        !std::isfinite(area.height()) || !(area.width() > 0) || !(area.height() > 0) ||
        !(scale > 0) || !std::isfinite(scale)) {
        return std::nullopt;
    }
    // The display's size in points. Example: 2880×1800 pixels at scale 2 gives 1440×900, so an
    // area at x = 1400 with width 100 is clipped to width 40.
    const QRectF bounds(0, 0, display.geometry.width() / scale, display.geometry.height() / scale);
    const QRectF clipped = area.intersected(bounds);
    if (clipped.isEmpty()) {
        return std::nullopt;
    }
    // Alignment may shrink the area to nothing, which is checked again before converting to
    // pixels.
    const QRectF aligned = CaptureSelection::pixelAligned(clipped, scale);
    if (aligned.isNull() || !(aligned.width() > 0) || !(aligned.height() > 0)) {
        return std::nullopt;
    }
    // Rounded to the nearest pixel: if alignment leaves x = 10 and y = 20 on scale 2, the origin
    // is pixel (20, 40).
    const QPoint origin(static_cast<int>(std::lround(aligned.x() * scale)),
                        static_cast<int>(std::lround(aligned.y() * scale)));
    // Intersecting with the display's pixel size keeps rounding from reaching past the right or
    // bottom edge.
    const QRect pixels = QRect(origin, CaptureGeometry::pixelSize(aligned, scale))
                             .intersected(QRect(QPoint(), display.geometry.size()));
    return pixels.isEmpty() ? std::nullopt : std::optional<QRect>(pixels);
}

CaptureService::CaptureService(ScreenPermissionProviding& access,
                               std::unique_ptr<CaptureSource> source)
    : m_access(access)
    , m_source(std::move(source)) {}

CaptureService::~CaptureService() = default;

std::unique_ptr<CaptureService> CaptureService::live(ScreenPermissionProviding& access) {
    return std::make_unique<CaptureService>(access, X11CaptureSource::fromApplication());
}

double CaptureService::pixelScale(const CaptureTarget&) const {
    return m_lastPixelScale;
}

// A second call keeps the first snapshot, so the frozen picture stays what the overlay showed
// until discardPreparation().
void CaptureService::prepare() {
    if (m_prepared) {
        return;
    }
    // true asks for the screen picture as well, which frozenFrame() and display or area captures
    // crop from.
    m_prepared = m_source->content(true);
}

void CaptureService::discardPreparation() {
    m_prepared.reset();
}

QImage CaptureService::frozenFrame(std::uint32_t displayId) const {
    // screen is also null when the source could not leave our windows out, so no frame is offered
    // then.
    if (!m_prepared || m_prepared->screen.isNull()) {
        return {};
    }
    const CaptureDisplay* display = findDisplay(m_prepared->displays, displayId);
    // The display's geometry is in root pixels, so the copy holds that display's own pixels at its
    // real scale.
    return display != nullptr ? m_prepared->screen.copy(display->geometry) : QImage();
}

bool CaptureService::canReuse(const CaptureContent& content, const CaptureTarget& target) {
    // A window's snapshot entry counts only if the window is still listed and the source reports
    // its frame at the same root rectangle. A frame that is gone (no rectangle) never compares
    // equal.
    if (const auto* window = target.asWindow()) {
        const CaptureWindowInfo* known = findWindow(content.windows, window->windowId);
        return known != nullptr && m_source->windowFrame(known->frameId) == known->frame;
    }
    // Display and area targets need the frozen picture, and the display must now have the same id,
    // geometry and scale, since CaptureDisplay compares all three fields.
    if (content.screen.isNull()) {
        return false;
    }
    const CaptureDisplay* frozen = findDisplay(content.displays, displayOf(target));
    if (frozen == nullptr) {
        return false;
    }
    const QList<CaptureDisplay> now = m_source->displays();
    const CaptureDisplay* current = findDisplay(now, frozen->displayId);
    return current != nullptr && *current == *frozen;
}

QCoro::Task<Result<QImage, CaptureFailure>> CaptureService::capture(CaptureTarget target,
                                                                    CancellationToken token) {
    // Checked before the access request, so a cancelled capture asks nothing. A permission failure
    // returns before the guard exists and leaves any preparation in place.
    token.throwIfCancelled();
    if (!co_await m_access.ensureAccess(token)) {
        co_return CaptureFailure::permission;
    }
    // From here on, every way out, including thrown cancellation, discards the preparation.
    const DiscardOnExit discard{*this};
    // Checked again because ensureAccess may have waited; throwing here still discards the
    // preparation.
    token.throwIfCancelled();
    co_return take(target, token);
}

Result<QImage, CaptureFailure> CaptureService::take(const CaptureTarget& target,
                                                    const CancellationToken& token) {
    std::optional<CaptureContent> fresh;
    const CaptureContent* content = nullptr;
    // content points either into m_prepared or into the local fresh; both outlive every use below.
    if (m_prepared && canReuse(*m_prepared, target)) {
        content = &*m_prepared;
    } else {
        // A window target needs no screen picture, so the picture is read only for display and
        // area targets.
        fresh = m_source->content(target.asWindow() == nullptr);
        content = &*fresh;
    }

    if (const auto* windowTarget = target.asWindow()) {
        const CaptureWindowInfo* window = findWindow(content->windows, windowTarget->windowId);
        // Our own windows are refused as targets, the same way as windows that are gone.
        if (window == nullptr || window->ours) {
            return CaptureFailure::windowUnavailable;
        }
        // Set before the grab, so pixelScale() reflects this window's display even if the grab
        // then fails.
        m_lastPixelScale = scaleUnder(content->displays, window->frame);
        token.throwIfCancelled();
        QImage image = m_source->grabWindow(window->windowId, windowTarget->shadow);
        if (image.isNull()) {
            return CaptureFailure::windowUnavailable; // closed since it was listed
        }
        return image;
    }

    const CaptureDisplay* display = findDisplay(content->displays, displayOf(target));
    if (display == nullptr) {
        return CaptureFailure::displayUnavailable;
    }
    // Without a picture, the source's reason is reported; exclusionUnavailable stands in when the
    // source gave none.
    if (content->screen.isNull()) {
        return content->screenFailure.value_or(CaptureFailure::exclusionUnavailable);
    }
    // A display target takes the whole display, relative to its top-left pixel.
    QRect pixels(QPoint(), display->geometry.size());
    if (const auto* area = target.asArea()) {
        const auto clipped = areaPixels(area->rect, *display);
        if (!clipped) {
            return CaptureFailure::emptyImage;
        }
        pixels = *clipped;
    }
    m_lastPixelScale = display->scale;
    token.throwIfCancelled();
    // Converts display-relative pixels to root pixels. Example: a display at (1920, 0) turns area
    // pixels (20, 40, 200, 100) into (1940, 40, 200, 100) of the root picture.
    const QRect inScreen = pixels.translated(display->geometry.topLeft());
    // One display covering the whole root needs no copy.
    QImage image =
        inScreen == content->screen.rect() ? content->screen : content->screen.copy(inScreen);
    // A null result of the copy is reported as emptyImage.
    if (image.isNull()) {
        return CaptureFailure::emptyImage;
    }
    return image;
}

} // namespace vimble
