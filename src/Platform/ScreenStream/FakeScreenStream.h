/*
 * Test doubles for the screen stream. FakeScreenStream counts every call and queues start and stop
 * completions until the test calls `completeStart` or `completeStop`. `addError` and `removeError`
 * make the next adds or removes fail. Every writer it makes is a FakeSegmentWriter that holds its
 * reports, so the test decides when `started`, `finished` or `failed` fire. `reportStop` passes a
 * stop to whatever handler the code under test installed.
 */
#pragma once

#include "Platform/ScreenStream/ScreenStream.h"

#include <vector>

namespace vimble {

// A scripted stream for tests: completions and reports are held until the test delivers them.
class FakeSegmentWriter final : public SegmentWriter {
public:
    // Nothing is reported on construction; the reports wait for the `report…` calls.
    FakeSegmentWriter(QString path, SegmentWriterReports reports)
        : m_path(std::move(path))
        , reports(std::move(reports)) {}
    QString path() const override { return m_path; }

    // Calls the stored function directly, so the test must only fire reports that the code under
    // test actually supplied.
    void reportStarted() { reports.started(); }
    void reportFinished() { reports.finished(); }
    void reportFailed(ScreenStreamError error) { reports.failed(std::move(error)); }

private:
    QString m_path;

public:
    // Public so a test can inspect or replace the reports it was given.
    SegmentWriterReports reports;
};

class FakeScreenStream final : public ScreenStream {
public:
    std::vector<Completion> pendingStarts;
    std::vector<Completion> pendingStops;
    // Every writer ever made, including ones never added. `attached` holds only those added and
    // not yet removed.
    std::vector<std::shared_ptr<FakeSegmentWriter>> writers; // made, in order
    std::vector<std::shared_ptr<SegmentWriter>> attached;
    // While set, every add fails with this error and attaches nothing, yet `addCalls` still counts
    // the call.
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
    std::shared_ptr<SegmentWriter> makeSegmentWriter(const QString& path,
                                                     SegmentWriterReports reports) override {
        writers.push_back(std::make_shared<FakeSegmentWriter>(path, std::move(reports)));
        return writers.back();
    }
    Result<void, ScreenStreamError>
    addSegmentWriter(const std::shared_ptr<SegmentWriter>& writer) override {
        ++addCalls;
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
        // Removing a writer that was never attached leaves the list unchanged and still succeeds.
        std::erase(attached, writer);
        return {};
    }

    // Completes the oldest pending start or stop.
    void completeStart(Result<void, ScreenStreamError> result = {}) {
        // Requires a pending start. The entry is taken out before the completion runs, so a
        // completion that starts again queues a fresh entry instead of being erased.
        Completion done = std::move(pendingStarts.front());
        pendingStarts.erase(pendingStarts.begin());
        done(std::move(result));
    }
    void completeStop(Result<void, ScreenStreamError> result = {}) {
        // Same as `completeStart`: oldest first, and a stop must be pending.
        Completion done = std::move(pendingStops.front());
        pendingStops.erase(pendingStops.begin());
        done(std::move(result));
    }
    // The code under test must have set a handler before the test calls this.
    void reportStop(ScreenStreamStop stop) { stopHandler(std::move(stop)); }
};

} // namespace vimble
