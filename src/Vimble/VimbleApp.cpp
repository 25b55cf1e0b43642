/*
 * Owns the app's defaults, its services and the AppModel over them, and runs either the live start
 * or a snapshot run. The constructor picks the services: injected ones as given, snapshot services
 * when previewing, and live services otherwise. launch then follows the desktop colour scheme,
 * shows the tray with a panel built on first opening, starts the model and checks for updates.
 * makePanel builds the panel for both live and snapshot runs. An application-wide event filter
 * sends Ctrl+comma to presentPreferences, and statusIcon caches one drawn icon per status.
 */
#include "Vimble/VimbleApp.h"

#include "Vimble/AppLifecycle.h"
#include "Vimble/AppModel.h"
#include "Vimble/CaptureSessionControl.h"
#include "Vimble/LiveServices.h"
#include "Vimble/MenuView.h"
#include "Vimble/SnapshotServices.h"
#include "Vimble/SnapshotWindow.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinPanel.h"
#include "OrlinUI/PanelStatus.h"
#include "OrlinUI/Symbols.h"
#include "OrlinUI/SystemColorScheme.h"
#include "OrlinUI/UpdateNotifier.h"
#include "Platform/Desktop/DesktopColorScheme.h"
#include "Platform/Log/Log.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Tray/TrayHost.h"
#include "VimblePlatform/VimbleLayout.h"
#include "VimblePreferences/PreferencesView.h"
#include "VimbleShelf/CaptureShelf.h"
#include "VimbleShortcuts/ShortcutSettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace vimble {

VimbleApp::VimbleApp(LaunchOptions options, std::unique_ptr<UserDefaults> defaults,
                     AppLifecycle& lifecycle, std::optional<AppDependencies> injected,
                     QObject* parent)
    : QObject(parent)
    , m_options(options)
    , m_defaults(std::move(defaults))
    , m_lifecycle(lifecycle) {
    // Injected dependencies take precedence over the preview option. When they are given, neither
    // service set is made.
    if (!injected && options.preview) {
        m_snapshotServices = std::make_unique<SnapshotServices>(*m_defaults);
        injected = m_snapshotServices->dependencies();
    } else if (!injected) {
        m_live = std::make_unique<LiveServices>(
            LiveServices::application(*m_defaults, options.syncEnabled));
        injected = m_live->dependencies();
    }
    // By this point *injected always holds a value, from the caller or from one of the branches
    // above.
    m_model = std::make_unique<AppModel>(*m_defaults, std::move(*injected));
    // What the panel's footer names (the build's version, set by CMake).
    QCoreApplication::setApplicationVersion(QStringLiteral(VIMBLE_VERSION));
}

VimbleApp::~VimbleApp() {
    // Removed first, so no key event reaches this object while its members are torn down.
    qApp->removeEventFilter(this);
    // The panel belongs to the tray's popup; the model outlives both, and the services the
    // model.
    m_tray.reset();
    m_colorScheme.reset();
}

// Only the service set that was made gets stopped. With injected dependencies, neither is stopped.
QCoro::Task<> VimbleApp::stop() {
    if (m_live) {
        co_await m_live->stop();
    }
    if (m_snapshotServices) {
        co_await m_snapshotServices->stop();
    }
}

void VimbleApp::launch() {
    // A snapshot run skips the tray, the colour scheme, the model's start, the update check and
    // the welcome.
    if (m_options.preview) {
        runSnapshotMode();
        return;
    }
    m_lifecycle.setActiveModel(m_model.get());
    followDesktopColorScheme();
    showTray();
    m_model->start();
    if (UpdateNotifier* notifier = updateNotifier()) {
        notifier->checkIfDue();
    }
    // The welcome opens on a launch before it has been seen, or whenever it is requested.
    if (!m_model->welcome().seen() || m_options.welcomeRequested) {
        m_model->presentWelcome();
    }
}

UpdateNotifier* VimbleApp::updateNotifier() {
    // The factory is asked at most once. The flag stays set even when there is no factory, so
    // later calls return null without asking again.
    if (!m_updateNotifierMade && !m_options.preview) {
        m_updateNotifierMade = true;
        if (const auto& notifier = m_model->dependencies().updateNotifier) {
            m_updateNotifier = notifier();
        }
    }
    return m_updateNotifier;
}

void VimbleApp::followDesktopColorScheme() {
    m_desktopScheme = std::make_unique<DesktopColorScheme>();
    DesktopColorScheme* desktop = m_desktopScheme.get();
    // A desktop with no stated preference yields nullopt rather than a guessed scheme.
    m_colorScheme = std::make_unique<SystemColorScheme>([desktop]() -> std::optional<ColorScheme> {
        const std::optional<bool> dark = desktop->prefersDark();
        if (!dark) {
            return std::nullopt;
        }
        return *dark ? ColorScheme::dark : ColorScheme::light;
    });
    // Every desktop change triggers a refresh of the followed scheme.
    connect(desktop, &DesktopColorScheme::changed, m_colorScheme.get(),
            &SystemColorScheme::refresh);
    m_colorScheme->followEveryWindow();
}

void VimbleApp::runSnapshotMode() {
    SnapshotWindow::runSnapshotMode(*m_model);
}

OrlinPanel* VimbleApp::makePanel(AppModel& model, std::function<void()> showGuide,
                                 std::function<void()> showPreferences) {
    MenuViewServices services;
    services.showGuide = std::move(showGuide);
    services.showPreferences = std::move(showPreferences);
    auto* menu = new MenuView(model, std::move(services));
    // The footer's buttons close the panel first, as the menu's own controls do.
    const QPointer<MenuView> view(menu);
    OrlinPanel::Options options;
    options.privacy = tr("Captures stay in the folder you choose");
    options.privacySymbol = QStringLiteral("folder");
    options.loginItem = model.dependencies().loginItem;
    options.showGuide = [view] {
        if (view) {
            view->showGuide();
        }
    };
    options.showPreferences = [view] {
        if (view) {
            view->showPreferences();
        }
    };
    auto* panel = new OrlinPanel(VimbleLayout::brand(), model.statusText(),
                                 MenuView::panelStatus(model.status()), model.shortcuts().enabled(),
                                 options, menu);
    ShortcutSettings& shortcuts = model.shortcuts();
    // A two-way binding: the panel's switch sets the shortcuts' enabled state, and any change to
    // that state, from anywhere, updates the switch.
    connect(panel, &OrlinPanel::switchToggled, &shortcuts, &ShortcutSettings::setEnabled);
    connect(&shortcuts, &ShortcutSettings::enabledChanged, panel, &OrlinPanel::setOn);
    // The status text is read from the model again on each change.
    connect(&model, &AppModel::statusChanged, panel, [panel, &model](AppStatus status) {
        panel->setStatus(model.statusText(), MenuView::panelStatus(status));
    });
    return panel;
}

void VimbleApp::showTray() {
    m_tray = std::make_unique<TrayHost>(statusIcon(m_model->status()), tr("Vimble"));
    // Built on its first opening: until the icon is clicked, the idle app keeps none of the
    // panel's views, fonts and pictures in memory. It reads the model as it is then.
    m_tray->setContentFactory([this] {
        auto* panel = makePanel(
            *m_model, [this] { m_model->presentWelcome(); }, [this] { presentPreferences(); });
        // m_panel records the panel built most recently, which panel() returns.
        m_panel = panel;
        Environment::setUpdateNotifier(panel, updateNotifier());
        return panel;
    });
    // A tray inside the work area (no strut) would lie under the shelf's cards.
    if (CaptureShelf* shelf = m_model->dependencies().shelf) {
        const QPointer<TrayHost> tray(m_tray.get());
        // The QPointer makes the geometry query return nullopt once the tray is gone.
        shelf->setTrayIcon([tray]() -> std::optional<QRect> {
            return tray ? tray->iconGeometry() : std::nullopt;
        });
    }
    connect(m_model.get(), &AppModel::statusChanged, this, &VimbleApp::followStatus);
    qApp->installEventFilter(this);
}

OrlinPanel* VimbleApp::panel() {
    if (m_tray) {
        // Calling content() builds the panel through the factory if it has not been built yet,
        // which sets m_panel. The return value is discarded.
        m_tray->popup().content();
    }
    return m_panel;
}

void VimbleApp::followStatus() {
    const AppStatus status = m_model->status();
    if (m_tray) {
        m_tray->setIcon(statusIcon(status));
    }
}

void VimbleApp::activate() {
    if (!m_tray) {
        return;
    }
    TrayPopup& popup = m_tray->popup();
    // A visible popup is raised and focused. An icon that sits in a tray toggles its popup.
    // Otherwise the popup opens at the pointer.
    if (popup.isVisible()) {
        popup.raise();
        popup.activateWindow();
    } else if (m_tray->isInTray()) {
        m_tray->toggle();
    } else {
        m_tray->showAtPointer();
    }
}

void VimbleApp::presentPreferences() {
    // Preferences never open during a snapshot run.
    if (m_model->snapshot()) {
        return;
    }
    const QPointer<AppModel> model(m_model.get());
    PreferencesBusyTest busy;
    // A model that is gone counts as busy.
    busy.isBusy = [model] { return !model || model->isBusy(); };
    busy.watch = [model](QObject* receiver, std::function<void()> changed) {
        if (model) {
            // The receiver is the connection's context, so the connection ends when the receiver
            // is destroyed.
            QObject::connect(&model->sessions(), &CaptureSessionControl::stateChanged, receiver,
                             std::move(changed));
        }
    };
    m_model->dependencies().presentPreferences(m_model->preferences(), std::move(busy));
}

bool VimbleApp::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+, opens the preferences from any of our windows; the panel has its own shortcut.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto* widget = static_cast<QWidget*>(watched);
        // Keys pressed inside the tray popup are left to the panel's own shortcut.
        const bool inPanel = m_tray && widget->window() == &m_tray->popup();
        // The modifiers must match exactly, so Ctrl+Shift+comma does not count.
        if (!inPanel && key->key() == Qt::Key_Comma && key->modifiers() == Qt::ControlModifier) {
            presentPreferences();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QIcon VimbleApp::statusIcon(AppStatus status) {
    // Drawing the symbol at five sizes takes half a millisecond, spent before each capture.
    if (const auto found = m_statusIcons.constFind(int(status));
        found != m_statusIcons.constEnd()) {
        return *found;
    }
    // The tray's bar may be black or white in either scheme, and a tray host need not say which:
    // the symbol sits in white on a badge of the brand's colour (red while recording), which
    // reads against both.
    const QColor badge = status == AppStatus::recording
                             ? PanelStatuses::color(PanelStatus::recording, ColorScheme::light)
                             : VimbleLayout::brand().color();
    QIcon icon;
    // Five sizes go into one QIcon, so the tray host can pick the closest.
    for (const int side : {16, 22, 24, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF square(0, 0, side, side);
        // The corner radius is 22% and the symbol inset 19% of the side. At 32 pixels that gives a
        // radius of 7.04 and an inset of 6.08, which leaves a 19.84-pixel square for the symbol.
        const qreal radius = side * 0.22;
        painter.setPen(Qt::NoPen);
        painter.setBrush(badge);
        painter.drawRoundedRect(square, radius, radius);
        const qreal inset = side * 0.19;
        Symbols::paint(painter, square.adjusted(inset, inset, -inset, -inset), symbolName(status),
                       Qt::white);
        // The painter is ended before the pixmap is added, so the drawing is complete.
        painter.end();
        icon.addPixmap(pixmap);
    }
    m_statusIcons.insert(int(status), icon);
    return icon;
}

} // namespace vimble
