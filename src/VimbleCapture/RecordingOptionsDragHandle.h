#pragma once

#include <QPointF>
#include <QWidget>

#include <functional>
#include <optional>

namespace vimble {

// A place to drag the recording options bar by: the pill along its top edge, or (without the
// pill) the header row. Reports the pointer's movement of each drag event, x to the right and y
// downwards, from a press to its release. Other widgets may sit inside it; presses they do not
// take reach it.
class RecordingOptionsDragHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr double gripWidth = 32;
    static constexpr double gripHeight = 4;

    using Move = std::function<void(double dx, double dy)>;

    RecordingOptionsDragHandle(bool drawsGrip, Move onMove, QWidget* parent = nullptr);

    [[nodiscard]] bool drawsGrip() const { return m_drawsGrip; }
    void setDrawsGrip(bool drawsGrip);
    void setOnMove(Move onMove) { m_onMove = std::move(onMove); }
    // Where the pill is drawn, in the handle's points; empty without one.
    [[nodiscard]] QRectF gripRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_drawsGrip;
    Move m_onMove;
    // The pointer at the last press or drag event of the drag under way, in global points.
    std::optional<QPointF> m_previous;
};

} // namespace vimble
