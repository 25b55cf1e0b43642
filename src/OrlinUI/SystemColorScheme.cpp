/*
 * Tracks whether the desktop is light or dark, from an injected preference or else the application
 * palette, and pushes the result into followed windows' environments, emitting schemeChanged on
 * each change. An event filter on the application reacts to palette changes and, once
 * followEveryWindow() is on, to windows being shown. While a preference is stated in that mode,
 * the application palette is swapped for a toolkit palette, and the desktop's own palette is kept
 * to restore later.
 */
#include "OrlinUI/SystemColorScheme.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/PlatformColors.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace vimble {

SystemColorScheme::SystemColorScheme(Preference preference, QObject* parent)
    : QObject(parent)
    , m_preference(std::move(preference))
    , m_scheme(m_preference ? m_preference().value_or(fromPalette(QApplication::palette()))
                            : fromPalette(QApplication::palette())) {
    qApp->installEventFilter(this);
}

ColorScheme SystemColorScheme::fromPalette(const QPalette& palette) {
    // A window colour of lightness 30 reads as dark, 200 as light; 128 and up is light.
    return palette.color(QPalette::Window).lightness() < 128 ? ColorScheme::dark
                                                             : ColorScheme::light;
}

std::optional<ColorScheme> SystemColorScheme::stated() const {
    return m_preference ? m_preference() : std::nullopt;
}

void SystemColorScheme::refresh() {
    // setPalette in applyPalette raises a palette change that would come back here; the flag stops
    // that loop.
    if (m_settingPalette) {
        return;
    }
    const std::optional<ColorScheme> preference = stated();
    if (m_everyWindow) {
        applyPalette(preference);
    }
    const ColorScheme scheme = preference.value_or(fromPalette(QApplication::palette()));
    if (scheme == m_scheme) {
        return;
    }
    m_scheme = scheme;
    for (const QPointer<QWidget>& window : m_windows) {
        if (window != nullptr) {
            Environment::setColorScheme(window, scheme);
        }
    }
    emit schemeChanged(scheme);
}

void SystemColorScheme::followEveryWindow() {
    if (m_everyWindow) {
        return;
    }
    m_everyWindow = true;
    applyPalette(stated());
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            follow(window);
        }
    }
}

void SystemColorScheme::applyPalette(std::optional<ColorScheme> preference) {
    m_settingPalette = true;
    if (preference) {
        // Saved only on the first swap, so switching between stated schemes never records our own
        // palette as the desktop's.
        if (!m_desktopPalette) {
            m_desktopPalette = QApplication::palette();
        }
        const QPalette ours = PlatformColors::toolkitPalette(*preference, *m_desktopPalette);
        if (QApplication::palette() != ours) {
            QApplication::setPalette(ours);
        }
    } else if (m_desktopPalette) {
        QApplication::setPalette(*m_desktopPalette);
        m_desktopPalette.reset();
    }
    m_settingPalette = false;
}

void SystemColorScheme::follow(QWidget* window) {
    if (m_windows.contains(window)) {
        Environment::setColorScheme(window, m_scheme);
        return;
    }
    // Destroyed windows leave null pointers behind; they are pruned here, before the list grows.
    m_windows.removeAll(nullptr);
    m_windows.append(window);
    Environment::setColorScheme(window, m_scheme);
}

bool SystemColorScheme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        refresh();
    } else if (m_everyWindow && event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && !m_windows.contains(widget) &&
            !Environment::setsOwnColorScheme(widget)) {
            follow(widget);
        }
    }
    // Never swallows an event.
    return false;
}

} // namespace vimble
