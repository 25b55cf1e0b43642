/*
 * Test fakes for the app's services, each writing what happens to it into one shared string log so
 * tests can check the order of calls across services. FakeServices owns in-memory defaults, real
 * preference and shortcut stores, and the fakes; dependencies() builds them and hands out raw
 * pointers into AppDependencies. The capture session's shutdown stays suspended on a OneShot until
 * the test delivers it. The hot-key backend and the update checker are only made when the app asks
 * for them, through factory callbacks that also record the made object.
 */
#pragma once

#include "Vimble/AppDependencies.h"
#include "Vimble/CaptureSessionControl.h"
#include "Vimble/DesktopShortcutWatch.h"

#include "OrlinCommerceUpdates/FakeVersionFeed.h"
#include "OrlinCommerceUpdates/UpdateChecker.h"
#include "Platform/Async/OneShot.h"
#include "Platform/Storage/InMemoryUserDefaults.h"
#include "VimblePreferences/PreferencesStore.h"
#include "VimblePreferences/PreferencesView.h"
#include "VimblePreferences/UserDefaultsPreferencesPersistence.h"
#include "VimbleShortcuts/ShortcutRegistering.h"
#include "VimbleShortcuts/ShortcutSettings.h"

#include <QStringList>

#include <memory>

namespace vimble::test {

// Every fake writes what happens to it into one log, so tests see the order across services.
using CallLog = std::shared_ptr<QStringList>;

class FakeCaptureSession final : public CaptureSessionControl {
public:
    explicit FakeCaptureSession(CallLog log)
        : m_log(std::move(log)) {}

    bool hasScreenPermission() const override { return permission; }
    bool isCapturing() const override { return capturing; }
    bool isPublishingVideo() const override { return publishing; }
    bool isRecordingActive() const override { return recording; }
    // Busy when any one of the three flags is set.
    bool isBusy() const override { return capturing || publishing || recording; }

    void start() override { m_log->append(QStringLiteral("session start")); }
    void perform(CaptureAction action) override {
        m_log->append(QStringLiteral("perform ") + rawValue(action));
    }
    void refreshPermission() override { m_log->append(QStringLiteral("refresh permission")); }
    void requestScreenPermission() override { m_log->append(QStringLiteral("request permission")); }
    // Stored rather than logged, so tests read it back directly.
    void setPreview(bool preview) override { this->preview = preview; }
    // Logs "session shutdown", then suspends until shutdownDone is delivered, and only then logs
    // "session ended"; the gap between the two log lines is what a test can observe.
    QCoro::Task<> shutdown() override {
        m_log->append(QStringLiteral("session shutdown"));
        // Held open until the test lets it end, as a recording being finished would.
        co_await shutdownDone.wait();
        m_log->append(QStringLiteral("session ended"));
    }

    // Lets a test raise stateChanged after changing the public flags.
    void change() { emit stateChanged(); }

    bool permission = true;
    bool capturing = false;
    bool publishing = false;
    bool recording = false;
    bool preview = false;
    OneShot<bool> shutdownDone;

private:
    CallLog m_log;
};

class FakeShortcutWatch final : public DesktopShortcutWatch {
public:
    explicit FakeShortcutWatch(CallLog log)
        : m_log(std::move(log)) {}
    void start(std::function<void()> read) override {
        m_log->append(QStringLiteral("watch start"));
        // The callback is kept so a test can call it as a desktop shortcut change would.
        this->read = std::move(read);
    }
    void stop() override { m_log->append(QStringLiteral("watch stop")); }

    std::function<void()> read;

private:
    CallLog m_log;
};

class FakeHotKeyBackend final : public ShortcutRegistering {
public:
    FakeHotKeyBackend(CallLog log, Perform perform)
        : perform(std::move(perform))
        , m_log(std::move(log)) {
        // Made and dropped are logged in the constructor and destructor, so the log shows when the
        // app creates and discards the backend.
        m_log->append(QStringLiteral("keys made"));
    }
    ~FakeHotKeyBackend() override { m_log->append(QStringLiteral("keys dropped")); }
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    const std::set<CaptureAction>& conflicts() const override { return m_conflicts; }
    // Ignored; conflicts always stays empty.
    void update(const CaptureShortcutMap&) override {}

    Perform perform;

private:
    CallLog m_log;
    bool m_enabled = false;
    std::set<CaptureAction> m_conflicts;
};

// The version feed, each fetch logged.
inline std::shared_ptr<FakeVersionFeed> loggedFeed(const CallLog& log) {
    auto feed = std::make_shared<FakeVersionFeed>();
    // The lambda holds its own copy of the shared log, so logging keeps working even if the
    // FakeServices is gone.
    feed->onFetch = [log] { log->append(QStringLiteral("update fetch")); };
    return feed;
}

// Services over in-memory defaults and fakes, owned here; `backend` is the hot-key backend once
// made.
struct FakeServices {
    // Member order matters: log comes before updateFeed, which reads it, and defaults before
    // persistence, which is built over it.
    FakeServices()
        : log(std::make_shared<QStringList>())
        , persistence(defaults) {}

    // Each call builds new stores and fakes, replacing the ones owned here, and points the raw
    // pointers at the new objects.
    AppDependencies dependencies() {
        AppDependencies made;
        preferences = std::make_unique<PreferencesStore>(persistence, nullptr);
        made.preferences = preferences.get();
        shortcuts = std::make_unique<ShortcutSettings>(
            defaults, nullptr,
            [this]() -> Result<std::set<SystemShortcut>, SystemShortcutReadError> {
                return systemShortcuts;
            },
            [this](ShortcutRegistering::Perform perform) {
                // The pointer is kept for tests; ownership goes to the shortcut settings.
                auto made = std::make_unique<FakeHotKeyBackend>(log, std::move(perform));
                backend = made.get();
                return made;
            });
        made.shortcuts = shortcuts.get();
        madeSession = std::make_unique<FakeCaptureSession>(log);
        session = madeSession.get();
        made.session = session;
        madeWatch = std::make_unique<FakeShortcutWatch>(log);
        watch = madeWatch.get();
        made.shortcutWatch = watch;
        // Logs the call and keeps the busy query so a test can ask it later.
        made.presentPreferences = [this](PreferencesStore&, PreferencesBusyTest busy) {
            log->append(QStringLiteral("preferences"));
            busyQuery = std::move(busy.isBusy);
        };
        // The real checker, running 1.2, over the fake feed.
        made.updateNotifier = [this]() -> UpdateNotifier* {
            log->append(QStringLiteral("notifier made"));
            checker = std::make_unique<UpdateChecker>(
                UpdateChecker::Setup{QStringLiteral("vimble"), QStringLiteral("1.2"),
                                     QUrl(QStringLiteral("https://orlin.test"))},
                updateFeed, defaults, [] { return UpdateDate{UpdateSeconds{1'700'000'000}}; });
            madeChecker = checker.get();
            return checker.get();
        };
        return made;
    }

    CallLog log;
    std::shared_ptr<FakeVersionFeed> updateFeed = loggedFeed(log);
    InMemoryUserDefaults defaults;
    UserDefaultsPreferencesPersistence persistence;
    std::set<SystemShortcut> systemShortcuts;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<ShortcutSettings> shortcuts;
    std::unique_ptr<FakeCaptureSession> madeSession;
    std::unique_ptr<FakeShortcutWatch> madeWatch;
    std::unique_ptr<UpdateChecker> checker;
    FakeCaptureSession* session = nullptr;
    FakeShortcutWatch* watch = nullptr;
    FakeHotKeyBackend* backend = nullptr;
    UpdateChecker* madeChecker = nullptr;
    std::function<bool()> busyQuery;
};

} // namespace vimble::test
