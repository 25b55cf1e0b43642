#pragma once

#include "Platform/Async/OneQuestionAtATime.h"
#include "Platform/Desktop/SettingsTool.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace vimble {

// One string (or enumeration) key of the desktop's settings kept in dconf, read by the settings
// tool (`gsettings get`) and read again when dconf's writer announces a change of it on the
// session bus. Follows the key without GIO's settings back end in this process: its modules and
// dconf's own bus connection and threads would stay resident for as long as the key is followed.
// The tool is asked without waiting, one question at a time; its answers arrive as changes.
class SettingsToolValue : public QObject {
    Q_OBJECT
public:
    // `path` is the key's place in dconf, e.g. /org/gnome/desktop/interface/color-scheme.
    SettingsToolValue(const QString& schema, const QString& key, const QString& path,
                      QDBusConnection bus, SettingsTool tool, QObject* parent = nullptr);

    // None until the tool first answers, and when the schema, the key or the tool is missing.
    [[nodiscard]] std::optional<QString> value() const { return m_value; }

    // Whether this process's settings are dconf's: GSETTINGS_BACKEND names no other back end.
    [[nodiscard]] static bool settingsInDconf();
    // Whether dconf's announcement (a prefix and the changed paths under it, "" for the prefix
    // itself; a path ending in / is a folder) touches the key at `path`.
    [[nodiscard]] static bool touches(const QString& path, const QString& prefix,
                                      const QStringList& changes);

signals:
    void changed();

private slots:
    void dconfChanged(const QString& prefix, const QStringList& changes, const QString& tag);

private:
    void ask();
    void answered(std::optional<QString> value);

    QString m_schema;
    QString m_key;
    QString m_path;
    SettingsTool m_tool;
    std::optional<QString> m_value;
    OneQuestionAtATime m_question;
};

} // namespace vimble
