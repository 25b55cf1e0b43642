#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace vimble {

// The light or dark appearance a window is drawn in.
enum class ColorScheme { light, dark };

[[nodiscard]] QString rawValue(ColorScheme scheme);
[[nodiscard]] std::optional<ColorScheme> colorSchemeFromRawValue(const QString& raw);

// A colour that differs by appearance: anything but dark reads the light value.
class AdaptiveColor {
public:
    constexpr AdaptiveColor() = default;
    AdaptiveColor(const QColor& both)
        : m_light(both)
        , m_dark(both) {}
    AdaptiveColor(const QColor& light, const QColor& dark)
        : m_light(light)
        , m_dark(dark) {}

    [[nodiscard]] QColor in(ColorScheme scheme) const {
        return scheme == ColorScheme::dark ? m_dark : m_light;
    }
    // The same colour with its alpha multiplied by opacity in both schemes.
    [[nodiscard]] AdaptiveColor withOpacity(double opacity) const;

    bool operator==(const AdaptiveColor&) const = default;

private:
    QColor m_light;
    QColor m_dark;
};

} // namespace vimble
