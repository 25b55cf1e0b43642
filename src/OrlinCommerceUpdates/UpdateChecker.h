#pragma once

#include "OrlinCommerceUpdates/UpdateFeed.h"
#include "OrlinCommerceUpdatesCore/AppVersion.h"
#include "OrlinCommerceUpdatesCore/UpdateSchedule.h"
#include "OrlinUI/UpdateNotifier.h"

#include "Platform/Async/ObservableValue.h"
#include "Platform/Async/TaskHandle.h"
#include "Platform/Storage/StoredKeys.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vimble {

class UserDefaults;

// User-defaults keys of the checker.
inline constexpr const char* kUpdateLastAnswerKey = storedKeys::updateLastAnswer.name;
inline constexpr const char* kUpdatePublishedKey = storedKeys::updatePublished.name;
inline constexpr const char* kUpdateSetAsideKey = storedKeys::updateSetAside.name;

// The application's source of an offered update. When a check is due it fetches the version
// feed, remembers the answer in the user defaults and offers the published version when it is
// newer than the running one and than any the user set aside. It downloads nothing itself.
// Main thread only; no timer: a check starts only from checkIfDue.
class UpdateChecker : public UpdateNotifier {
    Q_OBJECT
public:
    struct Setup {
        QString app;                    // the key in the feed's "apps": a-z and 0-9, not empty
        std::optional<QString> current; // the running version's text
        QUrl origin;                    // the download location, for the download link
    };
    using WallClock = std::function<UpdateDate()>;

    // Stops the process on an app key outside a-z0-9: a programming error of the caller.
    UpdateChecker(Setup setup, std::shared_ptr<UpdateFeed> feed, UserDefaults& defaults,
                  WallClock now, QObject* parent = nullptr);

    // The offer to show, or none. availableChanged() only on a real change.
    [[nodiscard]] const std::optional<AvailableUpdate>& available() const override {
        return m_available.get();
    }
    // Starts a check when one is due and none runs; returns at once.
    void checkIfDue() override;
    // Hides the published version until a newer one is published.
    void setAside() override;

    [[nodiscard]] const std::optional<AppVersion>& current() const { return m_current; }
    [[nodiscard]] const UpdateSchedule::Last& last() const { return m_last; }
    [[nodiscard]] QUrl downloadURL() const;
    [[nodiscard]] bool isChecking() const { return !m_check.isFinished(); }
    // The running or latest check; it ends with its failure, or success for a usable document.
    [[nodiscard]] TaskHandle<Result<void, UpdateFailure>> runningCheck() const { return m_check; }

private:
    void handle(const Result<std::optional<AppVersion>, UpdateFailure>& result);
    void refreshAvailable();

    ObservableValue<std::optional<AvailableUpdate>> m_available;
    QString m_app;
    QUrl m_origin;
    std::optional<AppVersion> m_current;
    std::shared_ptr<UpdateFeed> m_feed;
    UserDefaults& m_defaults;
    WallClock m_now;
    UpdateSchedule::Last m_last;
    TaskHandle<Result<void, UpdateFailure>> m_check;
    std::optional<AppVersion> m_published;
};

// The wall clock the application gives the checker.
[[nodiscard]] UpdateDate wallClockNow();

// The application's notifier (app key "vimble", the wall clock) on the built-in origin and the
// compiled-in version, fetching through the network module; none when the build has no origin.
// `defaults` must outlive it.
[[nodiscard]] std::unique_ptr<UpdateChecker> makeUpdateNotifier(UserDefaults& defaults,
                                                                QObject* parent = nullptr);

} // namespace vimble
