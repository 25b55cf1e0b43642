/*
 * Turns each panel status into a stored string and back, and into a dot colour for a colour
 * scheme. The reverse lookup walks allCases and compares each case's raw value. A new status must
 * therefore be added to the enum, to the switch in rawValue and to allCases together, or it will
 * be written but never read back.
 */
#include "OrlinUI/PanelStatus.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/PlatformColors.h"

namespace vimble {

QString rawValue(PanelStatus status) {
    switch (status) {
    case PanelStatus::working:
        return QStringLiteral("working");
    case PanelStatus::off:
        return QStringLiteral("off");
    case PanelStatus::attention:
        return QStringLiteral("attention");
    case PanelStatus::recording:
        return QStringLiteral("recording");
    }
    // Reached only for a value outside the four enumerators, such as one cast from an integer.
    return {};
}

// Matching is exact and case-sensitive, so "Working" or " off" yields nullopt.
std::optional<PanelStatus> panelStatusFromRawValue(const QString& raw) {
    for (PanelStatus status : PanelStatuses::allCases()) {
        if (rawValue(status) == raw) {
            return status;
        }
    }
    return std::nullopt;
}

namespace PanelStatuses {

const QList<PanelStatus>& allCases() {
    // Built once on first call and listed in the enum's order, which is the order the reverse
    // lookup tries.
    static const QList<PanelStatus> cases{PanelStatus::working, PanelStatus::off,
                                          PanelStatus::attention, PanelStatus::recording};
    return cases;
}

QColor color(PanelStatus status, ColorScheme scheme) {
    switch (status) {
    case PanelStatus::working:
        return PrivacyGreen::color(scheme);
    case PanelStatus::off:
        return BrandPalette::secondary().in(scheme);
    case PanelStatus::attention:
        return BrandPalette::warning(scheme);
    case PanelStatus::recording:
        return PlatformColors::red().in(scheme);
    }
    // An invalid QColor for a value outside the enum.
    return {};
}

} // namespace PanelStatuses
} // namespace vimble
