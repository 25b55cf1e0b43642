/*
 * Bridges desktop events to SystemShortcutWatch, which decides when the desktop shortcuts should
 * be read again. start subscribes to the event source, seeds the watch with the current front app
 * and sets up polling. Each event is translated and applied to the watch, may call m_read, and
 * then polling is started or cancelled according to pollDelay. stop, also run by the destructor,
 * stops the source and cancels the polling task.
 */
#include "VimbleShortcuts/SystemShortcutWatcher.h"

#include "Platform/Async/ContinuousClock.h"
#include "Platform/Desktop/DesktopEventSource.h"

#include <QPointer>

#include <type_traits>
#include <variant>

namespace vimble {
namespace {

// The desktop's report in the watch's terms.
SystemShortcutWatch::Event watchEvent(const DesktopEventSource::Event& event) {
    using Desktop = DesktopEventSource;
    using Watch = SystemShortcutWatch;
    return std::visit(
        [](const auto& e) -> Watch::Event {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, Desktop::FrontAppChanged>) {
                return Watch::FrontAppChanged{e.appID};
            } else if constexpr (std::is_same_v<E, Desktop::Screens>) {
                return Watch::Screens{e.asleep};
            } else if constexpr (std::is_same_v<E, Desktop::Session>) {
                return Watch::Session{e.active};
            } else if constexpr (std::is_same_v<E, Desktop::AppBecameActive>) {
                return Watch::AppBecameActive{};
            } else {
                // A new desktop event kind fails to compile here until it gets its own branch.
                static_assert(std::is_same_v<E, Desktop::Woke>);
                return Watch::MacWoke{};
            }
        },
        event);
}

} // namespace

SystemShortcutWatcher::SystemShortcutWatcher(DesktopEventSource& source, ContinuousClock& clock,
                                             QString settingsAppID, Executor& executor,
                                             QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_clock(clock)
    , m_executor(executor)
    , m_settingsAppID(std::move(settingsAppID))
    , m_watch(m_settingsAppID, std::nullopt) {}

SystemShortcutWatcher::~SystemShortcutWatcher() {
    stop();
}

void SystemShortcutWatcher::start(std::function<void()> read) {
    if (m_started) {
        return;
    }
    m_started = true;
    // A null `read` becomes a no-op, so handle and polling can call m_read unconditionally.
    m_read = read ? std::move(read) : [] {};
    m_source.start(
        [guard = QPointer<SystemShortcutWatcher>(this)](const DesktopEventSource::Event& event) {
            if (guard) {
                guard->handle(watchEvent(event));
            }
        });
    // Rebuilt after the source starts, so frontAppID comes from the running source.
    m_watch = SystemShortcutWatch(m_settingsAppID, m_source.frontAppID());
    updatePolling();
}

void SystemShortcutWatcher::stop() {
    if (!m_started) {
        return;
    }
    m_started = false;
    m_source.stop();
    // Resetting after cancelling makes valid() false, so a later updatePolling can start a fresh
    // task.
    m_repeating.cancel();
    m_repeating = {};
}

void SystemShortcutWatcher::handle(const SystemShortcutWatch::Event& event) {
    if (!m_started) {
        return;
    }
    // apply reports whether the event calls for a read.
    if (m_watch.apply(event)) {
        m_read();
    }
    // The read may have stopped us.
    if (m_started) {
        updatePolling();
    }
}

void SystemShortcutWatcher::updatePolling() {
    if (!m_watch.pollDelay()) {
        m_repeating.cancel();
        m_repeating = {};
        return;
    }
    // A running task is kept, so events do not restart its interval.
    if (m_repeating.valid()) {
        return;
    }
    m_repeating = startTask(
        [guard = QPointer<SystemShortcutWatcher>(this),
         &clock = m_clock](CancellationToken token) -> QCoro::Task<> {
            for (;;) {
                try {
                    co_await clock.sleep(SystemShortcutWatch::pollInterval, token);
                } catch (const CancellationError&) {
                    co_return;
                }
                // Checked again after waking, since the watcher may have been cancelled or
                // destroyed during the sleep; the captured clock must outlive the task.
                if (token.isCancelled() || !guard) {
                    co_return;
                }
                guard->m_read();
            }
        },
        m_executor);
}

} // namespace vimble
