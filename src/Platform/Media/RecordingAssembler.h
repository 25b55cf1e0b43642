#pragma once

#include "Platform/Async/Cancellation.h"
#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/Executor.h"
#include "Platform/Media/AssemblyResult.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

namespace vimble {

namespace RecordingAssembler {

// Joins the segments, in order, into one MP4 at `output` by stream copy: each segment's video span
// follows the previous one, audio outside a segment's video span is dropped, and a segment without
// audio leaves a gap that keeps later audio in step with its video. `output` must not exist: it is
// created exclusively, and removed again when the join fails or is cancelled. Reading and writing
// run on pool threads; a segment the recorder is still closing is waited for on `clock`.
// Cancelling `token` ends the join at its next packet or wait with CancellationError.
[[nodiscard]] QCoro::Task<AssemblyResult> assemble(QList<QUrl> segments, QUrl output,
                                                   CancellationToken token = {},
                                                   ContinuousClock& clock = systemContinuousClock(),
                                                   Executor& executor = mainExecutor());

} // namespace RecordingAssembler

} // namespace vimble
