/*
 * Opens a sound-server connection of its own for each observer, with a source watcher on it. The
 * watcher's reports are posted to the executor. A registration owns the connection, the watcher
 * and the handler, and dropping it ends the reports.
 */
#include "Platform/Pulse/MicrophoneRemovals.h"

#include "Platform/Pulse/PulseSourceWatcher.h"

namespace vimble {
namespace {

struct PulseRegistration final : MicrophoneRemovalSubscription::Registration {
    // Reports are posted from the loop's thread; they check this before they run.
    std::shared_ptr<MicrophoneRemovals::Removed> alive;
    std::unique_ptr<PulseConnection> connection;
    std::unique_ptr<PulseSourceWatcher> watcher;

    ~PulseRegistration() override {
        // The watcher was built on the connection, so it is destroyed first.
        watcher.reset();
        connection.reset();
    }
};

} // namespace

MicrophoneRemovalSubscription PulseMicrophoneRemovals::observe(Removed removed) {
    auto connection = PulseConnection::open();
    if (!connection) {
        // Without a server connection the subscription is empty and nothing is reported.
        return {};
    }
    auto registration = std::make_unique<PulseRegistration>();
    registration->alive = std::make_shared<MicrophoneRemovals::Removed>(std::move(removed));
    registration->connection = std::move(*connection);
    // Posted reports hold only a weak reference, so any that run after the registration is dropped
    // find no handler and do nothing.
    std::weak_ptr<MicrophoneRemovals::Removed> weak = registration->alive;
    Executor* const executor = &m_executor;
    registration->watcher = std::make_unique<PulseSourceWatcher>(
        *registration->connection, [weak, executor](const QString& name) {
            executor->post([weak, name] {
                if (auto handler = weak.lock()) {
                    (*handler)(name);
                }
            });
        });
    return MicrophoneRemovalSubscription(std::move(registration));
}

} // namespace vimble
