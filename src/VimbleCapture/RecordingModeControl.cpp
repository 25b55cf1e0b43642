/*
 * Draws a two-segment switch between area and whole-screen recording on a rounded track. The
 * segments are auto-exclusive checkable buttons that share this widget as parent, so checking one
 * unchecks the other. resizeEvent lays them out in equal halves inside a 2-point inset. setMode()
 * only shows a mode, while a click goes through pick(), which also reports the mode to the
 * callback.
 */
#include "VimbleCapture/RecordingModeControl.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/PlainButton.h"
#include "OrlinUI/PlatformColors.h"

#include <QPainter>
#include <QPainterPath>

namespace vimble {
namespace {

constexpr int inset = 2;
constexpr double trackRadius = 8;
constexpr double segmentRadius = 6;
constexpr int segmentPadding = 12;
constexpr int segmentHeight = 24;

// One segment: its title on the raised fill when chosen, on the track otherwise.
class Segment : public PlainButton {
public:
    // A segment both paints and sizes itself from its title; the control gives it its geometry.
    Segment(const QString& title, QWidget* parent)
        : PlainButton(parent) {
        setText(title);
        setAccessibleName(title);
        setCheckable(true);
        // Auto-exclusivity applies among checkable buttons with the same parent, here the two
        // segments of one control.
        setAutoExclusive(true);
    }

    [[nodiscard]] QSize sizeHint() const override {
        // Text width plus 12 points on each side; height at least 24, or the font's height plus 8.
        return {fontMetrics().horizontalAdvance(text()) + 2 * segmentPadding,
                std::max(segmentHeight, fontMetrics().height() + 8)};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = Environment::colorScheme(this);
        // The half-point inset puts the 1-point hairline on pixel centres.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked()) {
            QColor hairline = PlatformColors::primary().in(scheme);
            hairline.setAlphaF(0.12f);
            painter.setPen(QPen(hairline, 1));
            painter.setBrush(PlatformColors::window().in(scheme));
            painter.drawRoundedRect(area, segmentRadius, segmentRadius);
        }
        painter.setPen(PlatformColors::primary().in(scheme));
        painter.setFont(font());
        // Elided to the segment's width less 8, never below zero, so a narrow control cuts the
        // title with an ellipsis.
        const QString shown =
            fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, width() - 8));
        painter.drawText(rect(), Qt::AlignCenter, shown);
        paintFocusFrame(painter, rect());
    }
};

} // namespace

RecordingModeControl::RecordingModeControl(std::function<void(RecordingCaptureMode)> onChange,
                                           QWidget* parent)
    : QWidget(parent)
    , m_onChange(std::move(onChange))
    , m_area(new Segment(tr("Screen area"), this))
    , m_screen(new Segment(tr("Entire screen"), this)) {
    setAccessibleName(tr("Capture"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_area->setChecked(true);
    connect(m_area, &PlainButton::clicked, this, [this] { pick(RecordingCaptureMode::area); });
    connect(m_screen, &PlainButton::clicked, this, [this] { pick(RecordingCaptureMode::screen); });
}

void RecordingModeControl::setMode(RecordingCaptureMode mode) {
    // No callback here, so showing the options' mode is not reported back as a pick.
    m_mode = mode;
    segment(mode)->setChecked(true);
}

PlainButton* RecordingModeControl::segment(RecordingCaptureMode mode) const {
    // Any mode other than screen maps to the area segment.
    return mode == RecordingCaptureMode::screen ? m_screen : m_area;
}

void RecordingModeControl::pick(RecordingCaptureMode mode) {
    m_mode = mode;
    segment(mode)->setChecked(true);
    if (m_onChange) {
        m_onChange(mode);
    }
}

QSize RecordingModeControl::sizeHint() const {
    const QSize area = m_area->sizeHint();
    const QSize screen = m_screen->sizeHint();
    // Both halves are sized to the wider segment, so equal halves fit either title.
    return {2 * std::max(area.width(), screen.width()) + 2 * inset,
            std::max(area.height(), screen.height()) + 2 * inset};
}

void RecordingModeControl::resizeEvent(QResizeEvent*) {
    // Equal halves of what is inside the track.
    const int inner = std::max(0, width() - 2 * inset);
    // Example: width 301 gives inner 297. The area segment gets 148 from x = 2, and the screen
    // segment gets 149 from x = 150; the odd pixel goes to the second half.
    const int half = inner / 2;
    const int height = std::max(0, this->height() - 2 * inset);
    m_area->setGeometry(inset, inset, half, height);
    m_screen->setGeometry(inset + half, inset, inner - half, height);
}

void RecordingModeControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PlatformColors::quaternaryFill().in(Environment::colorScheme(this)));
    // Only the track is painted here; the chosen segment draws its raised fill on top.
    painter.drawRoundedRect(QRectF(rect()), trackRadius, trackRadius);
}

} // namespace vimble
