#include "Vimble/MenuView.h"

#include "Vimble/AppModel.h"

#include <QVBoxLayout>

namespace vimble {

MenuView::MenuView(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

PanelStatus MenuView::panelStatus(AppStatus status) {
    switch (status) {
    case AppStatus::off:
        return PanelStatus::off;
    case AppStatus::screenAccessRequired:
    case AppStatus::keysHeldByMacOS:
        return PanelStatus::attention;
    case AppStatus::recording:
        return PanelStatus::recording;
    case AppStatus::capturing:
    case AppStatus::publishing:
    case AppStatus::on:
        return PanelStatus::working;
    }
    return PanelStatus::working;
}

} // namespace vimble
