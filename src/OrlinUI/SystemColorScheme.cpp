#include "OrlinUI/SystemColorScheme.h"

#include "OrlinUI/Environment.h"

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
    return palette.color(QPalette::Window).lightness() < 128 ? ColorScheme::dark
                                                             : ColorScheme::light;
}

void SystemColorScheme::refresh() {
    const std::optional<ColorScheme> stated = m_preference ? m_preference() : std::nullopt;
    const ColorScheme scheme = stated.value_or(fromPalette(QApplication::palette()));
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

void SystemColorScheme::follow(QWidget* window) {
    m_windows.removeAll(nullptr);
    m_windows.append(window);
    Environment::setColorScheme(window, m_scheme);
}

bool SystemColorScheme::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        refresh();
    }
    return false;
}

} // namespace vimble
