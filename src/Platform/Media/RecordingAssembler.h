#pragma once

#include "Platform/Async/Cancellation.h"
#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/Executor.h"
#include "Platform/Media/AssemblyResult.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

namespace vimble {

namespace RecordingAssembler {

// Joins the segments, named under the folder descriptor `folderFd`, in order, into one MP4 named
// `output` under the same folder by stream copy: each segment's video span follows the previous
// one, audio outside a segment's video span is dropped, and a segment without audio leaves a gap
// that keeps later audio in step with its video. `output` must not exist: it is created
// exclusively, and removed again when the join fails or is cancelled. Reading and writing run on
// pool threads; a segment the recorder is still closing is waited for on `clock`. Cancelling
// `token` ends the join at its next packet or wait with CancellationError. The folder is opened
// once by the caller, so that the join stays in it however it is renamed or replaced meanwhile;
// the descriptor is duplicated at the call and may be closed once this returns.
[[nodiscard]] QCoro::Task<AssemblyResult> assemble(int folderFd, QList<QByteArray> segments,
                                                   QByteArray output, CancellationToken token = {},
                                                   ContinuousClock& clock = systemContinuousClock(),
                                                   Executor& executor = mainExecutor());
// The same for files named by their paths, for tools and tests.
[[nodiscard]] QCoro::Task<AssemblyResult> assemble(QList<QUrl> segments, QUrl output,
                                                   CancellationToken token = {},
                                                   ContinuousClock& clock = systemContinuousClock(),
                                                   Executor& executor = mainExecutor());

} // namespace RecordingAssembler

} // namespace vimble
