#pragma once

#include "OrlinUI/PanelStatus.h"
#include "VimbleCore/AppStatus.h"

#include <QWidget>

namespace vimble {

class AppModel;

// The content of the tray's panel, below the kit's header.
class MenuView final : public QWidget {
    Q_OBJECT
public:
    explicit MenuView(AppModel& model, QWidget* parent = nullptr);

    // The colour of the header's dot for a status.
    [[nodiscard]] static PanelStatus panelStatus(AppStatus status);

private:
    AppModel& m_model;
};

} // namespace vimble
