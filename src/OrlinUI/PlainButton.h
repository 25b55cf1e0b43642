#pragma once

#include <QAbstractButton>

class QPainter;

namespace vimble {

// A button without platform chrome that the kit paints itself. It is reached with Tab and
// Shift+Tab (a click does not take focus), Space and Return press it, and while it holds focus
// it shows the style's focus frame.
class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit PlainButton(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Called when the pointer enters or leaves.
    virtual void hoverChanged(bool hovered);
    // The style's focus frame around the rectangle while the button has focus.
    void paintFocusFrame(QPainter& painter, const QRect& rect) const;
};

} // namespace vimble
