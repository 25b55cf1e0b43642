/*
 * Keeps an index-to-name map of the server's non-monitor sources and reports each one that goes.
 * The map is first filled by a full listing in the constructor. After that, subscription events
 * add sources by index and remove them. On connection loss every known name is reported at once
 * and the map is emptied. Callbacks run on the loop's thread with the lock held; indexOf takes the
 * same lock to read the map.
 */
#include "Platform/Pulse/PulseSourceWatcher.h"

#include "Platform/Pulse/PulseLibrary.h"

namespace vimble {

PulseSourceWatcher::PulseSourceWatcher(PulseConnection& connection, Removed removed)
    : m_connection(connection)
    , m_removed(std::move(removed)) {
    // Set before subscribing, so a loss during the first listing is already reported.
    m_connection.setLostHandler([this] { lost(); });
    PulseConnection::Lock lock(m_connection);
    // The event callback is in place before the subscription starts, so no event is missed.
    pulse().pa_context_set_subscribe_callback(m_connection.context(),
                                              &PulseSourceWatcher::eventArrived, this);
    // Without a callback nothing would wake the wait when the subscription is in place.
    m_connection.wait(pulse().pa_context_subscribe(
        m_connection.context(), PA_SUBSCRIPTION_MASK_SOURCE,
        [](pa_context*, int, void* self) { static_cast<PulseConnection*>(self)->signal(); },
        &m_connection));
    // Fills the map with the sources present now; sourceListed's end-of-list signal ends this
    // wait.
    m_connection.wait(pulse().pa_context_get_source_info_list(
        m_connection.context(), &PulseSourceWatcher::sourceListed, this));
}

PulseSourceWatcher::~PulseSourceWatcher() {
    // Both callbacks are cleared before the watcher goes, so neither reaches a destroyed object.
    m_connection.setLostHandler({});
    PulseConnection::Lock lock(m_connection);
    pulse().pa_context_set_subscribe_callback(m_connection.context(), nullptr, nullptr);
}

std::uint32_t PulseSourceWatcher::indexOf(const QString& name) {
    PulseConnection::Lock lock(m_connection);
    for (const auto& [index, known] : m_sources) {
        if (known == name) {
            return index;
        }
    }
    return PA_INVALID_INDEX;
}

void PulseSourceWatcher::sourceListed(pa_context*, const pa_source_info* info, int endOfList,
                                      void* self) {
    auto* watcher = static_cast<PulseSourceWatcher*>(self);
    if (endOfList != 0 || info == nullptr) {
        watcher->m_connection.signal();
        return;
    }
    if (info->monitor_of_sink == PA_INVALID_INDEX) {
        watcher->m_sources[info->index] = QString::fromUtf8(info->name);
    }
}

void PulseSourceWatcher::eventArrived(pa_context* context, pa_subscription_event_type_t type,
                                      std::uint32_t index, void* self) {
    auto* watcher = static_cast<PulseSourceWatcher*>(self);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SOURCE) {
        return;
    }
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (kind == PA_SUBSCRIPTION_EVENT_NEW) {
        // This runs on the loop's thread, where waiting is impossible: the operation is dropped at
        // once and sourceListed adds the source when the answer arrives.
        if (pa_operation* op = pulse().pa_context_get_source_info_by_index(
                context, index, &PulseSourceWatcher::sourceListed, self)) {
            pulse().pa_operation_unref(op);
        }
    } else if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
        // An unknown index (a monitor, or one never listed) is ignored.
        const auto known = watcher->m_sources.find(index);
        if (known != watcher->m_sources.end()) {
            const QString name = known->second;
            // Erased before the report, so the name is reported once.
            watcher->m_sources.erase(known);
            watcher->m_removed(name);
        }
    }
}

void PulseSourceWatcher::lost() {
    // Emptying the map first means a repeated loss reports nothing twice.
    const auto sources = std::exchange(m_sources, {});
    for (const auto& [index, name] : sources) {
        m_removed(name);
    }
}

} // namespace vimble
