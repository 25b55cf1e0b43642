#pragma once

#include "Base/Result.h"
#include "CaptureInfrastructure/CaptureFileStoreError.h"
#include "Platform/Async/TaskHandle.h"
#include "VimbleCore/FileAccessLease.h"

#include <QImage>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>

namespace vimble {

// How a still capture's completion task fails: its file could not be written.
class CaptureWriteError final : public std::exception {
public:
    explicit CaptureWriteError(CaptureStoreError error)
        : m_error(std::move(error)) {}
    [[nodiscard]] const char* what() const noexcept override { return "capture write failed"; }
    [[nodiscard]] const CaptureStoreError& error() const { return m_error; }

private:
    CaptureStoreError m_error;
};

// Puts captures into the save folder and onto the shelf. Main thread only.
class ArtifactPublishing {
public:
    virtual ~ArtifactPublishing() = default;

    // Reserves the name and shows the card; the returned task ends when the file is written and
    // fails with CaptureWriteError when it could not be. Fails, changing nothing, when no name can
    // be reserved.
    virtual QCoro::Task<Result<TaskHandle<>, CaptureStoreError>>
    publish(QImage image, std::shared_ptr<const FileAccessLease> lease, double pixelScale) = 0;
    // Gives a finished movie in the save folder its final name and a card. Fails, leaving the
    // movie where it is, when it cannot.
    virtual QCoro::Task<Result<void, CaptureStoreError>>
    publishRecording(QUrl movie, std::shared_ptr<const FileAccessLease> lease) = 0;
};

} // namespace vimble
