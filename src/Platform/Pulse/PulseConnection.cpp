#include "Platform/Pulse/PulseConnection.h"

#include "Platform/Pulse/PulseLibrary.h"

namespace vimble {

PulseConnection::Lock::Lock(PulseConnection& connection)
    : m_loop(connection.m_loop) {
    pulse().pa_threaded_mainloop_lock(m_loop);
}

PulseConnection::Lock::~Lock() {
    pulse().pa_threaded_mainloop_unlock(m_loop);
}

Result<std::unique_ptr<PulseConnection>, PulseError> PulseConnection::open() {
    // Without the client library there is no server to reach.
    if (PulseLibrary::load() == nullptr) {
        return failure(PulseError::serverUnavailable);
    }
    std::unique_ptr<PulseConnection> connection(new PulseConnection);
    connection->m_loop = pulse().pa_threaded_mainloop_new();
    if (connection->m_loop == nullptr) {
        return failure(PulseError::serverUnavailable);
    }
    pa_proplist* properties = pulse().pa_proplist_new();
    pulse().pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Vimble");
    pulse().pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, VIMBLE_APP_ID);
    connection->m_context = pulse().pa_context_new_with_proplist(
        pulse().pa_threaded_mainloop_get_api(connection->m_loop), "Vimble", properties);
    pulse().pa_proplist_free(properties);
    if (connection->m_context == nullptr) {
        return failure(PulseError::serverUnavailable);
    }
    pulse().pa_context_set_state_callback(connection->m_context, &PulseConnection::stateChanged,
                                          connection.get());
    if (pulse().pa_context_connect(connection->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN,
                                   nullptr) < 0 ||
        pulse().pa_threaded_mainloop_start(connection->m_loop) < 0) {
        return failure(PulseError::serverUnavailable);
    }
    Lock lock(*connection);
    for (;;) {
        const pa_context_state_t state = pulse().pa_context_get_state(connection->m_context);
        if (state == PA_CONTEXT_READY) {
            connection->m_wasReady = true;
            return connection;
        }
        if (!PA_CONTEXT_IS_GOOD(state)) {
            return failure(PulseError::serverUnavailable);
        }
        pulse().pa_threaded_mainloop_wait(connection->m_loop);
    }
}

PulseConnection::~PulseConnection() {
    if (m_loop != nullptr) {
        pulse().pa_threaded_mainloop_stop(m_loop);
    }
    if (m_context != nullptr) {
        pulse().pa_context_set_state_callback(m_context, nullptr, nullptr);
        pulse().pa_context_disconnect(m_context);
        pulse().pa_context_unref(m_context);
    }
    if (m_loop != nullptr) {
        pulse().pa_threaded_mainloop_free(m_loop);
    }
}

void PulseConnection::stateChanged(pa_context* context, void* self) {
    auto* connection = static_cast<PulseConnection*>(self);
    const pa_context_state_t state = pulse().pa_context_get_state(context);
    if (!PA_CONTEXT_IS_GOOD(state) && connection->m_wasReady) {
        connection->m_wasReady = false;
        if (connection->m_lostHandler) {
            connection->m_lostHandler();
        }
    }
    pulse().pa_threaded_mainloop_signal(connection->m_loop, 0);
}

bool PulseConnection::wait(pa_operation* operation) {
    if (operation == nullptr) {
        return false;
    }
    while (pulse().pa_operation_get_state(operation) == PA_OPERATION_RUNNING && isReady()) {
        pulse().pa_threaded_mainloop_wait(m_loop);
    }
    const bool done = pulse().pa_operation_get_state(operation) == PA_OPERATION_DONE;
    pulse().pa_operation_unref(operation);
    return done;
}

void PulseConnection::signal() {
    pulse().pa_threaded_mainloop_signal(m_loop, 0);
}

bool PulseConnection::isReady() const {
    return pulse().pa_context_get_state(m_context) == PA_CONTEXT_READY;
}

void PulseConnection::setLostHandler(std::function<void()> handler) {
    Lock lock(*this);
    m_lostHandler = std::move(handler);
}

} // namespace vimble
