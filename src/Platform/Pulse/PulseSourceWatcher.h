#pragma once

#include "Platform/Pulse/PulseConnection.h"

#include <QString>

#include <functional>
#include <map>

namespace vimble {

// Tells when a microphone goes away: removed from the server, or the server itself lost (then
// each known microphone is reported). Each name is reported once. The handler runs on the
// connection's loop thread.
class PulseSourceWatcher {
public:
    using Removed = std::function<void(const QString& name)>;

    // Needs a ready connection that outlives the watcher.
    PulseSourceWatcher(PulseConnection& connection, Removed removed);
    ~PulseSourceWatcher();
    PulseSourceWatcher(const PulseSourceWatcher&) = delete;
    PulseSourceWatcher& operator=(const PulseSourceWatcher&) = delete;

    // The server's index of a known microphone, or PA_INVALID_INDEX.
    [[nodiscard]] std::uint32_t indexOf(const QString& name);

private:
    static void sourceListed(pa_context*, const pa_source_info* info, int endOfList, void* self);
    static void eventArrived(pa_context*, pa_subscription_event_type_t type, std::uint32_t index,
                             void* self);
    void lost();

    PulseConnection& m_connection;
    Removed m_removed;
    std::map<std::uint32_t, QString> m_sources; // under the loop's lock
};

} // namespace vimble
