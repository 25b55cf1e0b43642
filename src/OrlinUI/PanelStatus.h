#pragma once

#include "OrlinUI/ColorScheme.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace vimble {

// The four states a menu panel reports through its status dot.
enum class PanelStatus { working, off, attention, recording };

[[nodiscard]] QString rawValue(PanelStatus status);
[[nodiscard]] std::optional<PanelStatus> panelStatusFromRawValue(const QString& raw);

namespace PanelStatuses {

[[nodiscard]] const QList<PanelStatus>& allCases();

// The dot's colour: the privacy green, the secondary colour, the warning orange or the
// desktop's red. Public so that an app can colour its own symbols alike.
[[nodiscard]] QColor color(PanelStatus status, ColorScheme scheme);

} // namespace PanelStatuses
} // namespace vimble
