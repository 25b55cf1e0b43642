/*
 * Tests RecordingSegment against a fake screen stream. Start attaches a writer, then waits for
 * both the stream start and the writer's start report. Finish detaches the writer and waits for
 * its finished report. Outcomes come back as text through the fixture's run helper ("ok", an error
 * name, "waiting" or "cancellation"). Failures the segment reports through onFailure are gathered
 * in segmentFailures and checked separately from the task outcomes.
 */
#include "VimbleRecording/RecordingSegment.h"

#include "RecordingFixture.h"

namespace vimble::test {
namespace {

using namespace std::chrono_literals;
using State = RecordingStreamSession::State;

class RecordingSegmentTest : public RecordingFixture {
public: // the case tables act on the fixture
    std::shared_ptr<RecordingSegment> makeSegment(const char* path = "0.mp4") {
        auto made = RecordingSegment::create(session, nullptr, path, clock);
        // Segment reports go to segmentFailures, kept apart from the session's failures.
        made->onFailure = [this](RecordingFailure f) { segmentFailures.push_back(describe(f)); };
        return made;
    }
    TaskHandle<std::string> start(const std::shared_ptr<RecordingSegment>& s,
                                  CancellationToken token = {}) {
        return run([s, token] { return s->start(token); });
    }
    TaskHandle<std::string> finish(const std::shared_ptr<RecordingSegment>& s) {
        return run([s] { return s->finish(); });
    }
    // Writers are indexed in creation order; at() throws on an index that has no writer yet.
    FakeSegmentWriter& writer(std::size_t index = 0) { return *stream->writers.at(index); }

    // A segment whose writer has started, on a running session.
    std::shared_ptr<RecordingSegment> recording() {
        // Full start: the stream start completes, then the writer reports it has started.
        auto s = makeSegment();
        auto started = start(s);
        stream->completeStart();
        writer().reportStarted();
        settle();
        EXPECT_EQ(outcome(started), "ok");
        return s;
    }

    std::vector<std::string> segmentFailures;
};

TEST_F(RecordingSegmentTest, StartWaitsForTheWriterAndFinishForTheFile) {
    auto s = makeSegment();
    auto started = start(s);
    EXPECT_EQ(stream->startCalls, 1);
    EXPECT_EQ(stream->writers.at(0)->name(), QByteArray("0.mp4"));
    stream->completeStart();
    settle();
    EXPECT_EQ(outcome(started), "waiting"); // the stream runs, but no frame is on disk yet
    writer().reportStarted();
    settle();
    EXPECT_EQ(outcome(started), "ok");

    // No timer runs while recording.
    clock.advance(60s);
    EXPECT_TRUE(segmentFailures.empty());

    auto finished = finish(s);
    EXPECT_TRUE(stream->attached.empty());
    writer().reportFinished();
    settle();
    EXPECT_EQ(outcome(finished), "ok");
    EXPECT_EQ(outcome(finish(s)), "ok"); // the stored outcome, at once
    // Two finish calls lead to only one detach.
    EXPECT_EQ(stream->removeCalls, 1);
}

TEST_F(RecordingSegmentTest, FailuresAndWhoHearsOfThem) {
    struct Case {
        const char* name;
        std::function<void(RecordingSegmentTest&)> act;
        std::string start;
        std::string finish;
        std::vector<std::string> failures;
    };
    // In each case, start and finish give the same outcome, and the failure is reported exactly
    // once.
    const Case cases[] = {
        {"stream cannot start",
         [](RecordingSegmentTest& t) {
             t.stream->completeStart(streamError(ScreenStreamErrorCode::unknownDisplay));
         },
         "stream:unknownDisplay",
         "stream:unknownDisplay",
         {"stream:unknownDisplay"}},
        {"no start report in time",
         [](RecordingSegmentTest& t) {
             t.stream->completeStart();
             t.settle();
             // 20s passes the deadline for the writer's start report.
             t.clock.advance(20s);
         },
         "callbackDeadline",
         "callbackDeadline",
         {"callbackDeadline"}},
        {"finished without a start report",
         [](RecordingSegmentTest& t) {
             t.stream->completeStart();
             // A finished report before any started report means nothing was recorded.
             t.writer().reportFinished();
         },
         "noFrames",
         "noFrames",
         {"noFrames"}},
        {"writer fails",
         [](RecordingSegmentTest& t) {
             t.stream->completeStart();
             t.writer().reportFailed(streamError(ScreenStreamErrorCode::mediaFailed));
         },
         "stream:mediaFailed",
         "stream:mediaFailed",
         {"stream:mediaFailed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Pending answers let the previous case's tasks end before a fresh stream and session
        // replace them.
        answerPending();
        stream = std::make_shared<FakeScreenStream>();
        session = RecordingStreamSession::create(stream, executor);
        segmentFailures.clear();
        auto s = makeSegment();
        auto started = start(s);
        c.act(*this);
        settle();
        EXPECT_EQ(outcome(started), c.start);
        const int removesBefore = stream->removeCalls;
        EXPECT_EQ(outcome(finish(s)), c.finish);
        EXPECT_EQ(stream->removeCalls, removesBefore); // answered from the stored outcome
        EXPECT_EQ(segmentFailures, c.failures);
    }
}

TEST_F(RecordingSegmentTest, AttachFailureThrowsAndFinishRunsOutOfTime) {
    stream->addError = streamError(ScreenStreamErrorCode::outputExists);
    auto s = makeSegment();
    // An attach error fails the start without a failure report and before the stream is started.
    EXPECT_EQ(outcome(start(s)), "stream:outputExists");
    EXPECT_TRUE(segmentFailures.empty());
    EXPECT_EQ(stream->startCalls, 0);
    auto finished = finish(s);
    // Finish then waits for a report that never comes and reports the deadline.
    clock.advance(20s);
    EXPECT_EQ(outcome(finished), "callbackDeadline");
    EXPECT_EQ(segmentFailures, std::vector<std::string>{"callbackDeadline"});
}

TEST_F(RecordingSegmentTest, LateStartReportAfterDeadlineStopsTheSession) {
    auto s = makeSegment();
    auto started = start(s);
    stream->completeStart();
    settle();
    clock.advance(20s);
    EXPECT_EQ(outcome(started), "callbackDeadline");
    // A start report that arrives after the deadline detaches the writer and stops the session.
    writer().reportStarted();
    settle();
    EXPECT_TRUE(stream->attached.empty());
    EXPECT_EQ(session->state(), State::stopping);
    stream->completeStop();
    settle();
    EXPECT_EQ(session->state(), State::stopped);
}

TEST_F(RecordingSegmentTest, FinishOnStoppedSessionWaitsForTheReportWithoutDetaching) {
    auto s = recording();
    auto stop = stopSession();
    stream->completeStop();
    settle();
    auto finished = finish(s);
    // On a stopped session, finish does not call remove; it only waits until the deadline.
    EXPECT_EQ(stream->removeCalls, 0);
    EXPECT_FALSE(s->isAttached());
    clock.advance(20s);
    EXPECT_EQ(outcome(finished), "callbackDeadline");
}

TEST_F(RecordingSegmentTest, DetachFailureEndsFinish) {
    auto s = recording();
    stream->removeError = streamError(ScreenStreamErrorCode::notRunning);
    EXPECT_EQ(outcome(finish(s)), "stream:notRunning");
    EXPECT_EQ(segmentFailures, std::vector<std::string>{"stream:notRunning"});
}

TEST_F(RecordingSegmentTest, FinishNeverStartedIsOutputFailure) {
    auto s = makeSegment();
    // Finishing a segment that never started gives outputFailure, which is reported nowhere else.
    EXPECT_EQ(outcome(finish(s)), "outputFailure");
    EXPECT_TRUE(segmentFailures.empty());
}

TEST_F(RecordingSegmentTest, CancellingTheStartingTaskStopsTheSessionQuietly) {
    auto s = makeSegment();
    CancellationSource source;
    auto started = start(s, source.token());
    stream->completeStart();
    settle();
    // Cancelling detaches the writer and stops the session without reporting a failure; a later
    // finish returns the stored cancellation.
    source.cancel();
    settle();
    EXPECT_EQ(outcome(started), "cancellation");
    EXPECT_TRUE(stream->attached.empty());
    stream->completeStop();
    settle();
    EXPECT_EQ(session->state(), State::stopped);
    EXPECT_TRUE(segmentFailures.empty());
    EXPECT_EQ(outcome(finish(s)), "cancellation");
}

TEST_F(RecordingSegmentTest, CancelKeepsACompletedOutcomeAndStillStops) {
    auto s = recording();
    auto finished = finish(s);
    writer().reportFinished();
    settle();
    EXPECT_EQ(outcome(finished), "ok");
    // Cancelling after a completed finish still stops the stream once, but keeps the "ok" outcome.
    startTask([s]() -> QCoro::Task<> { co_await s->cancel(); }, executor);
    settle();
    EXPECT_EQ(stream->stopCalls, 1);
    EXPECT_EQ(outcome(finish(s)), "ok");
}

TEST_F(RecordingSegmentTest, SecondSegmentOnARunningSessionWaitsOnlyForItsWriter) {
    auto first = recording();
    finish(first);
    writer(0).reportFinished();
    settle();
    auto second = makeSegment("1.mp4");
    auto started = start(second);
    // The running stream is reused, so the second start waits only for writer 1's report.
    EXPECT_EQ(stream->startCalls, 1);
    EXPECT_EQ(outcome(started), "waiting");
    writer(1).reportStarted();
    settle();
    EXPECT_EQ(outcome(started), "ok");
}

} // namespace
} // namespace vimble::test
