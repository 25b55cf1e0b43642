#pragma once

#include <QFocusFrame>
#include <QList>
#include <QPainterPath>
#include <QPointer>

#include <optional>

namespace vimble {

// Whether the keyboard has been used in one window. The window's owner keeps one, sets it from
// key presses and writes it into the window with Environment::setKeyboardUsed.
struct BrandFocusSession {
    bool keyboardUsed = false;

    bool operator==(const BrandFocusSession&) const = default;
};

// The outline a ring follows: a rounded rectangle of the control's corner radius, or a capsule.
class FocusRingShape {
public:
    [[nodiscard]] static FocusRingShape roundedRect(qreal radius) { return {false, radius}; }
    [[nodiscard]] static FocusRingShape capsule() { return {true, 0}; }

    [[nodiscard]] QPainterPath path(const QRectF& rect) const;

private:
    FocusRingShape(bool capsule, qreal radius)
        : m_capsule(capsule)
        , m_radius(radius) {}

    bool m_capsule;
    qreal m_radius;
};

// The kit's focus ring: a 1-point stroke 4 points outside a control, over it. It takes no mouse
// events, is no accessibility element and never moves the control. By default it shows while
// the window's keyboard-used value is true and the control has focus; setOn overrides that.
class BrandFocusRing : public QFocusFrame {
    Q_OBJECT
public:
    static constexpr int outset = 4;

    // The control needs a parent. The ring is drawn in the control's window, or in the viewport
    // of the scroll area around it, so that no parent between clips it; it goes with the control.
    BrandFocusRing(QWidget* control, FocusRingShape shape);

    [[nodiscard]] bool isOn() const { return m_on; }
    [[nodiscard]] QWidget* control() const { return m_control; }
    // Shows or hides the ring whatever the focus; followFocus goes back to the default.
    void setOn(bool on);
    void followFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();
    void refresh();

    QPointer<QWidget> m_control;
    // The control and its ancestors up to the ring's parent, whose moves and changes move it.
    QList<QPointer<QWidget>> m_chain;
    FocusRingShape m_shape;
    std::optional<bool> m_forced;
    bool m_on = false;
};

} // namespace vimble
