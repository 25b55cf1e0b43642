/*
 * Holds the latest value of one settings key. The value is asked for at construction and again
 * whenever dconf's Notify signal on the bus touches the key's path. Each ask goes through
 * m_question, and each reply, failed or not, is reported back to it through answered.
 */
#include "Platform/Desktop/SettingsToolValue.h"

namespace vimble {

SettingsToolValue::SettingsToolValue(const QString& schema, const QString& key, const QString& path,
                                     QDBusConnection bus, SettingsTool tool, QObject* parent)
    : QObject(parent)
    , m_schema(schema)
    , m_key(key)
    , m_path(path)
    , m_tool(std::move(tool))
    , m_question([this] { ask(); }) {
    // Any writer's path: a profile may name its user database otherwise than "user".
    bus.connect(QString(), QString(), QStringLiteral("ca.desrt.dconf.Writer"),
                QStringLiteral("Notify"), this, SLOT(dconfChanged(QString, QStringList, QString)));
    m_question.ask();
}

bool SettingsToolValue::settingsInDconf() {
    const QString backend = qEnvironmentVariable("GSETTINGS_BACKEND");
    return backend.isEmpty() || backend == QLatin1String("dconf");
}

bool SettingsToolValue::touches(const QString& path, const QString& prefix,
                                const QStringList& changes) {
    for (const QString& change : changes) {
        const QString changed = prefix + change;
        // Example: prefix /org/gnome/desktop/ with change interface/ is a folder and matches every
        // key under it. With change interface/color-scheme, the joined path must equal the key's
        // path exactly.
        if (changed.endsWith(u'/') ? path.startsWith(changed) : path == changed) {
            return true;
        }
    }
    return false;
}

void SettingsToolValue::dconfChanged(const QString& prefix, const QStringList& changes,
                                     const QString& /*tag*/) {
    if (touches(m_path, prefix, changes)) {
        m_question.ask();
    }
}

void SettingsToolValue::ask() {
    m_tool.run({QStringLiteral("get"), m_schema, m_key}, this,
               [this](std::optional<QByteArray> printed) {
                   answered(printed ? SettingsTool::printedString(*printed) : std::nullopt);
               });
}

void SettingsToolValue::answered(std::optional<QString> value) {
    // changed is emitted only on a real difference, including a value becoming none when the tool
    // fails.
    if (value != m_value) {
        m_value = std::move(value);
        emit changed();
    }
    m_question.answered();
}

} // namespace vimble
