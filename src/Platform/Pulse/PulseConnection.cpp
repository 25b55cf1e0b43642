/*
 * Owns one server connection: a threaded main loop, and a context on that loop with a state
 * callback. open blocks until the context is ready, fails, or answerBound passes. wait and
 * waitUntil block the caller on the loop's condition until a predicate holds. They are woken by
 * callbacks that call signal, or by a timer event armed at the bound. stateChanged also wakes
 * waiters, and reports a lost connection once through the lost handler.
 */
#include "Platform/Pulse/PulseConnection.h"

#include "Platform/Pulse/PulseLibrary.h"

#include <sys/time.h>

namespace vimble {
namespace {

// Wakes the waiter once the bound has passed; lives on the loop's thread.
struct Alarm {
    pa_threaded_mainloop* loop = nullptr;
    bool rang = false;
};

// Runs on the loop's thread with the lock held; waking the loop's condition lets the waiter see
// rang and stop.
void ring(pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
    auto* alarm = static_cast<Alarm*>(data);
    alarm->rang = true;
    pulse().pa_threaded_mainloop_signal(alarm->loop, 0);
}

} // namespace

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
    // PA_CONTEXT_NOAUTOSPAWN makes a missing server fail the connection instead of having one
    // started.
    if (pulse().pa_context_connect(connection->m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN,
                                   nullptr) < 0 ||
        pulse().pa_threaded_mainloop_start(connection->m_loop) < 0) {
        return failure(PulseError::serverUnavailable);
    }
    // This lock is declared after connection, so on an early return it is released before the
    // destructor stops the loop.
    Lock lock(*connection);
    pa_context* context = connection->m_context;
    connection->waitUntil([context] {
        const pa_context_state_t state = pulse().pa_context_get_state(context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
    });
    if (pulse().pa_context_get_state(context) != PA_CONTEXT_READY) {
        return failure(PulseError::serverUnavailable);
    }
    // Set only once the context is ready, so stateChanged reports a loss only for a connection
    // that had succeeded.
    connection->m_wasReady = true;
    return connection;
}

bool PulseConnection::waitUntil(const std::function<bool()>& done) {
    // The timer takes an absolute wall-clock time: now plus the bound. Example: 1000 ms adds 1 s
    // and 0 µs; any carry past 1 000 000 µs moves into seconds.
    timeval deadline{};
    ::gettimeofday(&deadline, nullptr);
    const auto bound = std::chrono::duration_cast<std::chrono::microseconds>(answerBound).count();
    deadline.tv_sec += static_cast<time_t>(bound / 1000000);
    deadline.tv_usec += static_cast<suseconds_t>(bound % 1000000);
    if (deadline.tv_usec >= 1000000) {
        deadline.tv_sec += 1;
        deadline.tv_usec -= 1000000;
    }
    // The alarm lives on this stack, so its event is freed before returning; the caller holds the
    // lock, so ring cannot run at the same time.
    Alarm alarm{m_loop, false};
    pa_mainloop_api* api = pulse().pa_threaded_mainloop_get_api(m_loop);
    pa_time_event* event = api->time_new(api, &deadline, &ring, &alarm);
    while (!done() && !alarm.rang) {
        pulse().pa_threaded_mainloop_wait(m_loop);
    }
    api->time_free(event);
    return done();
}

// The loop is stopped first so no callback runs during teardown, and the state callback is cleared
// before disconnect so it cannot reach a half-destroyed object. The loop is freed last because the
// context was made on its api.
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
    // m_wasReady makes the handler run once per connection, however many bad states follow.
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
    // Also ends on a lost connection, so the caller does not sit out the whole bound.
    waitUntil([this, operation] {
        return pulse().pa_operation_get_state(operation) != PA_OPERATION_RUNNING || !isReady();
    });
    if (pulse().pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
        pulse().pa_operation_cancel(operation);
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
    // The handler is read on the loop's thread in stateChanged, so it is written under the lock.
    Lock lock(*this);
    m_lostHandler = std::move(handler);
}

} // namespace vimble
