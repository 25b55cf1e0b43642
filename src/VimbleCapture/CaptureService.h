#pragma once

#include "VimbleCapture/CaptureSource.h"
#include "VimbleCapture/ScreenCapturing.h"
#include "VimbleCapture/ScreenPermissionProviding.h"

#include <memory>
#include <optional>

namespace vimble {

// Still captures over a CaptureSource, with our own windows always left out. Main thread only;
// made once by the live wiring and kept for the whole run.
//
// Preparation freezes the screen: prepare() takes, at once and synchronously, the picture of
// every display (our windows left out) and the window list. A picker calls it before it maps its
// overlay, then paints frozenFrame() under its dimming, so that the file holds exactly what the
// user saw. capture() crops a display or an area from the frozen picture while it still
// describes the target (same display, same bounds and scale), and grabs anew otherwise; a window
// is taken live, and the frozen window list serves it only while the window's frame is
// unchanged. Whatever capture() ends with once past its access check, the preparation is gone.
class CaptureService : public ScreenCapturing {
public:
    CaptureService(ScreenPermissionProviding& access, std::unique_ptr<CaptureSource> source);
    ~CaptureService() override;

    // The live service: the window system of this process's Qt connection.
    [[nodiscard]] static std::unique_ptr<CaptureService> live(ScreenPermissionProviding& access);

    QCoro::Task<Result<QImage, CaptureFailure>> capture(CaptureTarget target,
                                                        CancellationToken token = {}) override;
    // The scale of the most recent capture that got as far as its display (or, for a window,
    // the display under it); the target is not consulted.
    [[nodiscard]] double pixelScale(const CaptureTarget& target) const override;
    // Does nothing while prepared.
    void prepare() override;
    void discardPreparation() override;

    [[nodiscard]] bool isPrepared() const { return m_prepared.has_value(); }
    // What prepare() froze: displays, windows and the screen's picture (see CaptureContent).
    [[nodiscard]] const std::optional<CaptureContent>& preparedContent() const {
        return m_prepared;
    }
    // The frozen pixels of one display, at its real scale; null when not prepared, for an unknown
    // display, or when our windows could not be left out.
    [[nodiscard]] QImage frozenFrame(std::uint32_t displayId) const;

private:
    [[nodiscard]] bool canReuse(const CaptureContent& content, const CaptureTarget& target);
    [[nodiscard]] Result<QImage, CaptureFailure> take(const CaptureTarget& target,
                                                      const CancellationToken& token);

    ScreenPermissionProviding& m_access;
    std::unique_ptr<CaptureSource> m_source;
    double m_lastPixelScale = 1.0;
    std::optional<CaptureContent> m_prepared;
};

// The pixels of an area of a display: the area (in the display's points) is clipped to the
// display, aligned to its pixels and sized at its scale; none when nothing is left or the area
// is not a finite rectangle of positive size. Relative to the display's top-left pixel.
[[nodiscard]] std::optional<QRect> areaPixels(const QRectF& area, const CaptureDisplay& display);

} // namespace vimble
