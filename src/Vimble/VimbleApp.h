#pragma once

#include "Vimble/AppDependencies.h"
#include "Vimble/LaunchOptions.h"

#include "VimbleCore/AppStatus.h"

#include <QHash>
#include <QIcon>
#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vimble {

class AppLifecycle;
class AppModel;
class DesktopColorScheme;
class LiveServices;
class SnapshotServices;
class SystemColorScheme;
class OrlinPanel;
class TrayHost;
class UpdateNotifier;
class UserDefaults;

// The application: the one model, the tray icon that shows its status and opens the menu panel,
// and the launch (preview hand-over, or the normal start). Main thread.
class VimbleApp final : public QObject {
    Q_OBJECT
public:
    // Builds the model over the run's defaults and the given services; without them, over the
    // live ones (LiveServices), or a snapshot run's own (SnapshotServices). Starts nothing yet.
    VimbleApp(LaunchOptions options, std::unique_ptr<UserDefaults> defaults,
              AppLifecycle& lifecycle, std::optional<AppDependencies> injected = std::nullopt,
              QObject* parent = nullptr);
    ~VimbleApp() override;

    // Once the event loop runs: preview mode hands over to the preview driver; otherwise the model
    // becomes the active one and starts, and the tray icon shows.
    void launch();
    // Brings the panel forward: beside the tray icon, or under the pointer when there is no tray.
    void activate();
    // After the event loop's end, before the app goes: ends the tasks its own services started
    // (injected services are their owner's to stop).
    [[nodiscard]] QCoro::Task<> stop();

    [[nodiscard]] AppModel& model() const { return *m_model; }
    [[nodiscard]] TrayHost* tray() const { return m_tray.get(); }
    // The menu panel, built now when it has not opened yet (it is built on its first opening).
    [[nodiscard]] OrlinPanel* panel();
    // The one source of update offers, made by the services on first use; none in a preview run
    // or when the build has no download location.
    [[nodiscard]] UpdateNotifier* updateNotifier();

    // The tray icon for a status: its symbol on the brand's badge, at the tray's usual sizes.
    [[nodiscard]] QIcon statusIcon(AppStatus status);
    // The menu panel over the model: the kit's header and footer around the app's menu, the
    // header following the status, its switch tied to the shortcuts. The footer's two actions
    // run once the panel has closed.
    [[nodiscard]] static OrlinPanel* makePanel(AppModel& model, std::function<void()> showGuide,
                                               std::function<void()> showPreferences);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runSnapshotMode();
    void showTray();
    void presentPreferences();
    void followStatus();
    void followDesktopColorScheme();

    LaunchOptions m_options;
    std::unique_ptr<UserDefaults> m_defaults;
    AppLifecycle& m_lifecycle;
    // One of the two when no services were given.
    std::unique_ptr<LiveServices> m_live;
    std::unique_ptr<SnapshotServices> m_snapshotServices;
    std::unique_ptr<AppModel> m_model;
    UpdateNotifier* m_updateNotifier = nullptr;
    bool m_updateNotifierMade = false;
    std::unique_ptr<DesktopColorScheme> m_desktopScheme;
    std::unique_ptr<SystemColorScheme> m_colorScheme;
    std::unique_ptr<TrayHost> m_tray;
    OrlinPanel* m_panel = nullptr;
    // statusIcon's drawings by status: a capture turns the icon to capturing and back.
    QHash<int, QIcon> m_statusIcons;
};

} // namespace vimble
