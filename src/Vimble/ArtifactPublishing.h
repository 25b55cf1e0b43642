#pragma once

#include "Base/Result.h"
#include "CaptureInfrastructure/CaptureFileStoreError.h"
#include "Platform/Async/TaskHandle.h"
#include "VimbleCore/FileAccessLease.h"

#include <QImage>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

namespace vimble {

// Puts captures into the save folder and onto the shelf. Main thread only.
class ArtifactPublishing {
public:
    // A still capture's write: it ends with why its file could not be written, if it could not.
    using WriteCompletion = TaskHandle<Result<void, CaptureStoreError>>;

    virtual ~ArtifactPublishing() = default;

    // Reserves the name and shows the card; the returned task ends when the file is written.
    // Fails, changing nothing, when no name can be reserved.
    virtual QCoro::Task<Result<WriteCompletion, CaptureStoreError>>
    publish(QImage image, std::shared_ptr<const FileAccessLease> lease, double pixelScale) = 0;
    // Gives a finished movie in the save folder its final name and a card. Fails, leaving the
    // movie where it is, when it cannot.
    virtual QCoro::Task<Result<void, CaptureStoreError>>
    publishRecording(QUrl movie, std::shared_ptr<const FileAccessLease> lease) = 0;
};

} // namespace vimble
