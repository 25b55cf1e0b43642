/*
 * Captures a display rectangle on X11 and feeds the frames, and optionally microphone samples, to
 * segment encoders. `startCapture` opens the microphone and starts a worker thread running
 * `grabLoop`. That loop checks the display, grabs the rectangle every tick, paints over left-out
 * windows and adds click rings and the cursor, then converts the frame and passes it to `deliver`.
 * The writer list, the stop handler and the `ended` flag live in a locked Shared object; the
 * microphone callbacks reach it through a weak pointer. The stream ends through `stopCapture` on
 * the caller's thread, or through `stopWith` on the grab thread. Both take the writer list away
 * under the lock, so each encoder is finished by only one path.
 */
#include "Platform/ScreenStream/X11ScreenStream.h"

#include "Platform/Files/PlatformFiles.h"
#include "Platform/Pulse/PulseMicrophone.h"
#include "Platform/X11/X11Grabber.h"
#include "Platform/X11/X11ProcessWindows.h"
#include "Platform/X11/X11Screens.h"
#include "Platform/X11/XcbConnection.h"

#include <QImage>
#include <QPainter>
#include <QThread>

#include <xcb/xfixes.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <deque>

#include <fcntl.h>

namespace vimble {

using namespace std::chrono_literals;

namespace {

// The click ring: fully visible for a quarter second, gone after half a second.
constexpr int kRingRadius = 20;
// With `kRingRadius`, gives a 40-pixel ring with a 4-pixel pen.
constexpr int kRingWidth = 4;
constexpr auto kRingOpaque = 250ms;
constexpr auto kRingGone = 500ms;
// Caps the converter's threads. A thread count below 1 becomes 1, and above 4 becomes 4.
constexpr int kMaxConverterThreads = 4;

// Position and time of one button press, kept until its ring has faded.
struct Click {
    QPoint position; // root pixels
    ContinuousInstant at;
};

ScreenStreamError streamError(ScreenStreamErrorCode code, QString detail = {}) {
    return {code, std::move(detail)};
}

} // namespace

// What the grab loop, the microphone and the caller's thread share; only through the Guarded.
struct X11ScreenStream::Shared {
    // Everything here is read or changed only inside `state.with`.
    struct State {
        std::vector<std::shared_ptr<X11SegmentWriter>> writers;
        StopHandler stopHandler;
        std::function<void(const QString&)> microphoneRemoved;
        // Once true, `addSegmentWriter` refuses new writers and `stopWith` no longer calls the
        // stop handler.
        bool ended = false; // stopped, or stopped by itself
    };
    Guarded<State> state;
    // The microphone's samples count from its own start; the frames' ticks from the grab's.
    ContinuousInstant microphoneOrigin;
    // Audio sample offset between the microphone's origin and the grab's origin. The huge initial
    // value puts any sample that arrives before the grab starts far before position 0.
    std::atomic<std::int64_t> microphoneOffset{std::int64_t(1)
                                               << 60}; // nothing before the grab starts
};

X11SegmentWriter::X11SegmentWriter(files::UniqueFd folder, QByteArray name,
                                   SegmentWriterReports reports)
    : m_folder(std::move(folder))
    , m_name(std::move(name))
    , m_reports(std::move(reports)) {}

X11SegmentWriter::~X11SegmentWriter() = default;

X11ScreenStream::X11ScreenStream(MediaEngine& media, ScreenStreamConfiguration configuration)
    : m_media(media)
    , m_configuration(std::move(configuration))
    , m_shared(std::make_shared<Shared>()) {}

// Joins the grab thread first, since it uses this object's members, then closes the microphone.
X11ScreenStream::~X11ScreenStream() {
    if (m_thread) {
        m_thread->join();
    }
    m_microphone.reset();
}

void X11ScreenStream::setStopHandler(StopHandler handler) {
    m_shared->state.with([&](Shared::State& s) { s.stopHandler = std::move(handler); });
}

void X11ScreenStream::setMicrophoneRemovedHandler(std::function<void(const QString&)> handler) {
    m_shared->state.with([&](Shared::State& s) { s.microphoneRemoved = std::move(handler); });
}

// `m_thread` is kept after `stopCapture`, so a stopped stream also refuses to start again.
void X11ScreenStream::startCapture(Completion done) {
    if (m_thread) {
        done(streamError(ScreenStreamErrorCode::invalidConfiguration, QStringLiteral("started")));
        return;
    }
    if (auto valid = validate(m_configuration); !valid) {
        done(valid.error());
        return;
    }
    // The one instant given to both the microphone and `microphoneOrigin`, so the offset computed
    // in `grabLoop` measures from the same point.
    const ContinuousInstant origin = BootClock::now();
    if (m_configuration.microphone) {
        PulseMicrophone::Reports reports;
        const std::weak_ptr<Shared> weak = m_shared;
        // Runs on the microphone's thread. It copies the writer list under the lock and pushes
        // audio outside it, after moving the sample index onto the grab's timeline.
        reports.samples = [weak](std::vector<float> samples, std::int64_t firstSample) {
            if (auto shared = weak.lock()) {
                const auto writers = shared->state.with([](Shared::State& s) { return s.writers; });
                const std::int64_t first = firstSample - shared->microphoneOffset.load();
                for (const auto& writer : writers) {
                    writer->m_encoder->pushAudio(samples, first);
                }
            }
        };
        // Takes the handler under the lock and calls it outside the lock.
        reports.sourceRemoved = [weak](const QString& name) {
            if (auto shared = weak.lock()) {
                const auto handler =
                    shared->state.with([](Shared::State& s) { return s.microphoneRemoved; });
                if (handler) {
                    handler(name);
                }
            }
        };
        // A microphone that cannot be opened ends the start here, synchronously, before any thread
        // exists.
        auto microphone = PulseMicrophone::open(*m_configuration.microphone, origin, reports);
        if (!microphone) {
            done(streamError(ScreenStreamErrorCode::unknownMicrophone,
                             rawValue(microphone.error())));
            return;
        }
        m_microphone = std::move(*microphone);
    }
    m_shared->microphoneOrigin = origin;
    // The thread owns a copy of `done`; `grabLoop` calls it once, when setup succeeds or fails.
    m_thread = std::make_unique<WorkerThread>(
        [this, done](const WorkerThread& thread) { grabLoop(thread, done); });
}

// The order matters. Joining first means no frame arrives after the writers are taken, and closing
// the microphone means no more audio. Only then are the writers taken and finished outside the
// lock. If `stopWith` already ran, the list is empty and nothing is finished twice.
void X11ScreenStream::stopCapture(Completion done) {
    if (!m_thread) {
        done(streamError(ScreenStreamErrorCode::notRunning));
        return;
    }
    m_thread->join();
    m_microphone.reset();
    // The stream's end completes its segments' files.
    const auto writers = m_shared->state.with([](Shared::State& s) {
        s.ended = true;
        return std::exchange(s.writers, {});
    });
    for (const auto& writer : writers) {
        writer->m_encoder->finish();
    }
    done({});
}

// Runs on the grab thread when the stream ends by itself. Only the first end reports to the stop
// handler, and a later `stopCapture` still joins the thread and succeeds.
void X11ScreenStream::stopWith(ScreenStreamStop stop) {
    const auto [handler, writers] = m_shared->state.with([](Shared::State& s) {
        const bool first = !s.ended;
        s.ended = true;
        return std::make_pair(first ? s.stopHandler : StopHandler(), std::exchange(s.writers, {}));
    });
    for (const auto& writer : writers) {
        writer->m_encoder->finish();
    }
    if (handler) {
        handler(std::move(stop));
    }
}

std::shared_ptr<SegmentWriter> X11ScreenStream::makeSegmentWriter(int folderFd,
                                                                  const QByteArray& name,
                                                                  SegmentWriterReports reports) {
    // The writer gets its own descriptor of the folder. No file is created until the writer is
    // added.
    return std::make_shared<X11SegmentWriter>(files::reopenFolder(folderFd), name,
                                              std::move(reports));
}

Result<void, ScreenStreamError>
X11ScreenStream::addSegmentWriter(const std::shared_ptr<SegmentWriter>& writer) {
    // Rejects writers made by another stream and writers already added, which are the ones that
    // have an encoder, so a writer cannot be added twice.
    auto ours = std::dynamic_pointer_cast<X11SegmentWriter>(writer);
    if (!ours || ours->m_encoder) {
        return streamError(ScreenStreamErrorCode::invalidConfiguration,
                           QStringLiteral("not a fresh writer of this stream"));
    }
    if (m_shared->state.with([](Shared::State& s) { return s.ended; })) {
        return streamError(ScreenStreamErrorCode::notRunning);
    }
    if (!ours->m_folder.isValid()) {
        return streamError(ScreenStreamErrorCode::mediaFailed, QStringLiteral("no folder"));
    }
    files::UniqueFd file = files::createExclusive(ours->m_folder.get(), ours->m_name);
    if (!file.isValid()) {
        const int error = errno;
        // EEXIST from the exclusive create becomes outputExists, and so does ELOOP; any other
        // errno becomes mediaFailed.
        return streamError(error == EEXIST || error == ELOOP ? ScreenStreamErrorCode::outputExists
                                                             : ScreenStreamErrorCode::mediaFailed,
                           QString::fromLocal8Bit(strerror(error)));
    }
    SegmentEncoderSettings settings;
    settings.size = m_configuration.outputSize;
    settings.framesPerSecond = m_configuration.framesPerSecond;
    // 0 without a microphone, and the open microphone's channel count otherwise. The value 2
    // covers a writer added before `startCapture` has opened the microphone.
    settings.audioChannels =
        m_configuration.microphone ? (m_microphone ? m_microphone->channels() : 2) : 0;
    SegmentEncoderReports reports;
    const SegmentWriterReports& given = ours->m_reports;
    reports.started = given.started;
    reports.finished = given.finished;
    // Wraps the encoder's text in a mediaFailed error; a writer with no `failed` report ignores
    // it.
    reports.failed = [failed = given.failed](QString detail) {
        if (failed) {
            failed(streamError(ScreenStreamErrorCode::mediaFailed, std::move(detail)));
        }
    };
    // The encoder owns a descriptor of its own from here on.
    const int encoderFd = ::fcntl(file.get(), F_DUPFD_CLOEXEC, 0);
    if (encoderFd < 0) {
        return streamError(ScreenStreamErrorCode::mediaFailed,
                           QString::fromLocal8Bit(strerror(errno)));
    }
    auto encoder = m_media.makeEncoder(encoderFd, settings, std::move(reports));
    if (!encoder) {
        return streamError(ScreenStreamErrorCode::mediaFailed, encoder.error());
    }
    ours->m_encoder = std::move(*encoder);
    // The writer joins the list only once it has an encoder, so `deliver` and the audio callback
    // never meet one without.
    m_shared->state.with([&](Shared::State& s) { s.writers.push_back(ours); });
    return {};
}

Result<void, ScreenStreamError>
X11ScreenStream::removeSegmentWriter(const std::shared_ptr<SegmentWriter>& writer) {
    // A writer that is not in the list returns success and finishes nothing: one never added,
    // already removed, removed at its tick limit, or taken by a stop. Because the erase decides
    // under the lock, each encoder is finished exactly once.
    auto ours = std::dynamic_pointer_cast<X11SegmentWriter>(writer);
    const bool removed = m_shared->state.with([&](Shared::State& s) {
        const auto before = s.writers.size();
        std::erase(s.writers, ours);
        return s.writers.size() != before;
    });
    if (removed) {
        ours->m_encoder->finish();
    }
    return {};
}

// Setup failures are reported through `started` and end the thread. After `started({})`, the loop
// ends only on a stop request or through `stopWith`.
void X11ScreenStream::grabLoop(const WorkerThread& thread, const Completion& started) {
    const ScreenStreamConfiguration& config = m_configuration;
    // A connection of this thread's own, separate from the application's.
    auto connection = XcbConnection::open();
    if (!connection) {
        started(streamError(ScreenStreamErrorCode::connectionFailed));
        return;
    }
    X11Screens screens(*connection);
    // Returns nullopt when no screen has the configured id, otherwise whether that screen's
    // geometry contains the rectangle.
    const auto holdsRect = [&]() -> std::optional<bool> {
        for (const X11Screen& screen : screens.screens()) {
            if (screen.displayId == config.displayId) {
                return screen.geometry.contains(config.rect);
            }
        }
        return std::nullopt;
    };
    const std::optional<bool> holds = holdsRect();
    if (!holds) {
        started(streamError(ScreenStreamErrorCode::unknownDisplay));
        return;
    }
    if (!*holds) {
        started(streamError(ScreenStreamErrorCode::invalidConfiguration,
                            QStringLiteral("rectangle off the display")));
        return;
    }
    X11Grabber grabber(*connection);
    auto converter =
        m_media.makeConverter(config.rect.size(), config.outputSize,
                              std::clamp(QThread::idealThreadCount(), 1, kMaxConverterThreads));
    // One trial grab before reporting the start, so a grab that cannot work fails the start
    // instead of stopping the stream later.
    if (grabber.grabRectInPlace(config.rect) == nullptr) {
        started(streamError(ScreenStreamErrorCode::grabFailed));
        return;
    }
    if (!converter) {
        started(streamError(ScreenStreamErrorCode::mediaFailed, converter.error()));
        return;
    }

    xcb_connection_t* c = connection->get();
    const xcb_window_t root = connection->root();
    // The pointer's image is fetched again only when XFixes says it changed.
    bool cursorChanged = true;
    std::optional<X11CursorImage> cursor;
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (config.showsCursor && xfixes != nullptr && xfixes->present) {
        xcb_xfixes_select_cursor_input(c, root, XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
    }
    std::deque<Click> clicks;
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(c, &xcb_input_id);
    if (config.showsClicks && xinput != nullptr && xinput->present) {
        // Queries the XInput version, asking for 2.2, before it selects the raw button events.
        XcbReply<xcb_input_xi_query_version_reply_t> version(
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
        struct {
            xcb_input_event_mask_t head;
            // The event mask header followed by its single 32-bit mask word, matching the header's
            // mask length of 1.
            std::uint32_t mask;
        } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
        xcb_input_xi_select_events(c, root, 1, &selection.head);
    }
    // With -1, a missing extension never matches any event type.
    const int clickOpcode = xinput != nullptr ? xinput->major_opcode : -1;
    const int cursorEvent = xfixes != nullptr ? xfixes->first_event + XCB_XFIXES_CURSOR_NOTIFY : -1;
    connection->addEventHandler([&](const xcb_generic_event_t& event) {
        // Clears the top bit, which marks events sent by another client, so those match too.
        const int type = event.response_type & 0x7f;
        if (type == cursorEvent) {
            cursorChanged = true;
            return true;
        }
        if (type == XCB_GE_GENERIC) {
            const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
            if (generic.extension == clickOpcode &&
                generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
                const auto& press =
                    reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
                // 4 to 7 are the wheel's steps: no click.
                if (press.detail < 4 || press.detail > 7) {
                    XcbReply<xcb_query_pointer_reply_t> pointer(
                        xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
                    if (pointer) {
                        clicks.push_back(
                            {QPoint(pointer->root_x, pointer->root_y), BootClock::now()});
                    }
                }
                return true;
            }
        }
        // Returning false leaves events not handled here to the connection's other handlers.
        return false;
    });
    xcb_flush(c);
    const ContinuousInstant origin = BootClock::now();
    // Converts the time from the microphone's origin to the grab's origin into samples. For
    // example, 200 ms gives 0.2 × sampleRate, so the microphone's sample with that index becomes
    // sample 0 of the segments.
    m_shared->microphoneOffset =
        std::chrono::duration_cast<std::chrono::microseconds>(origin - m_shared->microphoneOrigin)
            .count() *
        PulseMicrophone::sampleRate / 1'000'000;
    started({});

    const QSet<std::uint32_t> givenWindows(config.excludedWindows.begin(),
                                           config.excludedWindows.end());
    std::optional<X11ProcessWindows> processWindows;
    if (!config.excludedProcesses.isEmpty()) {
        processWindows.emplace(*connection, QSet<std::int64_t>(config.excludedProcesses.begin(),
                                                               config.excludedProcesses.end()));
    }
    X11CoverMemory coverMemory;
    // At 30 fps this is 33,333,333 ns; the integer division truncates.
    const auto period = std::chrono::nanoseconds(1'000'000'000 / config.framesPerSecond);
    const int stride = config.rect.width() * 4;
    std::int64_t tick = 0;
    // Checks the display once for each second's worth of ticks.
    std::int64_t nextDisplayCheck = config.framesPerSecond;
    SharedYuvFrame last;
    while (!thread.stopRequested()) {
        // Sleeps until an absolute deadline measured from the origin, so late wake-ups do not add
        // up to drift.
        sleepUntilBlocking(origin + tick * period);
        if (thread.stopRequested()) {
            break;
        }
        // A busy machine woke us late: the ticks that passed show the last picture again, so
        // that a segment holds a frame for each tick of its length.
        const std::int64_t due = (BootClock::now() - origin) / period;
        for (; tick < due; ++tick) {
            deliver(last, tick, true);
        }
        if (xcb_connection_has_error(c) != 0) {
            stopWith({ScreenStreamStopReason::error,
                      streamError(ScreenStreamErrorCode::connectionFailed)});
            return;
        }
        if (tick >= nextDisplayCheck) {
            nextDisplayCheck = tick + config.framesPerSecond;
            if (holdsRect() != std::optional<bool>(true)) {
                stopWith({ScreenStreamStopReason::displayLost, {}});
                return;
            }
        }
        // Our own windows never reach the picture: what lies below them is laid over the grab.
        // A window that moved between the covers and the grab makes both be taken again, and so
        // does one of ours that mapped before the grab: the server sends its event ahead of the
        // grab's answer.
        QList<X11Cover> covers;
        std::uint8_t* pixels = nullptr;
        constexpr int attempts = 3;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            connection->dispatchPending();
            QSet<std::uint32_t> leftOut = givenWindows;
            if (processWindows) {
                leftOut.unite(processWindows->windows());
            }
            covers.clear();
            coverMemory.frames.clear();
            if (!leftOut.isEmpty()) {
                covers = grabber.coversLeavingOut(config.rect, leftOut, &coverMemory);
            }
            pixels = grabber.grabRectInPlace(config.rect);
            if (pixels == nullptr) {
                break;
            }
            connection->dispatchPending();
            const bool mapped = processWindows && processWindows->changed();
            // The third attempt is kept whatever it shows. Earlier attempts are kept when no
            // left-out process mapped a window and either no cover frames were recorded or none of
            // them moved.
            if (attempt + 1 == attempts ||
                (!mapped && (coverMemory.frames.isEmpty() || grabber.framesUnmoved(coverMemory)))) {
                break;
            }
        }
        if (pixels == nullptr) {
            const bool lost = xcb_connection_has_error(c) != 0;
            stopWith({ScreenStreamStopReason::error,
                      streamError(lost ? ScreenStreamErrorCode::connectionFailed
                                       : ScreenStreamErrorCode::grabFailed)});
            return;
        }
        const ContinuousInstant now = BootClock::now();
        // Drops rings older than 500 ms, oldest first, since clicks arrive in time order.
        while (!clicks.empty() && now - clicks.front().at >= kRingGone) {
            clicks.pop_front();
        }
        // Paints only when there is something to paint. The translation lets the painter work in
        // root pixels.
        if (config.showsCursor || !clicks.empty() || !covers.isEmpty()) {
            QImage picture(pixels, config.rect.width(), config.rect.height(), stride,
                           QImage::Format_RGB32);
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(-config.rect.topLeft());
            for (const X11Cover& cover : covers) {
                // Nothing to show in its place: blank rather than our window.
                if (cover.image.isNull()) {
                    painter.fillRect(cover.rect, Qt::black);
                } else {
                    // Source mode copies the cover's pixels as they are; SourceOver is restored
                    // for the rings and the cursor.
                    painter.setCompositionMode(QPainter::CompositionMode_Source);
                    painter.drawImage(cover.rect.topLeft(), cover.image);
                    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                }
            }
            for (const Click& click : clicks) {
                const auto age = now - click.at;
                // For example, an age of 375 ms gives 1 − 125/250 = 0.5, and so an alpha of 127.
                const double opacity =
                    age <= kRingOpaque
                        ? 1.0
                        : 1.0 - std::chrono::duration<double>(age - kRingOpaque) /
                                    std::chrono::duration<double>(kRingGone - kRingOpaque);
                painter.setPen(QPen(QColor(255, 200, 0, int(255 * opacity)), kRingWidth));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(QPointF(click.position), kRingRadius, kRingRadius);
            }
            if (config.showsCursor) {
                if (cursorChanged) {
                    cursor = grabber.cursor();
                    cursorChanged = false;
                }
                XcbReply<xcb_query_pointer_reply_t> pointer(
                    xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
                if (cursor && pointer) {
                    // Offsets by the hot spot, so that the image's hot spot lands on the pointer.
                    painter.drawImage(QPoint(pointer->root_x, pointer->root_y) - cursor->hotSpot,
                                      cursor->image);
                }
            }
        }
        // Converted only while someone records: between segments the grab just keeps time.
        if (m_shared->state.with([](Shared::State& s) { return !s.writers.empty(); })) {
            last = (*converter)->convert(pixels, stride);
            deliver(last, tick, false);
        } else {
            // Cleared so that repeated ticks after a pause carry no stale picture; `deliver` skips
            // a null frame.
            last.reset();
        }
        ++tick;
    }
}

// Pushes one tick's frame to each attached writer, starts each new writer on its first fresh
// frame, and finishes writers that reach their tick limit.
void X11ScreenStream::deliver(const SharedYuvFrame& frame, std::int64_t tick, bool repeat) {
    const auto writers = m_shared->state.with([](Shared::State& s) { return s.writers; });
    if (writers.empty()) {
        return;
    }
    // Only a fresh, non-null frame can count as reaching every writer, so every repeated or empty
    // tick that has writers counts as dropped.
    bool reachedAll = frame != nullptr && !repeat;
    for (const auto& writer : writers) {
        if (writer->m_firstTick < 0) {
            // A segment starts with a picture of its own time, never an earlier one repeated.
            if (repeat || frame == nullptr) {
                continue;
            }
            writer->m_firstTick = tick;
        }
        // A frame the encoder refuses counts as not reaching that writer.
        if (frame != nullptr && writer->m_encoder->pushVideo(frame, tick)) {
            ++writer->m_frames;
        } else {
            reachedAll = false;
        }
        // For example, with `m_firstTick` 10 and a limit of 30, the writer is finished after tick
        // 39, having covered ticks 10 to 39.
        if (writer->m_tickLimit > 0 && tick + 1 >= writer->m_firstTick + writer->m_tickLimit) {
            const bool removed = m_shared->state.with(
                [&](Shared::State& s) { return std::erase(s.writers, writer) > 0; });
            if (removed) {
                writer->m_encoder->finish();
            }
        }
    }
    if (!reachedAll) {
        // Counts ticks, not writers: one tick is counted once, however many writers missed it.
        ++m_dropped;
    }
}

} // namespace vimble
