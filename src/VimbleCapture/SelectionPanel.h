#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>

class QScreen;

namespace vimble {

class SelectionPicking;
class SelectionSurface;

// One screen's selection overlay: a frameless top-level that the window manager leaves alone
// (override-redirect), covering the screen, its only content the surface. Made only by the area
// picker, always with its surface.
class SelectionPanel : public QWidget {
    Q_OBJECT
public:
    SelectionPanel(QScreen* screen, std::uint32_t displayId, SelectionPicking* picker);
    ~SelectionPanel() override;

    [[nodiscard]] SelectionSurface* surface() const { return m_surface; }

private:
    SelectionSurface* m_surface;
};

} // namespace vimble
