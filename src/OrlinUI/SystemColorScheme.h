#pragma once

#include "OrlinUI/ColorScheme.h"

#include <QObject>
#include <QPalette>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace vimble {

// The desktop's colour scheme: its stated preference when it has one, else the lightness of
// the application palette's window colour. Keeps the windows it is given in step.
class SystemColorScheme : public QObject {
    Q_OBJECT
public:
    // The desktop's stated preference, if any (the app wires the desktop settings in here).
    using Preference = std::function<std::optional<ColorScheme>()>;

    explicit SystemColorScheme(Preference preference, QObject* parent = nullptr);

    [[nodiscard]] ColorScheme scheme() const { return m_scheme; }
    // Reads the preference and the palette again; call it when the preference changes.
    void refresh();
    // Sets the window's colour scheme now and on every change.
    void follow(QWidget* window);

    [[nodiscard]] static ColorScheme fromPalette(const QPalette& palette);

signals:
    void schemeChanged(ColorScheme scheme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Preference m_preference;
    ColorScheme m_scheme;
    QList<QPointer<QWidget>> m_windows;
};

} // namespace vimble
