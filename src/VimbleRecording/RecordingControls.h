#pragma once

#include "Platform/Storage/StoredKeys.h"
#include "VimbleRecording/RecordingControlsPanel.h"

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace vimble {

class RecordingControlling;
class RecordingControlsView;
class RecordingControlsWindow;
class StoredValue;
class UserDefaults;

// The floating bar's window for one recording: placed on the recorded display where the user
// last left it, never taking the keyboard, remembered where it is dragged. Main thread.
class RecordingControls final : public RecordingControlsPanel {
public:
    static constexpr const char* offsetKey = storedKeys::recordingControlOffset.name;

    // `defaults` must outlive the controls.
    RecordingControls(RecordingControlling& controller, std::uint32_t displayId,
                      UserDefaults& defaults);
    ~RecordingControls() override;

    void orderFront() override;
    void close() override;

    // Told the window's frame in root pixels whenever it is shown or moved.
    std::function<void(const QRect& frame)> onPlaced;

    [[nodiscard]] QWidget* window() const;
    // The window's frame in root pixels (y down).
    [[nodiscard]] QRect rootFrame() const;
    [[nodiscard]] RecordingControlsView* view() const;

    // The controls as the controller makes them: each recording's bar remembers its place in
    // `defaults`.
    [[nodiscard]] static RecordingControlsFactory
    factory(UserDefaults& defaults, std::function<void(const QRect&)> onPlaced = {});

    // The stored offset, or none when the value is anything but two finite numbers.
    [[nodiscard]] static std::optional<QPointF> offsetFrom(const std::optional<StoredValue>& value);
    // Sizes are whole multiples of 4 points, rounded up.
    [[nodiscard]] static QSize roundedUp(const QSizeF& size);
    // The window's frame (Qt's coordinates) for the size on a screen whose available area is
    // `available`, `primary` being the primary screen's geometry.
    [[nodiscard]] static QRect placedFrame(std::optional<QPointF> offset, QSize size,
                                           const QRect& available, const QRect& primary);
    // The frame after the bar's size changed: same centre and bottom, kept inside `available`.
    [[nodiscard]] static QRect resizedFrame(const QRect& frame, QSize size,
                                            std::optional<QRect> available);

private:
    friend class RecordingControlsWindow;
    void resize(QSize size);
    void moved(QPoint to);
    void ownMove(QPoint to);
    // Without a compositor the window is cut to the capsule instead of being translucent.
    void shapeToCapsule();

    UserDefaults& m_defaults;
    std::unique_ptr<RecordingControlsWindow> m_window;
    RecordingControlsView* m_view = nullptr;
    // The visible frame at creation; none when the display was not found.
    std::optional<QRect> m_available;
    QRect m_primary;
    // Where the window is, once shown; where we put it lately.
    std::optional<QPoint> m_placedAt;
    std::vector<QPoint> m_ownMoves;
    bool m_onScreen = false; // painted once: the window manager has placed it
    bool m_shaped = false;
    bool m_closed = false;
};

} // namespace vimble
