#pragma once

#include "VimbleCapture/SelectionPicking.h"
#include "VimbleCore/CaptureSelection.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QPropertyAnimation;
class QScreen;

namespace vimble {

class RecordingSelectionBar;
class RecordingSelectionOptions;
class SelectionLegend;
class SelectionSizeBadge;

// The content of one screen's selection overlay, in that screen's points (origin top left).
// It paints the screen's frozen picture, dims what lies outside a dragged rectangle or tints the
// window under the pointer, turns pointer and key events into selection steps for its picker,
// and places the size badge and the key legend. Alt centres the rectangle on the press point,
// Shift locks it to an axis, Space held moves it. Main thread only.
class SelectionSurface : public QWidget {
    Q_OBJECT
public:
    // The legend stays beside the pointer at this distance, this far from the edges.
    static constexpr double legendOffset = 16;
    static constexpr double legendMargin = 8;
    static constexpr double badgeGap = 8;
    static constexpr int legendFadeMs = 200;

    // `displayId`: the screen's id for capture, none when the window system does not list it
    // (a drag there then ends with no target).
    SelectionSurface(QScreen* screen, std::optional<std::uint32_t> displayId,
                     SelectionPicking* picker, QWidget* parent = nullptr);
    ~SelectionSurface() override;

    [[nodiscard]] QScreen* targetScreen() const { return m_screen; }
    [[nodiscard]] std::optional<std::uint32_t> displayId() const { return m_displayId; }

    // The dragged rectangle (none without a drag), whether or not it is large enough to count.
    [[nodiscard]] std::optional<QRectF> selection() const;
    // A drag large enough to capture.
    [[nodiscard]] bool selectionCounts() const;
    [[nodiscard]] bool hasDrag() const { return m_anchor.has_value(); }
    [[nodiscard]] bool isMoving() const { return m_moving; }
    // Space held during a drag: the pointer moves the rectangle instead of resizing it.
    void setMoving(bool moving);

    [[nodiscard]] const SelectionLegend& legend() const { return *m_legend; }
    [[nodiscard]] const SelectionSizeBadge& badge() const { return *m_badge; }
    [[nodiscard]] bool isFadingLegend() const { return m_fadingLegend; }

    // A pointer position used instead of the real one (the preview's).
    void setPreviewPointer(std::optional<QPointF> pointer);
    // The legend's text size as a factor (none: normal).
    void setPreviewTextScale(std::optional<double> scale);
    // Whether the desktop asks for less motion; read when the legend fades. The desktop's
    // setting unless replaced.
    void setReducesMotion(std::function<bool()> reducesMotion);

    // Redraws and places the badge and the legend; the picker calls it on every refresh.
    void updateAdornments();
    // Fades the legend out (at once with less motion); nothing when hidden or already fading.
    void fadeLegend();

    [[nodiscard]] QCursor currentCursor() const;

    // The recording options bar, centred on the surface, as wide as the surface less 48 points
    // in steps of 8, at most 440.
    void showRecordingBar(std::shared_ptr<RecordingSelectionOptions> options);
    void hideRecordingBar();
    // Moves the bar by a drag's offset (x right, y down), keeping it 24 points inside; offsets
    // that are not finite are ignored.
    void moveRecordingBar(double dx, double dy);
    [[nodiscard]] RecordingSelectionBar* recordingBar() const;
    [[nodiscard]] static int recordingBarWidth(double surfaceWidth);

    // The bodies of a press and of a drag, also driven by the preview.
    void press(QPointF point, Qt::KeyboardModifiers modifiers);
    void dragTo(QPointF point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] QRectF bounds() const { return QRectF(rect()); }
    [[nodiscard]] double scale() const;
    [[nodiscard]] QPointF pointer() const;
    [[nodiscard]] bool containsPointer(QPointF point) const;
    void pointerMoved();
    // Alt and Shift as they are now: from their own key events, and from every pointer event,
    // so that they work also when the keyboard goes elsewhere.
    void modifiersChanged(bool alt, bool shift);
    void followModifiers(Qt::KeyboardModifiers modifiers);
    void placeBadge();
    void placeLegend();
    void stopLegendFade();
    void drawPointer(QPainter& painter);
    void placeRecordingBar();
    void continueRecording(RecordingCaptureMode mode);

    QScreen* m_screen;
    std::optional<std::uint32_t> m_displayId;
    QPointer<SelectionPicking> m_picker;

    std::optional<QPointF> m_anchor;
    QPointF m_point;
    QPointF m_lastPoint;
    std::optional<QPointF> m_shiftStart;
    std::optional<CaptureSelection::Axis> m_axis;
    bool m_centred = false;
    bool m_moving = false;
    bool m_altHeld = false;
    bool m_shiftHeld = false;

    QPointer<RecordingSelectionBar> m_recordingBar;
    // The bar's centre from the surface's centre.
    QPointF m_recordingBarOffset;

    SelectionLegend* m_legend;
    SelectionSizeBadge* m_badge;
    bool m_fadingLegend = false;
    QPointer<QPropertyAnimation> m_fade;

    std::optional<QPointF> m_previewPointer;
    std::optional<double> m_previewTextScale;
    std::function<bool()> m_reducesMotion;
};

} // namespace vimble
