#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace vimble {

// One string (or enumeration) or boolean key of the desktop's GSettings, read safely: the schema
// and the key are looked up before anything is opened, since GLib aborts the process on a missing
// one. Follows changes while the Qt event loop runs on GLib's main context (Qt's default on Linux).
class GSettingsValue : public QObject {
    Q_OBJECT
public:
    struct Source {
        // Compiled schemas to look in instead of the system's.
        QString schemaDirectory;
        // Keep values in this process's memory instead of the user's settings.
        bool inMemory = false;
    };

    GSettingsValue(const QString& schema, const QString& key, QObject* parent = nullptr);
    GSettingsValue(const QString& schema, const QString& key, const Source& source,
                   QObject* parent = nullptr);
    ~GSettingsValue() override;

    // None when the schema or key is missing or the key holds no string.
    [[nodiscard]] std::optional<QString> value() const;
    // Writes the key (when it is there and takes a string); false when refused.
    bool setValue(const QString& value);
    // The same for a boolean key.
    [[nodiscard]] std::optional<bool> flag() const;
    bool setFlag(bool value);

signals:
    void changed();

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
};

// The desktop's light or dark preference from org.gnome.desktop.interface color-scheme: true for
// "prefer-dark", false for "prefer-light", none for "default", anything odd, or no schema.
[[nodiscard]] std::optional<bool> prefersDarkFromColorScheme(const std::optional<QString>& value);

// Whether the desktop asks for less motion: org.gnome.desktop.interface enable-animations is
// false. Animations stay on when the schema or key is missing. Read afresh on each call.
[[nodiscard]] bool desktopReducesMotion();

} // namespace vimble
