#pragma once

#include "Platform/Desktop/GSettingsValue.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusMessage;
class QDBusVariant;

namespace vimble {

// The desktop's stated light or dark preference, followed while the program runs: the Settings
// portal's org.freedesktop.appearance color-scheme where a portal answers with one, else
// org.gnome.desktop.interface color-scheme. The portal is asked without waiting; its answer
// arrives as a change.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    // The session bus when there is one, and the desktop's own settings.
    explicit DesktopColorScheme(QObject* parent = nullptr);
    // Tests: a bus of their own (none: no portal) and settings of their own.
    DesktopColorScheme(std::optional<QDBusConnection> bus, const GSettingsValue::Source& settings,
                       QObject* parent = nullptr);

    // True for dark, false for light, none when the desktop states no preference.
    [[nodiscard]] std::optional<bool> prefersDark() const { return m_stated; }

    // The portal's raw color-scheme value: 1 prefers dark, 2 prefers light, anything else none.
    [[nodiscard]] static std::optional<bool> prefersDarkFromPortal(uint value);

signals:
    void changed();

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void askPortal(QDBusConnection bus);
    void portalAnswered(const QDBusMessage& reply);
    void takePortalValue(const QVariant& value);
    [[nodiscard]] std::optional<bool> stated() const;
    // Announces a change of what the desktop states, and nothing else.
    void restate();

    GSettingsValue m_gnome;
    std::optional<bool> m_portal;
    std::optional<bool> m_stated;
};

} // namespace vimble
