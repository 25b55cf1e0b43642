#include "Platform/Desktop/SettingsToolValue.h"

#include <QProcess>

namespace vimble {

SettingsToolValue::SettingsToolValue(const QString& schema, const QString& key, const QString& path,
                                     QDBusConnection bus, Tool tool, QObject* parent)
    : QObject(parent)
    , m_schema(schema)
    , m_key(key)
    , m_path(path)
    , m_tool(std::move(tool)) {
    // Any writer's path: a profile may name its user database otherwise than "user".
    bus.connect(QString(), QString(), QStringLiteral("ca.desrt.dconf.Writer"),
                QStringLiteral("Notify"), this, SLOT(dconfChanged(QString, QStringList, QString)));
    ask();
}

bool SettingsToolValue::settingsInDconf() {
    const QString backend = qEnvironmentVariable("GSETTINGS_BACKEND");
    return backend.isEmpty() || backend == QLatin1String("dconf");
}

std::optional<QString> SettingsToolValue::printedString(const QByteArray& output) {
    const QString text = QString::fromUtf8(output).trimmed();
    if (text.size() < 2 || (text.front() != u'\'' && text.front() != u'"') ||
        text.back() != text.front()) {
        return std::nullopt;
    }
    QString value;
    const QStringView inner = QStringView(text).mid(1, text.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        if (inner[i] == u'\\' && i + 1 < inner.size()) {
            ++i;
        }
        value.append(inner[i]);
    }
    return value;
}

bool SettingsToolValue::touches(const QString& path, const QString& prefix,
                                const QStringList& changes) {
    for (const QString& change : changes) {
        const QString changed = prefix + change;
        if (changed.endsWith(u'/') ? path.startsWith(changed) : path == changed) {
            return true;
        }
    }
    return false;
}

void SettingsToolValue::dconfChanged(const QString& prefix, const QStringList& changes,
                                     const QString& /*tag*/) {
    if (touches(m_path, prefix, changes)) {
        ask();
    }
}

void SettingsToolValue::ask() {
    // The answer under way may predate this change: asked once more after it.
    if (m_asking) {
        m_askAgain = true;
        return;
    }
    m_asking = true;
    auto* tool = new QProcess(this);
    tool->setProgram(m_tool.program);
    tool->setArguments({QStringLiteral("get"), m_schema, m_key});
    if (!m_tool.environment.isEmpty()) {
        tool->setProcessEnvironment(m_tool.environment);
    }
    tool->setStandardErrorFile(QProcess::nullDevice());
    connect(tool, &QProcess::finished, this, [this, tool](int code, QProcess::ExitStatus status) {
        tool->deleteLater();
        answered(status == QProcess::NormalExit && code == 0
                     ? printedString(tool->readAllStandardOutput())
                     : std::nullopt);
    });
    connect(tool, &QProcess::errorOccurred, this, [this, tool](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            tool->deleteLater();
            answered(std::nullopt);
        }
    });
    tool->start(QIODevice::ReadOnly);
}

void SettingsToolValue::answered(std::optional<QString> value) {
    m_asking = false;
    if (value != m_value) {
        m_value = std::move(value);
        emit changed();
    }
    if (m_askAgain) {
        m_askAgain = false;
        ask();
    }
}

} // namespace vimble
