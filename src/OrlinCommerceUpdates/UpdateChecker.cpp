/*
 * Decides, from the feed and the user defaults, which update to offer. checkIfDue starts a task
 * that fetches the feed and reduces its bytes, through publishedIn, to the version published for
 * the app key. handle then records the outcome in m_last and, for answers, in the defaults.
 * refreshAvailable recomputes the offer from the published, running and set-aside versions. The
 * constructor restores the last stored answer, so the schedule and the offer carry over between
 * runs.
 */
#include "OrlinCommerceUpdates/UpdateChecker.h"

#include "OrlinCommerceUpdates/ModuleUpdateFeed.h"
#include "OrlinCommerceUpdates/UpdateSite.h"
#include "OrlinCommerceUpdatesCore/UpdateManifest.h"
#include "OrlinCommerceUpdatesCore/UpdateOffer.h"

#include "OrlinCommerceUpdates/UpdatesLog.h"
#include "Platform/Storage/UserDefaults.h"

#include <QPointer>

#include <algorithm>

namespace vimble {
namespace {

// Only lowercase ASCII letters and digits pass. For example, "vimble" passes, while "Vimble" and
// "" fail.
bool isValidAppKey(const QString& app) {
    return !app.isEmpty() && std::all_of(app.cbegin(), app.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
}

// A missing key or text that is not a version gives none.
std::optional<AppVersion> storedVersion(const UserDefaults& defaults, const char* key) {
    const auto text = defaults.string(QLatin1String(key));
    return text ? AppVersion::make(*text) : std::nullopt;
}

// The version the feed publishes for `app` (none when it names none), or why there is no answer.
Result<std::optional<AppVersion>, UpdateFailure>
publishedIn(const Result<QByteArray, UpdateFailure>& bytes, const QString& app) {
    // A transport failure passes through unchanged. A document that cannot be parsed yields the
    // manifest's own failure.
    if (!bytes) {
        return bytes.error();
    }
    const auto manifest = UpdateManifest::fromBytes(bytes.value());
    if (!manifest) {
        return manifest.error();
    }
    const auto& versions = manifest.value().versions;
    const auto found = versions.find(app);
    return found == versions.end() ? std::optional<AppVersion>() : std::optional(found->second);
}

} // namespace

UpdateChecker::UpdateChecker(Setup setup, std::shared_ptr<UpdateFeed> feed, UserDefaults& defaults,
                             WallClock now, QObject* parent)
    : UpdateNotifier(parent)
    , m_app(std::move(setup.app))
    , m_origin(std::move(setup.origin))
    , m_current(setup.current ? AppVersion::make(*setup.current) : std::nullopt)
    , m_feed(std::move(feed))
    , m_defaults(defaults)
    , m_now(std::move(now)) {
    // qFatal stops the process, so no checker exists with an app key outside a-z0-9.
    if (!isValidAppKey(m_app)) {
        qFatal("UpdateChecker: the app key must be a-z and 0-9, not empty");
    }
    // Only an answer time of the stored kind restores the answer and what it published.
    if (const auto answered = m_defaults.doubleValue(QLatin1String(kUpdateLastAnswerKey))) {
        m_last = UpdateSchedule::Last::answered(UpdateDate{UpdateSeconds{*answered}});
        m_published = storedVersion(m_defaults, kUpdatePublishedKey);
    }
    // Computes the initial offer from the restored state without any check.
    refreshAvailable();
}

QUrl UpdateChecker::downloadURL() const {
    return updateDownloadLink(m_origin, m_app);
}

void UpdateChecker::checkIfDue() {
    // No check runs while one is in progress, when the running version could not be parsed, or
    // before the schedule says one is due.
    if (isChecking() || !m_current || !UpdateSchedule::isDue(m_last, m_now())) {
        return;
    }
    // The QPointer lets the task skip handle() if the checker is deleted during the fetch. The
    // copied shared pointer keeps the feed alive until then.
    auto check = [self = QPointer<UpdateChecker>(this), feed = m_feed,
                  app = m_app]() -> QCoro::Task<Result<void, UpdateFailure>> {
        const Result<QByteArray, UpdateFailure> bytes = co_await feed->fetch();
        const Result<std::optional<AppVersion>, UpdateFailure> result = publishedIn(bytes, app);
        if (self) {
            self->handle(result);
        }
        if (!result) {
            co_return result.error();
        }
        co_return Result<void, UpdateFailure>();
    };
    m_check = startTask(std::move(check));
}

void UpdateChecker::handle(const Result<std::optional<AppVersion>, UpdateFailure>& result) {
    if (!result) {
        const UpdateFailure failure = result.error();
        qCInfo(lcUpdates).noquote() << "Update check failed:" << updateFailureName(failure);
        // Only unreachable is recorded as a failure, and it is not stored. For unreadable or
        // unknownFormat the feed did answer, so the time is stored as an answer while the earlier
        // published version is kept.
        if (failure == UpdateFailure::unreachable) {
            m_last = UpdateSchedule::Last::failed(m_now());
        } else {
            const UpdateDate answeredAt = m_now();
            m_last = UpdateSchedule::Last::answered(answeredAt);
            m_defaults.setDouble(QLatin1String(kUpdateLastAnswerKey),
                                 answeredAt.time_since_epoch().count());
        }
        refreshAvailable();
        return;
    }
    const UpdateDate answeredAt = m_now();
    m_last = UpdateSchedule::Last::answered(answeredAt);
    m_published = result.value();
    m_defaults.setDouble(QLatin1String(kUpdateLastAnswerKey),
                         answeredAt.time_since_epoch().count());
    // The stored text is the feed's own version text, and it is removed when the feed names no
    // version for the app.
    if (m_published) {
        m_defaults.setString(QLatin1String(kUpdatePublishedKey), m_published->description());
    } else {
        m_defaults.removeObject(QLatin1String(kUpdatePublishedKey));
    }
    refreshAvailable();
}

void UpdateChecker::setAside() {
    if (!m_published) {
        return;
    }
    // Stores the published version's text, which refreshAvailable reads back as the set-aside
    // version.
    m_defaults.setString(QLatin1String(kUpdateSetAsideKey), m_published->description());
    refreshAvailable();
}

void UpdateChecker::refreshAvailable() {
    // Without a parsed running version, the offer is never set.
    if (!m_current) {
        return;
    }
    const auto setAside = storedVersion(m_defaults, kUpdateSetAsideKey);
    std::optional<AvailableUpdate> offer;
    if (const auto version = UpdateOffer::version(m_published, *m_current, setAside)) {
        offer = AvailableUpdate{version->description(), downloadURL()};
    }
    m_available.set(std::move(offer), this, &UpdateChecker::availableChanged);
}

// Truncates the system time to whole seconds.
UpdateDate wallClockNow() {
    return std::chrono::time_point_cast<UpdateSeconds>(std::chrono::system_clock::now());
}

// Returns none when the built-in origin fails validation. No checker is made then.
std::unique_ptr<UpdateChecker> makeUpdateNotifier(UserDefaults& defaults, QObject* parent) {
    const QUrl origin = updateOrigin();
    if (!isValidUpdateOrigin(origin)) {
        return nullptr;
    }
    return std::make_unique<UpdateChecker>(
        UpdateChecker::Setup{QStringLiteral("vimble"), compiledAppVersion(), origin},
        std::make_shared<ModuleUpdateFeed>(origin), defaults, wallClockNow, parent);
}

} // namespace vimble
