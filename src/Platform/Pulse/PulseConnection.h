#pragma once

#include "Base/Result.h"
#include "Platform/Pulse/PulseError.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <functional>
#include <memory>

namespace vimble {

// One connection to the sound server on a threaded main loop of its own. Every call into the
// context, and every read of what its callbacks write, happens under the loop's lock; callbacks
// run on the loop's thread with that lock held.
class PulseConnection {
public:
    // How long a connection or an operation may take: a server that takes the connection and
    // then stalls must not hold its caller for good.
    static constexpr std::chrono::milliseconds answerBound{1000};

    // Fails when no server answers within the bound; never starts one.
    [[nodiscard]] static Result<std::unique_ptr<PulseConnection>, PulseError> open();

    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    class Lock {
    public:
        explicit Lock(PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* m_loop;
    };

    [[nodiscard]] pa_context* context() const { return m_context; }
    [[nodiscard]] pa_threaded_mainloop* mainloop() const { return m_loop; }

    // With the lock held: waits until the operation ends, or the connection is lost or the
    // bound passes (false; the operation is then cancelled and its callback never runs).
    bool wait(pa_operation* operation);
    // With the lock held: wakes whoever waits.
    void signal();
    [[nodiscard]] bool isReady() const;

    // Runs on the loop's thread, once, when the connection to the server is lost.
    void setLostHandler(std::function<void()> handler);

private:
    PulseConnection() = default;
    static void stateChanged(pa_context* context, void* self);
    // With the lock held: waits on the loop until `done` holds or the bound passes (false).
    bool waitUntil(const std::function<bool()>& done);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_wasReady = false;
    std::function<void()> m_lostHandler;
};

} // namespace vimble
