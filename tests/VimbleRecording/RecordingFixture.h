#pragma once

#include "Platform/Async/EventLoop.h"
#include "Platform/Async/FakeContinuousClock.h"
#include "Platform/Async/TaskHandle.h"
#include "Platform/ScreenStream/FakeScreenStream.h"
#include "VimbleRecording/RecordingStreamSession.h"

#include <gtest/gtest.h>

#include <string>

namespace vimble::test {

// A session over the fake stream, on a manual executor and a fake clock: every step explicit.
class RecordingFixture : public testing::Test {
public: // the case tables act on the fixture
    RecordingFixture() {
        session = RecordingStreamSession::create(stream, executor);
        session->onFailure = [this](RecordingFailure failure) {
            failures.push_back(describe(failure));
        };
        session->onExternalStop = [this] { ++externalStops; };
    }

    // A real stream answers every start and stop in the end: answering what a test left
    // pending lets the session's tasks finish, so none is left holding the session.
    ~RecordingFixture() override { answerPending(); }

    void answerPending() {
        while (!stream->pendingStarts.empty() || !stream->pendingStops.empty()) {
            while (!stream->pendingStarts.empty()) {
                stream->completeStart();
            }
            while (!stream->pendingStops.empty()) {
                stream->completeStop();
            }
            executor.runUntilIdle();
        }
    }

    static std::string describe(const RecordingFailure& failure) {
        if (const auto* error = std::get_if<RecordingError>(&failure)) {
            return rawValue(*error).toStdString();
        }
        return "stream:" + rawValue(std::get<ScreenStreamError>(failure).code).toStdString();
    }

    // Runs an operation as a task; its outcome as text: "ok", an error name, or "cancellation".
    template <class Make>
    TaskHandle<std::string> run(Make make) {
        auto body = [make]() -> QCoro::Task<std::string> {
            try {
                const auto outcome = co_await make();
                co_return outcome ? std::string("ok") : describe(outcome.error());
            } catch (const CancellationError&) {
                co_return "cancellation";
            }
        };
        auto task = startTask(std::move(body), executor);
        executor.runUntilIdle();
        return task;
    }

    static std::string outcome(const TaskHandle<std::string>& task) {
        if (!task.isFinished()) {
            return "waiting";
        }
        return resultOf(task.result());
    }

    TaskHandle<std::string> startSession() {
        return run([s = session] { return s->start(); });
    }
    TaskHandle<std::string> stopSession() {
        return run([s = session] { return s->stop(); });
    }
    void settle() { executor.runUntilIdle(); }

    static ScreenStreamError streamError(ScreenStreamErrorCode code) { return {code, {}}; }

    ManualExecutor executor;
    FakeContinuousClock clock{executor};
    std::shared_ptr<FakeScreenStream> stream = std::make_shared<FakeScreenStream>();
    std::shared_ptr<RecordingStreamSession> session;
    std::vector<std::string> failures;
    int externalStops = 0;
};

} // namespace vimble::test
