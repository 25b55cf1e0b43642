/*
 * Holds one screen's part of a selection. It tracks an area drag from an anchor to the current
 * point, reports window clicks and finished rectangles to the picker, and shows several layers:
 * the dimmed selection, the tint on a hovered window, the size badge, the key legend and, while a
 * recording is prepared, the options bar. Mode, hovered window and legend timer are read from the
 * picker on each use. The picker is held weakly and checked again after any call that may end the
 * selection. Every change of state goes through updateAdornments(), which repaints and places the
 * badge and the legend.
 */
#include "VimbleCapture/SelectionSurface.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/PlatformColors.h"
#include "Platform/Desktop/GSettingsValue.h"
#include "VimbleCapture/CaptureCameraCursor.h"
#include "VimbleCapture/RecordingSelectionBar.h"
#include "VimbleCapture/RecordingSelectionOptions.h"
#include "VimbleCapture/SelectionLegend.h"
#include "VimbleCapture/SelectionSizeBadge.h"
#include "VimbleCore/SelectionLegend.h"
#include "VimblePlatform/DesignFrame.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>

#include <cmath>

namespace vimble {
namespace {

// Alpha of the black layer outside the selection, and alpha of the accent tint on a hovered
// window.
constexpr double dimAlpha = 0.3;
constexpr double tintAlpha = 0.3;
// Length of each crosshair arm from the centre, in points.
constexpr double crosshairReach = 10;
// The bar is the surface width minus a margin on each side, rounded down to a multiple of
// recordingBarStep and capped at recordingBarMaxWidth.
constexpr double recordingBarMargin = 24;
constexpr int recordingBarStep = 8;
constexpr int recordingBarMaxWidth = 440;

bool isAlt(int key) {
    return key == Qt::Key_Alt;
}

bool isShift(int key) {
    return key == Qt::Key_Shift;
}

} // namespace

SelectionSurface::SelectionSurface(QScreen* screen, std::optional<std::uint32_t> displayId,
                                   SelectionPicking* picker, QWidget* parent)
    : QWidget(parent)
    , m_screen(screen)
    , m_displayId(displayId)
    , m_picker(picker)
    , m_legend(new SelectionLegend(this))
    , m_badge(new SelectionSizeBadge(this))
    , m_reducesMotion(&desktopReducesMotion) {
    // Tracking keeps move events coming with no button held, so the legend and the hovered window
    // follow the pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // With no screen, the surface keeps whatever size its parent gives it.
    if (screen != nullptr) {
        resize(screen->geometry().size());
    }
    // The adornments start hidden; updateAdornments() decides when they show.
    m_legend->hide();
    m_badge->hide();
    setCursor(currentCursor());
}

SelectionSurface::~SelectionSurface() = default;

// No anchor means no press is in progress. Otherwise dragRect builds the rectangle from the anchor
// and the current point, using m_centred and bounds().
std::optional<QRectF> SelectionSurface::selection() const {
    if (!m_anchor) {
        return std::nullopt;
    }
    return CaptureSelection::dragRect(m_centred, *m_anchor, m_point, bounds());
}

// SelectionDrag::isDrag decides whether the rectangle counts as a drag; one that does not count is
// treated as a click on release.
bool SelectionSurface::selectionCounts() const {
    return SelectionDrag::isDrag(selection());
}

void SelectionSurface::setMoving(bool moving) {
    m_moving = moving;
}

void SelectionSurface::setPreviewPointer(std::optional<QPointF> pointer) {
    m_previewPointer = pointer;
}

void SelectionSurface::setPreviewTextScale(std::optional<double> scale) {
    m_previewTextScale = scale;
}

void SelectionSurface::setReducesMotion(std::function<bool()> reducesMotion) {
    m_reducesMotion = std::move(reducesMotion);
}

// The device pixel ratio, or 1 without a screen, in which case pixel sizes equal point sizes.
double SelectionSurface::scale() const {
    return m_screen != nullptr ? m_screen->devicePixelRatio() : 1.0;
}

// A preview pointer replaces the real cursor, so preview pictures do not depend on where the mouse
// is.
QPointF SelectionSurface::pointer() const {
    if (m_previewPointer) {
        return *m_previewPointer;
    }
    return mapFromGlobal(QCursor::pos(m_screen));
}

// Minimum edges inside, maximum edges outside.
bool SelectionSurface::containsPointer(QPointF point) const {
    // A point exactly at width() or height() counts as outside.
    const QRectF area = bounds();
    return point.x() >= area.left() && point.x() < area.right() && point.y() >= area.top() &&
           point.y() < area.bottom();
}

// The options bar takes precedence over window mode, which takes precedence over the area
// crosshair.
QCursor SelectionSurface::currentCursor() const {
    if (m_picker && m_picker->isPreparingRecording()) {
        return Qt::ArrowCursor;
    }
    if (m_picker && m_picker->isWindowMode()) {
        return m_picker->cameraCursor().cursor();
    }
    return Qt::CrossCursor;
}

// Pointer and keys

void SelectionSurface::pointerMoved() {
    // Moving the pointer extends the legend's visible time and asks the picker to find the hovered
    // window again.
    if (m_picker) {
        m_picker->legendTimer().refresh(m_picker->now());
        m_picker->refresh();
    }
    setCursor(currentCursor());
}

void SelectionSurface::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Modifiers are synced before the early returns, so the Alt and Shift state stays current even
    // when the press is ignored.
    followModifiers(event->modifiers());
    if (!m_picker || m_picker->isPreparingRecording()) {
        return;
    }
    if (m_picker->isWindowMode()) {
        // refresh() may end the selection and remove the picker, so the weak pointer is checked
        // again before it is used.
        m_picker->refresh();
        if (!m_picker) {
            return;
        }
        if (const std::optional<CaptureWindow> window = m_picker->hoveredWindow()) {
            // Alt leaves the shadow out.
            m_picker->finish(CaptureTarget::window(window->id, !m_altHeld));
        }
        return;
    }
    press(event->position(), event->modifiers());
}

void SelectionSurface::press(QPointF point, Qt::KeyboardModifiers modifiers) {
    if (!m_picker || m_picker->isPreparingRecording()) {
        return;
    }
    // A press always starts a new rectangle.
    m_anchor = point;
    m_point = point;
    m_lastPoint = point;
    // Alt held at the press centres the rectangle on the press point, and Shift starts the axis
    // lock at that point.
    m_centred = modifiers.testFlag(Qt::AltModifier);
    m_shiftStart = modifiers.testFlag(Qt::ShiftModifier) ? std::optional(point) : std::nullopt;
    // A new lock has no axis yet; axisLocked chooses one on a later drag.
    m_axis.reset();
    updateAdornments();
}

void SelectionSurface::mouseMoveEvent(QMouseEvent* event) {
    followModifiers(event->modifiers());
    if (event->buttons().testFlag(Qt::LeftButton)) {
        dragTo(event->position());
    } else {
        pointerMoved();
    }
}

void SelectionSurface::dragTo(QPointF point) {
    if (!m_picker || m_picker->isPreparingRecording() || !m_anchor) {
        return;
    }
    // While Space is held, m_moving is set, and the pointer's motion shifts the whole rectangle
    // instead of moving its free corner.
    if (!m_moving) {
        if (!m_shiftStart) {
            m_point = point;
        } else {
            // With Shift held, the axis chosen by axisLocked is kept in m_axis across moves,
            // together with the point it constrains.
            const CaptureSelection::AxisLock lock =
                CaptureSelection::axisLocked(m_axis, point, *m_shiftStart);
            m_axis = lock.axis;
            m_point = lock.point;
        }
    } else {
        // The rectangle follows the pointer at its size, never past the edges.
        const QRectF current = *selection();
        // The delta is measured from the previous pointer position and limited by moveDelta.
        // Anchor and point move by the same delta, so the size never changes.
        const QPointF delta = CaptureSelection::moveDelta(m_lastPoint, point, current, bounds());
        *m_anchor += delta;
        m_point += delta;
    }
    // Once the rectangle counts as a drag, the legend's timer is stopped.
    if (selectionCounts()) {
        m_picker->stopLegendTimer();
    }
    // Stored after the move so that the next delta is measured from here.
    m_lastPoint = point;
    updateAdornments();
}

void SelectionSurface::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    followModifiers(event->modifiers());
    if (!m_picker || m_picker->isPreparingRecording() || !m_anchor) {
        return;
    }
    // The release position is applied as a last drag step before deciding the outcome.
    dragTo(event->position());
    // dragTo calls into the picker, so the picker is checked again.
    if (!m_picker) {
        return;
    }
    if (!selectionCounts()) {
        // A click, or too small a drag: the selection stays open.
        m_anchor.reset();
        updateAdornments();
        return;
    }
    // Without a display id there is no target to name, so the selection ends with none.
    if (!m_displayId) {
        m_picker->finish(std::nullopt);
        return;
    }
    // The rectangle is aligned to the screen's pixel grid at its device pixel ratio before it
    // becomes the target.
    m_picker->finish(
        CaptureTarget::area(*m_displayId, CaptureSelection::pixelAligned(*selection(), scale())));
}

void SelectionSurface::modifiersChanged(bool alt, bool shift) {
    m_altHeld = alt;
    m_shiftHeld = shift;
    // Alt switches centring on or off even in the middle of a drag.
    m_centred = alt;
    if (shift && m_anchor) {
        // The lock starts where the drag stands.
        if (!m_shiftStart) {
            m_shiftStart = m_point;
        }
    } else {
        // Releasing Shift, or any change while no drag is in progress, drops the lock and its
        // axis.
        m_shiftStart.reset();
        m_axis.reset();
    }
    updateAdornments();
}

void SelectionSurface::followModifiers(Qt::KeyboardModifiers modifiers) {
    const bool alt = modifiers.testFlag(Qt::AltModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // Only a real change calls modifiersChanged, which avoids an update on every pointer event.
    if (alt != m_altHeld || shift != m_shiftHeld) {
        modifiersChanged(alt, shift);
    }
}

void SelectionSurface::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (isAlt(key) || isShift(key)) {
        // The modifier of the key itself may or may not be in the event yet.
        modifiersChanged(isAlt(key) || event->modifiers().testFlag(Qt::AltModifier),
                         isShift(key) || event->modifiers().testFlag(Qt::ShiftModifier));
        return;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only the recording options bar continues with these, once for a held key; swallowed
        // otherwise.
        if (!event->isAutoRepeat() && m_picker && m_picker->isPreparingRecording()) {
            // continueRecording may end the selection or take down the bar, so the bar is removed
            // here once preparation is over.
            if (const auto options = m_picker->recordingOptions()) {
                m_picker->continueRecording(options->captureMode(), *this);
            }
            if (!m_picker || !m_picker->isPreparingRecording()) {
                hideRecordingBar();
            }
        }
        return;
    case Qt::Key_Space:
        // Auto-repeat is ignored, so a held Space sends one press; its release is handled in
        // keyReleaseEvent.
        if (!event->isAutoRepeat() && m_picker) {
            m_picker->spaceKey(true);
        }
        return;
    case Qt::Key_Escape:
        // Escape ends the whole selection with no target.
        if (m_picker) {
            m_picker->finish(std::nullopt);
        }
        return;
    default:
        // Any other key goes to the base class's handler.
        QWidget::keyPressEvent(event);
    }
}

void SelectionSurface::keyReleaseEvent(QKeyEvent* event) {
    const int key = event->key();
    if (isAlt(key) || isShift(key)) {
        // The released key counts as up whatever the event's modifiers say, while the other
        // modifier follows the event.
        modifiersChanged(!isAlt(key) && event->modifiers().testFlag(Qt::AltModifier),
                         !isShift(key) && event->modifiers().testFlag(Qt::ShiftModifier));
        return;
    }
    // A Space release only ends a move on a surface that holds a drag; it does nothing while the
    // options bar is up.
    if (key != Qt::Key_Space || event->isAutoRepeat() || !m_picker ||
        m_picker->isPreparingRecording()) {
        return;
    }
    // Stops moving on the first surface found with a drag, then returns.
    for (SelectionSurface* surface : m_picker->surfaces()) {
        if (surface != nullptr && surface->hasDrag()) {
            surface->setMoving(false);
            return;
        }
    }
}

void SelectionSurface::resizeEvent(QResizeEvent*) {
    placeRecordingBar();
}

// Recording options bar

int SelectionSurface::recordingBarWidth(double surfaceWidth) {
    // Worked examples: width 1000 gives 119 steps, 952 points, capped to 440. Width 300 gives 31
    // steps and 248 points. Width 40 gives a negative value, which clamps to 0.
    const double steps = std::floor((surfaceWidth - 2 * recordingBarMargin) / recordingBarStep);
    return std::max(0, std::min(static_cast<int>(steps) * recordingBarStep, recordingBarMaxWidth));
}

RecordingSelectionBar* SelectionSurface::recordingBar() const {
    return m_recordingBar;
}

void SelectionSurface::showRecordingBar(std::shared_ptr<RecordingSelectionOptions> options) {
    // Any earlier bar is removed first, so a surface holds at most one bar.
    hideRecordingBar();
    if (!options) {
        return;
    }
    // The callbacks check a guarded pointer, so a callback that arrives after the surface is gone
    // does nothing.
    const QPointer<SelectionSurface> self(this);
    RecordingSelectionBar::Callbacks callbacks{
        [self](double dx, double dy) {
            if (self) {
                self->moveRecordingBar(dx, dy);
            }
        },
        [self](RecordingCaptureMode mode) {
            if (self) {
                self->continueRecording(mode);
            }
        },
        [self] {
            if (self && self->m_picker) {
                self->m_picker->finish(std::nullopt);
            }
        },
    };
    m_recordingBar = new RecordingSelectionBar(std::move(options), recordingBarWidth(width()),
                                               std::move(callbacks), this);
    // The bar is drawn opaque when no frozen picture lies behind it, that is, with no picker or
    // with a null frame.
    m_recordingBar->setOpaque(!m_picker || m_picker->frozenFrame(*this).isNull());
    // A new bar starts at the centre of the surface.
    m_recordingBarOffset = QPointF();
    placeRecordingBar();
    m_recordingBar->show();
    m_recordingBar->raise();
}

void SelectionSurface::hideRecordingBar() {
    if (!m_recordingBar) {
        return;
    }
    // Later: this may run inside one of the bar's own button clicks.
    m_recordingBar->hide();
    m_recordingBar->deleteLater();
    // Cleared at once, so later calls see no bar even before its deferred deletion runs.
    m_recordingBar = nullptr;
    m_recordingBarOffset = QPointF();
}

void SelectionSurface::placeRecordingBar() {
    if (!m_recordingBar) {
        return;
    }
    // The width is fixed when the bar is created; the height comes from the bar's preferred
    // height.
    const QSizeF size(m_recordingBar->width(), m_recordingBar->preferredHeight());
    // The position is stored as an offset from the surface centre, so after a resize the bar keeps
    // its place relative to that centre.
    const QPointF centre = bounds().center() + m_recordingBarOffset;
    const QPointF topLeft = centre - QPointF(size.width() / 2, size.height() / 2);
    m_recordingBar->setGeometry(QRect(QPoint(static_cast<int>(std::lround(topLeft.x())),
                                             static_cast<int>(std::lround(topLeft.y()))),
                                      size.toSize()));
}

void SelectionSurface::moveRecordingBar(double dx, double dy) {
    // Non-finite deltas are dropped so the offset never becomes NaN.
    if (!std::isfinite(dx) || !std::isfinite(dy) || !m_recordingBar) {
        return;
    }
    // Placed first so that geometry() is current before the delta is applied.
    placeRecordingBar();
    const QRectF frame = QRectF(m_recordingBar->geometry()).translated(dx, dy);
    const QRectF all = bounds();
    // Kept recordingBarMargin from every edge. For example, a surface 1000 wide with a 440-wide
    // bar dragged to x 600 clamps to 1000 − 440 − 24 = 536.
    const double x = std::max(
        recordingBarMargin, std::min(all.width() - frame.width() - recordingBarMargin, frame.x()));
    const double y =
        std::max(recordingBarMargin,
                 std::min(all.height() - frame.height() - recordingBarMargin, frame.y()));
    // Turned back into an offset from the centre, which placeRecordingBar then applies.
    m_recordingBarOffset = QPointF(x + frame.width() / 2 - all.center().x(),
                                   y + frame.height() / 2 - all.center().y());
    placeRecordingBar();
}

void SelectionSurface::continueRecording(RecordingCaptureMode mode) {
    if (!m_picker || !m_picker->isPreparingRecording()) {
        return;
    }
    // For an area drag, this surface's bar is hidden before the picker takes the bar down on every
    // surface.
    if (mode == RecordingCaptureMode::area) {
        hideRecordingBar();
    }
    m_picker->continueRecording(mode, *this);
}

// Drawing

void SelectionSurface::paintEvent(QPaintEvent*) {
    if (!m_picker) {
        return;
    }
    QPainter painter(this);
    const QImage frame = m_picker->frozenFrame(*this);
    if (!frame.isNull()) {
        // What the capture will crop, at the screen's own pixels.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Drawn first so that the dimming and the tint lie on top of it.
        painter.drawImage(bounds(), frame);
    }
    const std::optional<CaptureWindow> hovered =
        m_picker->isWindowMode() ? m_picker->hoveredWindow() : std::nullopt;
    // In window mode with a hovered window, that window is tinted. Otherwise a counting rectangle
    // is outlined and everything outside it is darkened.
    if (!hovered) {
        if (selectionCounts()) {
            const QRectF area = *selection();
            QPainterPath dim;
            // The odd-even fill of the two rectangles leaves the selection clear and darkens only
            // the rest.
            dim.setFillRule(Qt::OddEvenFill);
            dim.addRect(bounds());
            dim.addRect(area);
            painter.fillPath(dim, QColor::fromRgbF(0, 0, 0, dimAlpha));
            painter.setPen(QPen(Qt::white, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(area);
        }
    } else if (const QScreen* primary = QGuiApplication::primaryScreen();
               primary != nullptr && m_screen != nullptr) {
        const QRectF primaryFrame(primary->geometry());
        // The screen's frame is converted with the primary screen's frame as reference, and
        // localRect then maps the window's frame into this surface's coordinates.
        const QRectF screenFrame = DesignFrame::fromQt(QRectF(m_screen->geometry()), primaryFrame);
        const QRectF local =
            CaptureSelection::localRect(hovered->frame, screenFrame, primaryFrame.height());
        QColor tint = PlatformColors::accent().in(Environment::colorScheme(this));
        tint.setAlphaF(static_cast<float>(tintAlpha));
        painter.fillRect(local, tint);
    }
    // When our overlay does not hold the pointer, the window system does not show this widget's
    // cursor, so the pointer is painted here.
    if (!m_picker->holdsPointer()) {
        drawPointer(painter);
    }
}

void SelectionSurface::drawPointer(QPainter& painter) {
    const QPointF at = pointer();
    // No pointer is drawn while the options bar is up, or when the pointer lies outside this
    // surface.
    if (m_picker->isPreparingRecording() || !containsPointer(at)) {
        return;
    }
    if (m_picker->isWindowMode()) {
        const QCursor cursor = m_picker->cameraCursor().cursor();
        // The camera cursor's image is drawn with its hot spot on the pointer. A cursor without a
        // pixmap falls back to the crosshair.
        const QPixmap image = cursor.pixmap();
        if (!image.isNull()) {
            const QPointF hot(cursor.hotSpot());
            painter.drawPixmap(QRectF(at - hot, image.deviceIndependentSize()), image,
                               QRectF(image.rect()));
            return;
        }
    }
    QPainterPath cross;
    cross.moveTo(at.x() - crosshairReach, at.y());
    cross.lineTo(at.x() + crosshairReach, at.y());
    cross.moveTo(at.x(), at.y() - crosshairReach);
    cross.lineTo(at.x(), at.y() + crosshairReach);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A wide white stroke under a narrow black one keeps the cross visible on both light and dark
    // backgrounds.
    painter.strokePath(cross, QPen(Qt::white, 4, Qt::SolidLine, Qt::FlatCap));
    painter.strokePath(cross, QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
}

// Adornments

void SelectionSurface::updateAdornments() {
    update();
    if (!m_picker) {
        // Nothing is shown for a selection that is gone.
        m_badge->hide();
        stopLegendFade();
        m_legend->hide();
        return;
    }
    // The cursor follows mode changes, whichever surface or key caused them.
    setCursor(currentCursor());
    placeBadge();
    placeLegend();
}

void SelectionSurface::placeBadge() {
    // The badge shows only for an area rectangle that counts as a drag.
    if (m_picker->isWindowMode() || !selectionCounts()) {
        m_badge->hide();
        return;
    }
    const double s = scale();
    const QRectF area = *selection();
    const QRectF aligned = CaptureSelection::pixelAligned(area, s);
    // For example, an aligned width of 100.5 points at ratio 2 gives 201 pixels.
    const auto pixels = [s](double points) {
        return static_cast<long long>(std::round(points * s));
    };
    m_badge->setText(
        QStringLiteral("%1 × %2").arg(pixels(aligned.width())).arg(pixels(aligned.height())));
    const QSizeF size = m_badge->sizeHint();
    const QRectF all = bounds();
    double y = area.bottom() + badgeGap;
    if (y + size.height() > all.bottom() - badgeGap) {
        // No room below: inside the selection, at its bottom.
        y = area.bottom() - size.height() - badgeGap;
    }
    // Right-aligned with the selection but kept badgeGap from the screen's right edge. Both
    // coordinates are then held at least badgeGap from the left and top.
    const double x = std::min(all.right() - size.width() - badgeGap, area.right() - size.width());
    m_badge->setGeometry(QRect(QPoint(static_cast<int>(std::lround(std::max(x, badgeGap))),
                                      static_cast<int>(std::lround(std::max(y, badgeGap)))),
                               size.toSize()));
    m_badge->show();
    m_badge->raise();
}

void SelectionSurface::placeLegend() {
    const bool counts = selectionCounts();
    const QPointF at = pointer();
    // The legend is a candidate only when no options bar is up, no rectangle counts and the
    // pointer is on this surface.
    const bool eligible = !m_picker->isPreparingRecording() && !counts && containsPointer(at);
    const bool running = m_picker->legendTimer().isVisible(m_picker->now());
    // Combines eligibility, the timer, the drag and any running fade into one choice: show, fade
    // or hide.
    switch (resolveSelectionLegendDisplay(eligible, running, counts, m_fadingLegend)) {
    case SelectionLegendDisplay::show: {
        // Window mode comes first; otherwise area mode when Space may switch to windows, and the
        // recording legend when it may not.
        const SelectionLegendMode mode = m_picker->isWindowMode() ? SelectionLegendMode::window
                                         : m_picker->permitsWindows()
                                             ? SelectionLegendMode::area
                                             : SelectionLegendMode::recording;
        // Surface points are truncated toward zero, so a pointer at 120.8, 45.3 shows as "120,
        // 45".
        const QString coordinates = QStringLiteral("%1, %2")
                                        .arg(static_cast<long long>(std::trunc(at.x())))
                                        .arg(static_cast<long long>(std::trunc(at.y())));
        m_legend->setContent(mode, coordinates, m_previewTextScale);
        const QSizeF size = m_legend->sizeHint();
        const QPointF origin =
            SelectionLegendPlacement::origin(at, size, bounds(), 0, legendOffset, legendMargin);
        m_legend->setGeometry(QRect(QPoint(static_cast<int>(std::lround(origin.x())),
                                           static_cast<int>(std::lround(origin.y()))),
                                    size.toSize()));
        // A running fade is cancelled so the legend shows at full opacity.
        stopLegendFade();
        m_legend->show();
        m_legend->raise();
        break;
    }
    case SelectionLegendDisplay::fade:
        fadeLegend();
        break;
    case SelectionLegendDisplay::hide:
        stopLegendFade();
        m_legend->hide();
        break;
    }
}

void SelectionSurface::fadeLegend() {
    // A hidden legend, or one already fading, is left alone, so repeated requests start only one
    // animation.
    if (m_legend->isHidden() || m_fadingLegend) {
        return;
    }
    // With reduced motion, the legend disappears at once instead of fading.
    if (m_reducesMotion && m_reducesMotion()) {
        m_legend->hide();
        return;
    }
    m_fadingLegend = true;
    auto* effect = new QGraphicsOpacityEffect(m_legend);
    effect->setOpacity(1);
    m_legend->setGraphicsEffect(effect);
    m_fade = new QPropertyAnimation(effect, "opacity", this);
    m_fade->setDuration(legendFadeMs);
    m_fade->setStartValue(1.0);
    m_fade->setEndValue(0.0);
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        // The flag makes the handler do nothing once stopLegendFade has reset it.
        if (m_fadingLegend) {
            m_fadingLegend = false;
            m_legend->hide();
            m_legend->setGraphicsEffect(nullptr);
        }
    });
    m_fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void SelectionSurface::stopLegendFade() {
    if (!m_fadingLegend) {
        return;
    }
    // Cleared before stopping, so the finished handler does nothing if it runs.
    m_fadingLegend = false;
    if (m_fade) {
        m_fade->stop();
    }
    // Back at full opacity.
    m_legend->setGraphicsEffect(nullptr);
}

} // namespace vimble
