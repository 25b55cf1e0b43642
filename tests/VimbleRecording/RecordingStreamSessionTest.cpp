/*
 * Tests drive a RecordingStreamSession over the fixture's FakeScreenStream. Each test starts or
 * stops the session, finishes the fake stream's pending start or stop by hand, and calls settle()
 * before reading outcomes, state and call counts. outcome() renders a result as "ok", "cancelled",
 * "cancellation" or "stream:" plus an error code. The tests cover starts and stops that share one
 * stream call, failure and cancellation, reports the stream makes on its own, and attaching
 * segment writers.
 */
#include "RecordingFixture.h"

namespace vimble::test {
namespace {

using State = RecordingStreamSession::State;

class RecordingStreamSessionTest : public RecordingFixture {};

TEST_F(RecordingStreamSessionTest, TwoStartsShareOneStreamStart) {
    auto first = startSession();
    auto second = startSession();
    EXPECT_EQ(stream->startCalls, 1);
    EXPECT_EQ(session->state(), State::starting);
    // The single pending stream start answers both waiting starts when it completes.
    stream->completeStart();
    settle();
    EXPECT_EQ(outcome(first), "ok");
    EXPECT_EQ(outcome(second), "ok");
    EXPECT_EQ(session->state(), State::running);
    // Once running, a start returns at once without the stream.
    EXPECT_EQ(outcome(startSession()), "ok");
    EXPECT_EQ(stream->startCalls, 1);
    // Three starts were made here, yet startCount() stays 1, the same as the stream's startCalls.
    EXPECT_EQ(session->startCount(), 1);
}

TEST_F(RecordingStreamSessionTest, FailedStartIsNotRepeatedToLaterStarts) {
    auto first = startSession();
    stream->completeStart(streamError(ScreenStreamErrorCode::unknownDisplay));
    settle();
    EXPECT_EQ(outcome(first), "stream:unknownDisplay");
    EXPECT_EQ(session->state(), State::failed);
    // A later start does not get the earlier unknownDisplay error again; it is refused as
    // "cancelled".
    EXPECT_EQ(outcome(startSession()), "cancelled");
    // From failed a stop still ends the stream.
    auto stop = stopSession();
    EXPECT_EQ(stream->stopCalls, 1);
    stream->completeStop();
    settle();
    EXPECT_EQ(outcome(stop), "ok");
    EXPECT_EQ(session->state(), State::stopped);
}

TEST_F(RecordingStreamSessionTest, StopWhileIdleNeedsNoStream) {
    // From idle, a stop succeeds without touching the stream. The session stays stopped, so a
    // later start is refused and never reaches the stream.
    EXPECT_EQ(outcome(stopSession()), "ok");
    EXPECT_EQ(session->state(), State::stopped);
    EXPECT_EQ(stream->stopCalls, 0);
    EXPECT_EQ(outcome(startSession()), "cancelled");
    EXPECT_EQ(stream->startCalls, 0);
}

TEST_F(RecordingStreamSessionTest, StopDuringStartStopsTwiceAndTheStartIsCancelled) {
    auto start = startSession();
    auto stop = stopSession();
    EXPECT_EQ(session->state(), State::stopping);
    EXPECT_EQ(outcome(startSession()), "cancelled");
    stream->completeStart();
    settle();
    // Two stop calls reach the stream by the time the interrupted start has completed.
    EXPECT_EQ(stream->stopCalls, 2);
    stream->completeStop();
    stream->completeStop(streamError(ScreenStreamErrorCode::notRunning)); // discarded
    settle();
    // The start that was waiting reads "cancellation". This differs from the "cancelled" that a
    // start refused outright gets.
    EXPECT_EQ(outcome(start), "cancellation");
    EXPECT_EQ(outcome(stop), "ok");
    EXPECT_EQ(session->state(), State::stopped);
}

// Unlike a failed start, a failed stop's error is shared by both waiting stops and is repeated to
// a stop made after the session is already stopped.
TEST_F(RecordingStreamSessionTest, StopsShareOneRunAndItsError) {
    startSession();
    stream->completeStart();
    settle();
    auto first = stopSession();
    auto second = stopSession();
    EXPECT_EQ(stream->stopCalls, 1);
    stream->completeStop(streamError(ScreenStreamErrorCode::mediaFailed));
    settle();
    EXPECT_EQ(outcome(first), "stream:mediaFailed");
    EXPECT_EQ(outcome(second), "stream:mediaFailed");
    EXPECT_EQ(outcome(stopSession()), "stream:mediaFailed");
    EXPECT_EQ(session->state(), State::stopped);
}

TEST_F(RecordingStreamSessionTest, StreamReportsWhileRunning) {
    struct Case {
        const char* name;
        ScreenStreamStop stop;
        State state;
        // Number of calls to onExternalStop.
        int externalStops;
        // Descriptions passed to onFailure.
        std::vector<std::string> failures;
        // Stream stop calls after the explicit stopSession that follows the report.
        int stopCallsAfterStop;
    };
    const ScreenStreamError lost{ScreenStreamErrorCode::connectionFailed, {}};
    const Case cases[] = {
        {"display lost", {ScreenStreamStopReason::displayLost, {}}, State::stopped, 1, {}, 0},
        {"user stop", {ScreenStreamStopReason::userStopped, {}}, State::stopped, 1, {}, 0},
        {"error",
         {ScreenStreamStopReason::error, lost},
         State::failed,
         0,
         {"stream:connectionFailed"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerPending();
        // Each case gets a fresh stream, session, handlers and counters, so counts do not carry
        // over from the previous case.
        stream = std::make_shared<FakeScreenStream>();
        session = RecordingStreamSession::create(stream, executor);
        session->onFailure = [this](RecordingFailure f) { failures.push_back(describe(f)); };
        session->onExternalStop = [this] { ++externalStops; };
        failures.clear();
        externalStops = 0;
        startSession();
        stream->completeStart();
        settle();

        // A displayLost or userStopped report leaves the session stopped and counts as one
        // external stop, so the later stopSession needs no stream call. An error report leaves it
        // failed and reports the failure, and the later stop still calls the stream once.
        stream->reportStop(c.stop);
        settle();
        EXPECT_EQ(session->state(), c.state);
        EXPECT_EQ(externalStops, c.externalStops);
        EXPECT_EQ(failures, c.failures);
        stopSession();
        EXPECT_EQ(stream->stopCalls, c.stopCallsAfterStop);
    }
}

TEST_F(RecordingStreamSessionTest, ReportsAfterStopOrAfterTheSessionAreIgnored) {
    startSession();
    stream->completeStart();
    settle();
    stopSession();
    // The session is already stopping, so this error report changes neither the state nor the
    // failures.
    stream->reportStop({ScreenStreamStopReason::error, {}});
    settle();
    EXPECT_EQ(session->state(), State::stopping);
    EXPECT_TRUE(failures.empty());

    auto other = std::make_shared<FakeScreenStream>();
    auto gone = RecordingStreamSession::create(other, executor);
    bool called = false;
    gone->onFailure = [&called](RecordingFailure) { called = true; };
    // Once the session is released, the stream's report must reach no handler, so called stays
    // false.
    gone.reset();
    other->reportStop({ScreenStreamStopReason::error, {}});
    settle();
    EXPECT_FALSE(called);
}

TEST_F(RecordingStreamSessionTest, WritersAttachBeforeStartButNotAfterStop) {
    auto writer = stream->makeSegmentWriter(-1, "0.mp4", {});
    // A writer attached while idle is passed straight to the stream.
    EXPECT_TRUE(session->addSegmentWriter(writer).hasValue());
    EXPECT_EQ(stream->attached.size(), 1u);
    stopSession();
    const auto refused = session->addSegmentWriter(writer);
    ASSERT_FALSE(refused.hasValue());
    EXPECT_EQ(describe(refused.error()), "cancelled");
    // The refused attach never reached the stream, so addCalls stays at the first attach.
    EXPECT_EQ(stream->addCalls, 1);
    // Detaching is passed on in any state.
    EXPECT_TRUE(session->removeSegmentWriter(writer).hasValue());
    EXPECT_TRUE(stream->attached.empty());
}

} // namespace
} // namespace vimble::test
