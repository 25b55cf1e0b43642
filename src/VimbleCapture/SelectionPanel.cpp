/*
 * Builds one screen's top-level overlay window, sized to the whole screen geometry. A single
 * SelectionSurface fills it through a layout with no margins or spacing, and that surface takes
 * the keyboard focus.
 */
#include "VimbleCapture/SelectionPanel.h"

#include "VimbleCapture/SelectionSurface.h"

#include <QScreen>
#include <QVBoxLayout>

namespace vimble {

SelectionPanel::SelectionPanel(QScreen* screen, std::uint32_t displayId, SelectionPicking* picker)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint)
    , m_surface(new SelectionSurface(screen, displayId, picker, this)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The overlay is shown without being activated, so showing it does not take activation away
    // from the window that has it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setScreen(screen);
    setGeometry(screen->geometry());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_surface);
    // Key events of the panel go to the surface, also while the window is not active.
    m_surface->setFocusPolicy(Qt::StrongFocus);
    m_surface->setFocus();
}

SelectionPanel::~SelectionPanel() = default;

} // namespace vimble
