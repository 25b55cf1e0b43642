#pragma once

#include "VimbleCore/RawValue.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QObject;
class QThreadPool;

namespace vimble {

enum class RecordingAssemblyError { noFrames, outputFailure };

template <>
struct EnumCases<RecordingAssemblyError> {
    static constexpr std::array<std::pair<RecordingAssemblyError, std::string_view>, 2> table{{
        {RecordingAssemblyError::noFrames, "noFrames"},
        {RecordingAssemblyError::outputFailure, "outputFailure"},
    }};
};

// A failure of the media library or the file system, passed on as it came: `code` is the
// library's negative error code (AVERROR(errno) for system errors).
struct MediaError {
    int code = 0;
    QString text;
    bool operator==(const MediaError&) const = default;
};

// The join was cancelled; kept apart from every other failure.
struct AssemblyCancelled {
    bool operator==(const AssemblyCancelled&) const = default;
};

using AssemblyFailure = std::variant<RecordingAssemblyError, MediaError, AssemblyCancelled>;

// None on success: the joined movie is then at the output path.
using AssemblyResult = std::optional<AssemblyFailure>;

// Asked before each segment is opened, while waiting for one, and before each packet.
using CancelCheck = std::function<bool()>;

namespace RecordingAssembler {

// Joins the segments, in order, into one MP4 at `output` by stream copy: each segment's video span
// follows the previous one, audio outside a segment's video span is dropped, and a segment without
// audio leaves a gap that keeps later audio in step with its video. `output` must not exist: it is
// created exclusively, and removed again when the join fails or is cancelled. Blocks; runs on any
// thread.
[[nodiscard]] AssemblyResult assemble(const QList<QUrl>& segments, const QUrl& output,
                                      const CancelCheck& isCancelled = {});

} // namespace RecordingAssembler

// A join running on a pool thread. Its outcome, a cancellation included, goes to a callback on the
// receiver's thread; nothing is delivered once the receiver is destroyed. Dropping the handle
// cancels nothing.
class BackgroundAssembly {
public:
    static BackgroundAssembly start(QList<QUrl> segments, QUrl output, QObject* receiver,
                                    std::function<void(const AssemblyResult&)> done,
                                    QThreadPool* pool = nullptr);

    // The join stops at its next check and reports AssemblyCancelled.
    void cancel() const { m_cancelled->store(true); }
    // Finishes once the callback has run (or the receiver was destroyed).
    [[nodiscard]] QFuture<void> delivered() const { return m_delivered; }

private:
    BackgroundAssembly(std::shared_ptr<std::atomic<bool>> cancelled, QFuture<void> delivered)
        : m_cancelled(std::move(cancelled))
        , m_delivered(std::move(delivered)) {}

    std::shared_ptr<std::atomic<bool>> m_cancelled;
    QFuture<void> m_delivered;
};

} // namespace vimble
