/*
 * Wraps a ShortcutEditor in a Qt popup window and ties its life to the settings' editing action. A
 * change of that action away from this one closes it, and hiding it clears the action while it
 * still names this one, so the two stay in step whichever side ends first. popup sizes the window
 * and places it by the static placement.
 */
#include "VimbleShortcuts/ShortcutEditorPopup.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/PlatformColors.h"
#include "VimbleShortcuts/ShortcutEditor.h"
#include "VimbleShortcuts/ShortcutSettings.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace vimble {

ShortcutEditorPopup::ShortcutEditorPopup(OrlinBrand brand, CaptureAction action,
                                         ShortcutSettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Popup)
    , m_action(action)
    , m_settings(settings)
    , m_editor(new ShortcutEditor(std::move(brand), action, settings, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    connect(&settings, &ShortcutSettings::editingActionChanged, this,
            [this](std::optional<CaptureAction> editing) {
                if (editing != m_action) {
                    close();
                }
            });
}

void ShortcutEditorPopup::popup(const QRect& anchor) {
    // Sized first, so that size() in the placement is the editor's real size.
    adjustSize();
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    // With no screen at all, the anchor itself serves as the area.
    const QRect available = screen != nullptr ? screen->availableGeometry() : anchor;
    move(placement(anchor, size(), available));
    show();
}

QPoint ShortcutEditorPopup::placement(const QRect& anchor, const QSize& size,
                                      const QRect& available) {
    int y = anchor.bottom() + 1 + gap;
    const bool roomBelow = y + size.height() <= available.bottom() + 1;
    const bool roomAbove = anchor.top() - gap - size.height() >= available.top();
    // Above is used only when below overflows and above fits; when neither fits, it stays below
    // and is clamped.
    if (!roomBelow && roomAbove) {
        y = anchor.top() - gap - size.height();
    }
    const int x = anchor.center().x() - size.width() / 2;
    // The max pins a popover wider than the area to its left edge. Example: an anchor at (100,100)
    // of 40×20 and a size of 320×200 on a 1920×1080 area give y 126, below the anchor, and x 119 −
    // 160 = −41, clamped to 0.
    const int maxX = std::max(available.left(), available.right() + 1 - size.width());
    const int maxY = std::max(available.top(), available.bottom() + 1 - size.height());
    return {std::clamp(x, available.left(), maxX), std::clamp(y, available.top(), maxY)};
}

void ShortcutEditorPopup::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Closed from outside while still recording this action.
    if (m_settings.editingAction() == m_action) {
        m_settings.setEditingAction(std::nullopt);
    }
}

void ShortcutEditorPopup::paintEvent(QPaintEvent*) {
    // An opaque surface: a popup gets no compositor's shadow to set it apart, so a hairline does.
    QPainter painter(this);
    const ColorScheme scheme = Environment::colorScheme(this);
    painter.fillRect(rect(), PlatformColors::window().in(scheme));
    painter.setPen(QPen(BrandPalette::hover().in(scheme), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

} // namespace vimble
