/*
 * Provides a segment writer and a screen stream for tests that script the capture. Start and stop
 * requests are queued with their completions, and the test completes them oldest first. Every
 * writer made is kept in creation order, while attached holds only those that add accepted and
 * remove has not taken out. Writer reports and stream stops reach their handlers only when the
 * test calls the matching report method.
 */
#pragma once

#include "Platform/Files/PlatformFiles.h"
#include "Platform/ScreenStream/ScreenStream.h"

#include <vector>

namespace vimble {

// A scripted stream for tests: completions and reports are held until the test delivers them.
class FakeSegmentWriter final : public SegmentWriter {
public:
    // Keeps the result of files::reopenFolder(folderFd) in its own UniqueFd, which path() later
    // resolves.
    FakeSegmentWriter(int folderFd, QByteArray name, SegmentWriterReports reports)
        : m_folder(files::reopenFolder(folderFd))
        , m_name(std::move(name))
        , reports(std::move(reports)) {}
    QByteArray name() const override { return m_name; }
    // Where a real writer would create its file now: in its folder, wherever that is.
    [[nodiscard]] QString path() const {
        const auto folder = files::currentPath(m_folder.get());
        // If currentPath gives nothing, the path is just a slash and the name, for example
        // "/segment".
        return (folder ? *folder : QString()) + QLatin1Char('/') + QString::fromUtf8(m_name);
    }

    void reportStarted() { reports.started(); }
    void reportFinished() { reports.finished(); }
    void reportFailed(ScreenStreamError error) { reports.failed(std::move(error)); }

private:
    files::UniqueFd m_folder;
    QByteArray m_name;

public:
    SegmentWriterReports reports;
};

class FakeScreenStream final : public ScreenStream {
public:
    std::vector<Completion> pendingStarts;
    std::vector<Completion> pendingStops;
    // Holds every writer made, including ones never attached or later removed.
    std::vector<std::shared_ptr<FakeSegmentWriter>> writers; // made, in order
    std::vector<std::shared_ptr<SegmentWriter>> attached;
    std::optional<ScreenStreamError> addError;
    std::optional<ScreenStreamError> removeError;
    StopHandler stopHandler;
    int startCalls = 0;
    int stopCalls = 0;
    int addCalls = 0;
    int removeCalls = 0;

    void setStopHandler(StopHandler handler) override { stopHandler = std::move(handler); }
    void startCapture(Completion done) override {
        ++startCalls;
        pendingStarts.push_back(std::move(done));
    }
    void stopCapture(Completion done) override {
        ++stopCalls;
        pendingStops.push_back(std::move(done));
    }
    std::shared_ptr<SegmentWriter> makeSegmentWriter(int folderFd, const QByteArray& name,
                                                     SegmentWriterReports reports) override {
        writers.push_back(std::make_shared<FakeSegmentWriter>(folderFd, name, std::move(reports)));
        return writers.back();
    }
    Result<void, ScreenStreamError>
    addSegmentWriter(const std::shared_ptr<SegmentWriter>& writer) override {
        ++addCalls;
        // With addError set the call is still counted, but the writer is not attached.
        if (addError) {
            return *addError;
        }
        attached.push_back(writer);
        return {};
    }
    Result<void, ScreenStreamError>
    removeSegmentWriter(const std::shared_ptr<SegmentWriter>& writer) override {
        ++removeCalls;
        if (removeError) {
            return *removeError;
        }
        // Removing a writer that is not attached still succeeds and changes nothing.
        std::erase(attached, writer);
        return {};
    }

    // Completes the oldest pending start or stop.
    void completeStart(Result<void, ScreenStreamError> result = {}) {
        // Requires a pending start; completions run in the order the requests were made.
        Completion done = std::move(pendingStarts.front());
        pendingStarts.erase(pendingStarts.begin());
        done(std::move(result));
    }
    void completeStop(Result<void, ScreenStreamError> result = {}) {
        Completion done = std::move(pendingStops.front());
        pendingStops.erase(pendingStops.begin());
        done(std::move(result));
    }
    // Calls the handler given to setStopHandler, so a stop handler must have been set first.
    void reportStop(ScreenStreamStop stop) { stopHandler(std::move(stop)); }
};

} // namespace vimble
