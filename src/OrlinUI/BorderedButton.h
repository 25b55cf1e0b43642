#pragma once

#include "OrlinUI/PlainButton.h"

namespace vimble {

// The kit's small bordered button: a faint capsule as high as a line of its font (callout unless
// the caller sets another), its one-line title in the primary colour, faded while disabled.
class BorderedButton : public PlainButton {
    Q_OBJECT
public:
    explicit BorderedButton(const QString& title, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void followEnabled();
};

} // namespace vimble
