#pragma once

#include "OrlinUI/ColorScheme.h"

#include <QColor>
#include <QString>

#include <optional>

namespace vimble {

// What a privacy line says and the symbol before it.
struct PrivacyStatement {
    QString text;
    QString symbol;

    bool operator==(const PrivacyStatement&) const = default;
};

// One app's identity, handed to every branded view of the kit.
class OrlinBrand {
public:
    enum class Connection { offline, online };

    OrlinBrand(QString name, QColor color, Connection connection,
               std::optional<QColor> darkAccent = std::nullopt,
               std::optional<QColor> lightAccent = std::nullopt);

    [[nodiscard]] const QString& name() const { return m_name; }
    [[nodiscard]] const QColor& color() const { return m_color; }
    [[nodiscard]] Connection connection() const { return m_connection; }
    [[nodiscard]] const std::optional<QColor>& darkAccent() const { return m_darkAccent; }
    [[nodiscard]] const std::optional<QColor>& lightAccent() const { return m_lightAccent; }

    // The accent of the scheme, falling back to the brand colour.
    [[nodiscard]] QColor accent(ColorScheme scheme) const;

    // The app's privacy statement: an app that may reach the network only says it collects no
    // data. Uses the build's network-client flag.
    [[nodiscard]] PrivacyStatement privacyLine() const;
    [[nodiscard]] PrivacyStatement privacyLine(bool networkClient) const;

    bool operator==(const OrlinBrand&) const = default;

private:
    QString m_name;
    QColor m_color;
    Connection m_connection;
    std::optional<QColor> m_darkAccent;
    std::optional<QColor> m_lightAccent;
};

// Whether this build may talk to the network (the update checker is built in).
[[nodiscard]] bool isNetworkClient();

} // namespace vimble
