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
// the application palette's window colour. Keeps the windows it is given in step, or every
// window of the application.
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
    // From now on every window follows when it is shown, but one that set its own scheme. While
    // the desktop states a preference the application palette takes the scheme's colours too,
    // for the toolkit's own controls; the desktop's palette comes back when it states none.
    void followEveryWindow();

    [[nodiscard]] static ColorScheme fromPalette(const QPalette& palette);

signals:
    void schemeChanged(ColorScheme scheme);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] std::optional<ColorScheme> stated() const;
    void applyPalette(std::optional<ColorScheme> stated);

    Preference m_preference;
    ColorScheme m_scheme;
    QList<QPointer<QWidget>> m_windows;
    bool m_everyWindow = false;
    // The desktop's own palette, while ours stands in for it.
    std::optional<QPalette> m_desktopPalette;
    bool m_settingPalette = false;
};

} // namespace vimble
