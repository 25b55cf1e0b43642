#include "Platform/Sound/CaptureSoundPlayer.h"

#include "Platform/Async/WorkerThread.h"
#include "Platform/Desktop/GSettingsValue.h"
#include "Platform/Log/Log.h"
#include "VimbleCore/CaptureSound.h"

#include <canberra.h>

#include <deque>

namespace vimble {

std::optional<int> readEventSoundsSetting() {
    const GSettingsValue setting(QString::fromLatin1(CaptureSound::settingSchema),
                                 QString::fromLatin1(CaptureSound::settingKey));
    const std::optional<bool> on = setting.flag();
    if (!on) {
        return std::nullopt;
    }
    return *on ? 1 : 0;
}

struct CaptureSoundPlayer::Worker {
    struct Queue {
        std::deque<OneShot<bool>> plays;
        bool stop = false;
    };

    explicit Worker(QByteArray eventId)
        : event(std::move(eventId))
        , thread([this](const WorkerThread&) { run(); }) {}

    ~Worker() {
        queue.with([](Queue& q) { q.stop = true; });
        thread.join();
    }

    // The context lives on this thread only: connecting to the sound server may block.
    void run() {
        ca_context* context = nullptr;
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
            int result = context == nullptr ? ca_context_create(&context) : CA_SUCCESS;
            if (result == CA_SUCCESS) {
                result = ca_context_play(context, 0, CA_PROP_EVENT_ID, event.constData(),
                                         CA_PROP_MEDIA_ROLE, "event", nullptr);
            }
            if (result != CA_SUCCESS) {
                qCCritical(lcApp) << "Capture sound file unavailable:" << ca_strerror(result);
            }
            next->deliver(result == CA_SUCCESS);
        }
        if (context != nullptr) {
            ca_context_destroy(context);
        }
    }

    const QByteArray event;
    Guarded<Queue> queue;
    WorkerThread thread;
};

CaptureSoundPlayer::CaptureSoundPlayer(QByteArray eventId)
    : m_worker(std::make_unique<Worker>(std::move(eventId))) {}

CaptureSoundPlayer::~CaptureSoundPlayer() = default;

OneShot<bool> CaptureSoundPlayer::play() {
    const OneShot<bool> played;
    m_worker->queue.with([&](Worker::Queue& q) { q.plays.push_back(played); });
    return played;
}

OneShot<bool> CaptureSoundPlayer::playIfEnabled() {
    if (!CaptureSound::shouldPlay(readEventSoundsSetting())) {
        const OneShot<bool> silent;
        silent.deliver(false);
        return silent;
    }
    return play();
}

} // namespace vimble
