/*
 * Holds an app's name, colour, connection mode and optional per-scheme accents, and derives its
 * accent colour and privacy statement from them.
 */
#include "OrlinUI/OrlinBrand.h"

#include <QCoreApplication>

#include <utility>

namespace vimble {

OrlinBrand::OrlinBrand(QString name, QColor color, Connection connection,
                       std::optional<QColor> darkAccent, std::optional<QColor> lightAccent)
    : m_name(std::move(name))
    , m_color(color)
    , m_connection(connection)
    , m_darkAccent(darkAccent)
    , m_lightAccent(lightAccent) {}

QColor OrlinBrand::accent(ColorScheme scheme) const {
    // A scheme without its own accent falls back to the brand colour; for example, dark with no
    // dark accent gives m_color.
    const std::optional<QColor>& chosen =
        scheme == ColorScheme::dark ? m_darkAccent : m_lightAccent;
    return chosen.value_or(m_color);
}

PrivacyStatement OrlinBrand::privacyLine() const {
    // An online brand never needs the flag.
    return privacyLine(m_connection == Connection::online || isNetworkClient());
}

PrivacyStatement OrlinBrand::privacyLine(bool networkClient) const {
    // Only an offline brand in a build that is not a network client gets the stronger no-internet
    // line.
    if (m_connection == Connection::online || networkClient) {
        return {QCoreApplication::translate("OrlinBrand", "No data collected"),
                QStringLiteral("hand.raised")};
    }
    return {QCoreApplication::translate("OrlinBrand", "No internet, no data collected"),
            QStringLiteral("network.slash")};
}

// Decided at compile time: the macro must be both defined and nonzero.
bool isNetworkClient() {
#if defined(VIMBLE_NETWORK_CLIENT) && VIMBLE_NETWORK_CLIENT
    return true;
#else
    return false;
#endif
}

} // namespace vimble
