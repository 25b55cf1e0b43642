#pragma once

// The menu panel's sample content, shared by `render panel` and `panel`.

#include "OrlinUI/OrlinBrand.h"
#include "OrlinUI/OrlinPanel.h"

#include <QWidget>

#include <functional>

namespace vimble::devtool {

// The app's brand.
[[nodiscard]] OrlinBrand
sampleBrand(OrlinBrand::Connection connection = OrlinBrand::Connection::online);

// Three action rows with their keys: capture screen, capture area (suggested), record area. A
// click on row N or on its keys calls row(N) or edit(N), counting from 0.
[[nodiscard]] QWidget* samplePanelContent(const OrlinBrand& brand, std::function<void(int)> row,
                                          std::function<void(int)> edit);

// The status line that goes with a dot.
[[nodiscard]] QString sampleStatus(PanelStatus status);

// The extra footer button of the sample.
[[nodiscard]] PanelFooterAction sampleFooterAction(std::function<void()> perform);

} // namespace vimble::devtool
