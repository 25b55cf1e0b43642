#pragma once

#include "Vimble/AppDependencies.h"
#include "Vimble/WelcomeMemory.h"

#include "Platform/Async/ObservableValue.h"
#include "VimbleCore/AppStatus.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace vimble {

class CaptureSessionControl;
class PreferencesStore;
class ShortcutSettings;
class UserDefaults;

// The root model: the services it was given, the capture session, the welcome memory, the
// preview and shutdown flags, and the one status the tray icon and the panel show. Main thread.
class AppModel final : public QObject {
    Q_OBJECT
public:
    static inline const QString seenWelcomeKey = WelcomeMemory::seenKey;

    // Over the services of the record (LiveServices', or a test's fakes); they and `defaults`
    // outlive the model.
    AppModel(UserDefaults& defaults, AppDependencies dependencies, QObject* parent = nullptr);
    ~AppModel() override;

    // Session, hot keys, then the watcher of the desktop's shortcuts. Nothing in preview mode.
    void start();
    // Hot keys off, watcher off, then the session's own shutdown awaited.
    QCoro::Task<> shutdown();

    [[nodiscard]] AppStatus status() const { return m_status.get(); }
    [[nodiscard]] QString statusText() const { return statusText(status()); }
    [[nodiscard]] static QString statusText(AppStatus status);
    // Gathers the inputs of the status from the parts, in the order the status reads them.
    [[nodiscard]] AppStatusInputs statusInputs() const;

    [[nodiscard]] PreferencesStore& preferences() const { return *m_dependencies.preferences; }
    [[nodiscard]] ShortcutSettings& shortcuts() const { return *m_dependencies.shortcuts; }
    [[nodiscard]] CaptureSessionControl& sessions() const { return *m_dependencies.session; }
    [[nodiscard]] const AppDependencies& dependencies() const { return m_dependencies; }
    // The welcome memory: "seenWelcome" in these defaults.
    [[nodiscard]] UserDefaults& welcomeDefaults() const { return m_defaults; }
    [[nodiscard]] WelcomeMemory welcome() const { return WelcomeMemory(m_defaults); }
    // Opens the guided welcome at the step the user left (the launch, the panel's "Getting
    // Started"); nothing in preview mode.
    void presentWelcome();

    [[nodiscard]] bool snapshot() const { return m_snapshot; }
    void setSnapshot(bool snapshot) { m_snapshot = snapshot; }
    [[nodiscard]] bool isShuttingDown() const { return m_isShuttingDown; }
    // True while the session runs something; the preferences window disables its content then.
    [[nodiscard]] bool isBusy() const;

signals:
    void statusChanged(vimble::AppStatus status);

private:
    void updateStatus();

    UserDefaults& m_defaults;
    AppDependencies m_dependencies;
    bool m_snapshot = false;
    bool m_isShuttingDown = false;
    ObservableValue<AppStatus> m_status{AppStatus::on};
};

} // namespace vimble
