#pragma once

#include <QWidget>

namespace vimble {

// The running app's icon in a square of the given side; decorative. Draws the application's
// window icon, or the kit's bundled app icon when the application has none.
class AppIcon : public QWidget {
    Q_OBJECT
public:
    explicit AppIcon(int side, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_side;
};

} // namespace vimble
