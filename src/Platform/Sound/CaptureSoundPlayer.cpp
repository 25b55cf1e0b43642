/*
 * Reads the desktop's event-sound switch and plays a sound-theme event through libcanberra, which
 * is loaded at run time rather than linked. play makes the worker on first use and appends an
 * answer to its queue; the worker's thread takes plays one at a time from the front, creates one
 * sound context on the first play that reaches the library and reuses it, and delivers true or
 * false for each play. Destroying the worker sets stop, which the thread checks before the queue,
 * and then joins it.
 */
#include "Platform/Sound/CaptureSoundPlayer.h"

#include "Platform/Async/WorkerThread.h"
#include "Platform/Desktop/GSettingsValue.h"
#include "Platform/Modules/RuntimeLibrary.h"
#include "Platform/Sound/SoundLog.h"

#include <canberra.h>

#include <deque>

namespace vimble {

std::optional<int> readEventSoundsSetting() {
    const GSettingsValue setting(QStringLiteral("org.gnome.desktop.sound"),
                                 QStringLiteral("event-sounds"));
    // A setting that cannot be read passes through as none rather than as 0, so the caller can
    // tell "off" from "unknown".
    const std::optional<bool> on = setting.flag();
    if (!on) {
        return std::nullopt;
    }
    return *on ? 1 : 0;
}

namespace {

// The sound theme's player, opened on the first capture sound instead of being linked: an idle
// program maps neither it nor its decoders.
struct Canberra {
    // Each pointer takes its type from the declaration in canberra.h, so calls through it are
    // checked like direct calls; all four stay null until openCanberra fills them.
    decltype(&::ca_context_create) ca_context_create = nullptr;
    decltype(&::ca_context_play) ca_context_play = nullptr;
    decltype(&::ca_context_destroy) ca_context_destroy = nullptr;
    decltype(&::ca_strerror) ca_strerror = nullptr;
};

// Opens the library by its versioned soname and resolves the four functions; a library that cannot
// be opened comes back as its error text.
Result<Canberra, QString> openCanberra() {
    const auto library = RuntimeLibrary::open(QStringLiteral("libcanberra.so.0"));
    if (!library) {
        return failure(library.error());
    }
    Canberra functions;
    VIMBLE_RUNTIME_FUNCTION(*library, functions, ca_context_create)
    VIMBLE_RUNTIME_FUNCTION(*library, functions, ca_context_play)
    VIMBLE_RUNTIME_FUNCTION(*library, functions, ca_context_destroy)
    VIMBLE_RUNTIME_FUNCTION(*library, functions, ca_strerror)
    return functions;
}

// Opened once, from whichever thread plays first; none when it cannot be (logged once).
const Canberra* canberra() {
    return openedOnce<Canberra>(&openCanberra, [](const QString& reason) {
        qCCritical(lcSound).noquote() << "No sound theme player:" << reason;
    });
}

} // namespace

// The member order matters: event and queue are built before the thread starts run, and the
// destructor joins the thread before either of them is destroyed.
struct CaptureSoundPlayer::Worker {
    struct Queue {
        std::deque<OneShot<bool>> plays;
        bool stop = false;
    };

    explicit Worker(QByteArray eventId)
        : event(std::move(eventId))
        , thread([this](const WorkerThread&) { run(); }) {}

    ~Worker() {
        // Stop is set under the queue's guard, where the waiting run sees it; the join must come
        // before the members go, since run reads queue and event.
        queue.with([](Queue& q) { q.stop = true; });
        thread.join();
    }

    // The context lives on this thread only: connecting to the sound server may block.
    void run() {
        ca_context* context = nullptr;
        // Each pass takes one play; stop is tested before the queue, so once it is set the loop
        // ends even with plays still queued.
        for (;;) {
            std::optional<OneShot<bool>> next =
                queue.waitUntil([](const Queue& q) { return q.stop || !q.plays.empty(); },
                                [](Queue& q) -> std::optional<OneShot<bool>> {
                                    if (q.stop) {
                                        return std::nullopt;
                                    }
                                    OneShot<bool> play = q.plays.front();
                                    q.plays.pop_front();
                                    return play;
                                });
            if (!next) {
                break;
            }
            // Resolving the library here, on the first play, keeps it unloaded until something is
            // played; without it each play is answered false and the loop keeps taking plays.
            const Canberra* ca = canberra();
            if (ca == nullptr) {
                qCCritical(lcSound) << "Capture sound file unavailable: no sound theme player";
                next->deliver(false);
                continue;
            }
            // The context is made on the first play that reaches the library and kept for later
            // plays.
            int result = context == nullptr ? ca->ca_context_create(&context) : CA_SUCCESS;
            if (result == CA_SUCCESS) {
                // The event id picks the theme's sound (captureEvent by default), the media role
                // marks it as an event sound, and nullptr ends the property list.
                result = ca->ca_context_play(context, 0, CA_PROP_EVENT_ID, event.constData(),
                                             CA_PROP_MEDIA_ROLE, "event", nullptr);
            }
            if (result != CA_SUCCESS) {
                qCCritical(lcSound) << "Capture sound file unavailable:" << ca->ca_strerror(result);
            }
            next->deliver(result == CA_SUCCESS);
        }
        if (context != nullptr) {
            // canberra() cannot be null here, because a context exists only after it returned the
            // functions.
            canberra()->ca_context_destroy(context);
        }
    }

    const QByteArray event;
    Guarded<Queue> queue;
    WorkerThread thread;
};

CaptureSoundPlayer::CaptureSoundPlayer(QByteArray eventId)
    : m_eventId(std::move(eventId)) {}

CaptureSoundPlayer::~CaptureSoundPlayer() = default;

OneShot<bool> CaptureSoundPlayer::play() {
    // The worker, and with it the thread, is made on the first play only; plays are answered in
    // the order they were made, since the worker takes them from the front.
    if (!m_worker) {
        m_worker = std::make_unique<Worker>(m_eventId);
    }
    const OneShot<bool> played;
    m_worker->queue.with([&](Worker::Queue& q) { q.plays.push_back(played); });
    return played;
}

} // namespace vimble
