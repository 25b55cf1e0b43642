/*
 * Renders a fixed picture of the selection overlay. The widget paints a backdrop and places one
 * SelectionSurface over it, driven by a PreviewPicker whose answers are constants set by the
 * chosen mode. The surface takes its scale from the first listed screen, and it is given a preset
 * pointer position and text scale. applyMode() puts it into its state after construction and again
 * after each resize.
 */
#include "VimbleCapture/SelectionPreview.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/PlatformColors.h"
#include "VimbleCapture/CaptureCameraCursor.h"
#include "VimbleCapture/SelectionLegend.h"
#include "VimbleCapture/SelectionPicking.h"
#include "VimbleCapture/SelectionSurface.h"
#include "VimblePlatform/VimbleLayout.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace vimble {
namespace {

// A picker that is never started: it opens nothing and reports nowhere; the preview only sets
// its mode. Its clock stands still, so the legend's timer never runs out.
class PreviewPicker : public SelectionPicking {
public:
    // Drag and area modes both give area mode. Only recording forbids windows, which makes the
    // surface choose the recording legend.
    explicit PreviewPicker(SelectionPreview::Mode mode) {
        m_windowMode = mode == SelectionPreview::Mode::window;
        m_permitsWindows = mode != SelectionPreview::Mode::recording;
        // Shown at the one instant that now() ever returns.
        m_timer.show(now());
    }

    [[nodiscard]] bool isWindowMode() const override { return m_windowMode; }
    [[nodiscard]] std::optional<CaptureWindow> hoveredWindow() const override {
        return std::nullopt;
    }
    [[nodiscard]] bool permitsWindows() const override { return m_permitsWindows; }
    [[nodiscard]] bool isPreparingRecording() const override { return false; }
    [[nodiscard]] bool holdsPointer() const override { return false; }
    [[nodiscard]] std::shared_ptr<RecordingSelectionOptions> recordingOptions() const override {
        return nullptr;
    }
    [[nodiscard]] SelectionLegendTimer& legendTimer() override { return m_timer; }
    [[nodiscard]] CaptureCameraCursor& cameraCursor() override { return m_cameraCursor; }
    [[nodiscard]] SelectionLegendTimer::Instant now() const override { return {}; }
    [[nodiscard]] QList<SelectionSurface*> surfaces() const override { return {}; }
    [[nodiscard]] QImage frozenFrame(const SelectionSurface&) const override { return {}; }
    void finish(std::optional<CaptureTarget>) override {}
    std::optional<CaptureTarget> continueRecording(RecordingCaptureMode,
                                                   const SelectionSurface&) override {
        return std::nullopt;
    }
    void spaceKey(bool) override {}
    void refresh() override {}
    void stopLegendTimer() override {}

private:
    bool m_windowMode = false;
    bool m_permitsWindows = true;
    SelectionLegendTimer m_timer;
    CaptureCameraCursor m_cameraCursor;
};

} // namespace

SelectionPreview::SelectionPreview(Mode mode, QPointF pointer, bool largeText, Backdrop backdrop,
                                   QWidget* parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_pointer(pointer)
    , m_backdrop(backdrop)
    , m_picker(std::make_unique<PreviewPicker>(mode)) {
    // Sized before the surface exists, so the surface's geometry can copy rect().
    resize(canvasSize);
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        return;
    }
    // The surface gets no display id, so any release that finishes a drag passes no target to the
    // picker, and this picker ignores finish anyway.
    m_surface = new SelectionSurface(screens.first(), std::nullopt, m_picker.get(), this);
    m_surface->setPreviewTextScale(largeText ? std::optional(SelectionLegend::largestTextScale)
                                             : std::nullopt);
    m_surface->setPreviewPointer(m_pointer);
    m_surface->setGeometry(rect());
    applyMode();
}

// Members such as m_picker are destroyed before the QWidget base deletes its children. Without
// this delete, the surface would briefly outlive the picker it reads.
SelectionPreview::~SelectionPreview() {
    // The surface goes before the picker it reads.
    delete m_surface;
}

// The drag rectangle and the adornment positions depend on the surface size, so the state is
// applied again.
void SelectionPreview::resizeEvent(QResizeEvent*) {
    if (m_surface != nullptr) {
        m_surface->setGeometry(rect());
        applyMode();
    }
}

void SelectionPreview::applyMode() {
    // A press always restarts the rectangle, so replaying it on each resize gives the same 480 ×
    // 288 point drag rather than stacking drags.
    if (m_mode == Mode::drag) {
        m_surface->press(dragStart, Qt::NoModifier);
        m_surface->dragTo(dragEnd);
    } else {
        m_surface->updateAdornments();
    }
}

void SelectionPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The plain backdrops return at once; only the sample backdrop draws the mock window.
    switch (m_backdrop) {
    case Backdrop::white:
        painter.fillRect(rect(), Qt::white);
        return;
    case Backdrop::black:
        painter.fillRect(rect(), Qt::black);
        return;
    case Backdrop::sample:
        break;
    }
    // A mock window: a tinted panel with a title bar and lines of text.
    const ColorScheme scheme = Environment::colorScheme(this);
    painter.fillRect(rect(), PlatformColors::window().in(scheme));
    QColor purple = VimbleLayout::brand().color();
    QColor faint = purple;
    faint.setAlphaF(0.12f);
    // Positions are fixed for the 800 × 500 canvas; the tinted panel is inset 64 points on every
    // side.
    painter.fillRect(QRectF(64, 64, 672, 372), faint);
    painter.fillRect(QRectF(112, 112, 320, 24), purple);
    QColor line = BrandPalette::secondary().in(scheme);
    // Keeps the palette colour's own alpha and scales it down to 40 percent.
    line.setAlphaF(line.alphaF() * 0.4f);
    for (const int y : {176, 216, 256, 296, 336}) {
        painter.fillRect(QRectF(112, y, 512, 12), line);
    }
}

} // namespace vimble
