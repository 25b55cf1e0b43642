/*
 * Tests RecordingAssembler::assemble, which joins recorded segment files into one movie, along
 * with two helpers it relies on, isPlayableMovie and segmentOffset. Segments are generated by
 * ffmpeg through SegmentFixture. Each join runs one of two ways: on the main event loop through
 * join(), or step by step through DrivenJoin, whose manual executor and fake clock let a test act
 * between steps and skip waits. The output is then read back with readMovie and decodeErrors. The
 * tests check timestamps, copied payloads, audio filling and cutting, refusals, cancellation, and
 * that a failed join leaves no file of its own behind.
 */
#include "Platform/Media/RecordingAssembler.h"
#include "Platform/Async/BlockingWait.h"
#include "Platform/Async/FakeContinuousClock.h"
#include "Platform/Media/PlayableMovie.h"
#include "Platform/Media/RecordingSegment.h"

#include "SegmentFixture.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimble {
namespace {

namespace fs = std::filesystem;
using test::SegmentSpec;

constexpr double kVideoFrameSeconds = 0.04;
// One AAC frame is 1024 samples, which at the fixture's 48 kHz is about 21.3 ms. The audio tests
// use it as the tolerance for gaps and start positions.
constexpr double kAudioFrameSeconds = 1024.0 / 48000.0;

// assemble takes QUrls, so every path is turned into a local-file URL.
QUrl urlOf(const fs::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

// A join driven by hand: its pool steps resume through a manual executor and its waits run on a
// fake clock, so a test sees every step and no wait takes real time.
class DrivenJoin {
public:
    // The join starts here and is kept in m_collecting for as long as this object lives.
    DrivenJoin(const std::vector<fs::path>& segments, const fs::path& output) {
        QList<QUrl> urls;
        for (const fs::path& path : segments) {
            urls.append(urlOf(path));
        }
        // Passing the token, the fake clock and the manual executor means cancel() reaches the
        // join, its waits sleep on m_clock, and its steps are queued on m_executor.
        m_collecting = collect(RecordingAssembler::assemble(urls, urlOf(output), m_source.token(),
                                                            m_clock, m_executor));
    }

    // Runs the join until it ends, calling `step` after each job; a wait passes at once. False when
    // it has not ended after `limit` of real time (a pool step that hangs).
    bool run(const std::function<void()>& step = {},
             std::chrono::seconds limit = std::chrono::seconds(60)) {
        // A real-time deadline, because the fake clock cannot show a pool step that never returns.
        const auto giveUp = std::chrono::steady_clock::now() + limit;
        while (!m_done && std::chrono::steady_clock::now() < giveUp) {
            // Jobs take priority, and `step` runs after each one, so a test can look at the disk
            // between steps.
            if (m_executor.runOne()) {
                if (step) {
                    step();
                }
            } else if (m_clock.sleeperCount() > 0) {
                // Nothing is queued but something sleeps, so the clock jumps straight to the
                // earliest deadline. A three-second patience therefore passes in no real time, and
                // waited() still reports three seconds.
                m_clock.advanceTo(m_clock.nextDeadline());
            } else {
                // Nothing is queued and nothing sleeps, so work must be running on another thread.
                // Poll again shortly.
                std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a pool step runs
            }
        }
        // False means the real-time limit ran out before collect finished.
        return m_done;
    }

    // Runs until the join waits on the clock (a segment that is not there yet).
    bool runUntilWaiting() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The loop stops as soon as something sleeps on the clock, without advancing it, so the
        // test can act while the join is still waiting.
        while (!m_done && m_clock.sleeperCount() == 0 &&
               std::chrono::steady_clock::now() < giveUp) {
            if (!m_executor.runOne()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // True only when the join is waiting; false when it ended or the minute ran out.
        return m_clock.sleeperCount() > 0;
    }

    void cancel() { m_source.cancel(); }
    [[nodiscard]] bool done() const { return m_done; }
    [[nodiscard]] bool cancelled() const { return m_cancelled; }
    [[nodiscard]] const std::optional<AssemblyResult>& result() const { return m_result; }
    // Measured in fake time from construction, which moves only through advanceTo in run().
    [[nodiscard]] ContinuousDuration waited() const { return m_clock.now() - m_start; }

private:
    // Stores either the join's result or the fact that it was cancelled; in both cases it then
    // marks the join done.
    QCoro::Task<> collect(QCoro::Task<AssemblyResult> join) {
        try {
            m_result = co_await join;
        } catch (const CancellationError&) {
            m_cancelled = true;
        }
        // m_done is the exit condition of both run loops.
        m_done = true;
    }

    ManualExecutor m_executor;
    // The clock is built from the executor, so it must be declared after it. m_start reads the
    // clock, so it must come after the clock.
    FakeContinuousClock m_clock{m_executor};
    ContinuousInstant m_start = m_clock.now();
    CancellationSource m_source;
    std::optional<AssemblyResult> m_result;
    bool m_cancelled = false;
    bool m_done = false;
    // Declared last, so it is destroyed first, before the fields that collect writes to.
    QCoro::Task<> m_collecting;
};

// gtest builds the fixture anew for each test, so every test gets its own temporary directory and
// output path.
class RecordingAssemblerTest : public testing::Test {
protected:
    fs::path segment(const char* name, const SegmentSpec& spec) {
        const fs::path path = m_dir / name;
        test::makeSegment(path, spec);
        return path;
    }

    // A join on the main thread's event loop and the real clock, as the application runs it.
    AssemblyResult join(const std::vector<fs::path>& segments) {
        QList<QUrl> urls;
        for (const fs::path& path : segments) {
            urls.append(urlOf(path));
        }
        // No clock or executor is passed, so the join uses the real ones, and waitBlocking holds
        // the test until the task ends.
        return waitBlocking(RecordingAssembler::assemble(urls, urlOf(m_out)));
    }

    fs::path m_dir = test::makeTempDir("assembler");
    fs::path m_out = m_dir / "assembled.mp4";
};

struct EncodingCase {
    const char* name;
    bool bFrames;
    bool fragmented;
};

class JoinEncodingTest : public RecordingAssemblerTest,
                         public testing::WithParamInterface<EncodingCase> {};

// Three segments of 2, 3 and 4 seconds must join back to back, whatever the B-frame and
// fragmentation settings.
TEST_P(JoinEncodingTest, SegmentsFollowEachOtherAndDecodeCleanly) {
    const EncodingCase& encoding = GetParam();
    std::vector<fs::path> segments;
    // The names come out as segment2.mp4, segment3.mp4 and segment4.mp4.
    for (double seconds : {2.0, 3.0, 4.0}) {
        const std::string name = "segment" + std::to_string(static_cast<int>(seconds)) + ".mp4";
        segments.push_back(segment(name.c_str(), {.videoSeconds = seconds,
                                                  .bFrames = encoding.bFrames,
                                                  .fragmented = encoding.fragmented}));
    }

    ASSERT_EQ(join(segments), AssemblyResult());

    EXPECT_EQ(test::decodeErrors(m_out), QString());
    const test::MovieFacts movie = test::readMovie(m_out);
    // 2 + 3 + 4 = 9 seconds at 25 fps gives 225 video frames.
    EXPECT_EQ(movie.video.size(), 9u * 25u);
    const std::vector<double> starts = movie.keyframeSeconds();
    // The fixture gives each segment a single keyframe, so keyframes mark where segments start: at
    // 0, 2 and 2 + 3 = 5 seconds.
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_NEAR(starts[0], 0.0, 0.001);
    EXPECT_NEAR(starts[1], 2.0, 0.001);
    EXPECT_NEAR(starts[2], 5.0, 0.001);
    EXPECT_NEAR(movie.videoEndSeconds(), 9.0, 0.001);
    ASSERT_EQ(movie.audio.size(), 1u);
    // Audio may not run past the video's 9-second end.
    EXPECT_LE(movie.audio[0].back().endSeconds, 9.0 + 0.001);
    // readMovie reports whether the index box comes before the media data.
    EXPECT_TRUE(movie.moovBeforeMdat);
}

INSTANTIATE_TEST_SUITE_P(Encodings, JoinEncodingTest,
                         testing::Values(EncodingCase{"plain", false, false},
                                         EncodingCase{"plain with B-frames", true, false},
                                         EncodingCase{"fragmented", false, true},
                                         EncodingCase{"fragmented with B-frames", true, true}),
                         test::caseName);

// A join of one segment copies its video packets byte for byte and keeps its length.
TEST_F(RecordingAssemblerTest, OneSegmentKeepsItsSamples) {
    const fs::path only = segment("only.mp4", {.videoSeconds = 2, .bFrames = true});

    ASSERT_EQ(join({only}), AssemblyResult());

    const test::MovieFacts source = test::readMovie(only);
    const test::MovieFacts joined = test::readMovie(m_out);
    EXPECT_EQ(joined.videoPayloads, source.videoPayloads);
    EXPECT_NEAR(joined.videoEndSeconds(), source.videoEndSeconds(), 0.001);
}

// The first segment's timestamps are shifted by 0.5 s. The join still starts at 0, and the next
// segment follows at 2 s, not 2.5 s.
TEST_F(RecordingAssemblerTest, EmptyEditAtTheStartLeavesNoGap) {
    const fs::path late = segment("late.mp4", {.videoSeconds = 2, .startOffsetSeconds = 0.5});
    const fs::path next = segment("next.mp4", {.videoSeconds = 1});

    ASSERT_EQ(join({late, next}), AssemblyResult());

    const test::MovieFacts movie = test::readMovie(m_out);
    const std::vector<double> starts = movie.keyframeSeconds();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(starts[0], 0.0, 0.001);
    EXPECT_NEAR(starts[1], 2.0, 0.001);
    EXPECT_NEAR(movie.videoEndSeconds(), 3.0, 0.001);
}

// The middle segment has no audio. Its 3-second stretch must be filled with short audio frames,
// and the third segment's audio must be copied unchanged from 5 s on.
TEST_F(RecordingAssemblerTest, SegmentWithoutAudioKeepsLaterAudioInStep) {
    const fs::path first = segment("first.mp4", {.videoSeconds = 2, .bFrames = true});
    const fs::path silent =
        segment("silent.mp4", {.videoSeconds = 3, .audioTracks = 0, .bFrames = true});
    const fs::path third = segment("third.mp4", {.videoSeconds = 4, .bFrames = true});

    ASSERT_EQ(join({first, silent, third}), AssemblyResult());

    EXPECT_EQ(test::decodeErrors(m_out), QString());
    const test::MovieFacts movie = test::readMovie(m_out);
    const std::vector<double> starts = movie.keyframeSeconds();
    ASSERT_EQ(starts.size(), 3u);
    ASSERT_EQ(movie.audio.size(), 1u);
    const auto& audio = movie.audio[0];
    // No hole that a player would close up: the silent stretch holds audio frames too, each about
    // one frame long (one sample stretched over the gap is no silence to players and editors; the
    // last silent frame may take up what is left of the gap).
    for (size_t i = 1; i < audio.size(); ++i) {
        // Between any two neighbouring packets there is less than one frame (about 21 ms) of gap.
        EXPECT_LT(audio[i].ptsSeconds - audio[i - 1].endSeconds, kAudioFrameSeconds)
            << "at " << audio[i].ptsSeconds;
    }
    for (const test::PacketFacts& packet : audio) {
        // No packet lasts as long as two frames.
        EXPECT_LT(packet.endSeconds - packet.ptsSeconds, 2 * kAudioFrameSeconds)
            << "at " << packet.ptsSeconds;
    }
    // The third segment's audio comes whole and starts with its video.
    const test::MovieFacts source = test::readMovie(third);
    std::vector<QByteArray> expected;
    for (size_t i = 0; i < source.audio[0].size(); ++i) {
        // The expected payloads are the third segment's packets with a non-negative timestamp that
        // end inside its 4-second video (with 1 ms of slack).
        if (source.audio[0][i].ptsSeconds >= 0 && source.audio[0][i].endSeconds <= 4.001) {
            expected.push_back(source.audioPayloads[0][i]);
        }
    }
    ASSERT_GE(movie.audioPayloads[0].size(), expected.size());
    // Those payloads must be the last ones of the joined track, so they begin at this index.
    const size_t firstOfThird = movie.audioPayloads[0].size() - expected.size();
    EXPECT_EQ(std::vector<QByteArray>(movie.audioPayloads[0].begin() + firstOfThird,
                                      movie.audioPayloads[0].end()),
              expected);
    // The third segment's audio starts within one frame of its keyframe at 5 s.
    EXPECT_NEAR(audio[firstOfThird].ptsSeconds, starts[2], kAudioFrameSeconds);
}

// The first segment has two audio tracks and the second has one. Both tracks are kept, but only
// the first continues into the second segment.
TEST_F(RecordingAssemblerTest, LaterSegmentWithFewerAudioTracksFillsOnlyTheFirst) {
    const fs::path two = segment("two.mp4", {.videoSeconds = 2, .audioTracks = 2});
    const fs::path one = segment("one.mp4", {.videoSeconds = 2, .audioTracks = 1});

    ASSERT_EQ(join({two, one}), AssemblyResult());

    EXPECT_EQ(test::decodeErrors(m_out), QString());
    const test::MovieFacts movie = test::readMovie(m_out);
    ASSERT_EQ(movie.audio.size(), 2u);
    // Track 0 goes past 3.5 of the 4 seconds, so the second segment's audio landed in it.
    EXPECT_GT(movie.audio[0].back().ptsSeconds, 3.5);
    // Track 1 stops at the first segment's 2-second end, less than two frames short of it.
    EXPECT_LE(movie.audio[1].back().endSeconds, 2.0 + 0.001);
    EXPECT_GT(movie.audio[1].back().endSeconds, 2.0 - 2 * kAudioFrameSeconds);
}

// The first segment's audio runs 1.5 s past its 2-second video. That excess is dropped, so the
// next segment's audio starts at 2 s and everything ends by 3 s.
TEST_F(RecordingAssemblerTest, AudioPastTheVideoSpanIsCut) {
    const fs::path longAudio =
        segment("long.mp4", {.videoSeconds = 2, .audioSeconds = 3.5, .bFrames = true});
    const fs::path next = segment("next.mp4", {.videoSeconds = 1, .bFrames = true});

    ASSERT_EQ(join({longAudio, next}), AssemblyResult());

    EXPECT_EQ(test::decodeErrors(m_out), QString());
    const test::MovieFacts movie = test::readMovie(m_out);
    ASSERT_EQ(movie.audio.size(), 1u);
    const auto& audio = movie.audio[0];
    // The first packet at or after 2 s should be the first one of the second segment.
    const auto second = std::find_if(audio.begin(), audio.end(), [](const test::PacketFacts& p) {
        return p.ptsSeconds >= 2.0 - 0.001;
    });
    ASSERT_NE(second, audio.end());
    ASSERT_NE(second, audio.begin());
    EXPECT_LE(std::prev(second)->endSeconds, 2.0 + 0.001);
    EXPECT_NEAR(second->ptsSeconds, 2.0, kAudioFrameSeconds);
    EXPECT_LE(audio.back().endSeconds, 3.0 + 0.001);
}

struct RefusalCase {
    const char* name;
    std::vector<SegmentSpec> segments;
    RecordingAssemblyError error;
};

class JoinRefusalTest : public RecordingAssemblerTest,
                        public testing::WithParamInterface<RefusalCase> {};

// Each refusal case must return its error and leave no output file.
TEST_P(JoinRefusalTest, RefusesAndWritesNothing) {
    std::vector<fs::path> segments;
    for (const SegmentSpec& spec : GetParam().segments) {
        // Segments are named by index: segment0.mp4, segment1.mp4 and so on.
        const std::string name = "segment" + std::to_string(segments.size()) + ".mp4";
        segments.push_back(segment(name.c_str(), spec));
    }

    EXPECT_EQ(join(segments), AssemblyFailure(GetParam().error));
    EXPECT_FALSE(fs::exists(m_out));
}

// An empty list, or a segment with no video, gives noFrames. A second segment 176 pixels wide, or
// one encoded with B-frames after one without, gives outputFailure.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinRefusalTest,
    testing::Values(RefusalCase{"no segments", {}, RecordingAssemblyError::noFrames},
                    RefusalCase{"a segment without video",
                                {SegmentSpec{}, SegmentSpec{.videoSeconds = 0, .audioSeconds = 2}},
                                RecordingAssemblyError::noFrames},
                    RefusalCase{"different picture sizes",
                                {SegmentSpec{}, SegmentSpec{.width = 176}},
                                RecordingAssemblyError::outputFailure},
                    RefusalCase{"different codec headers",
                                {SegmentSpec{}, SegmentSpec{.bFrames = true}},
                                RecordingAssemblyError::outputFailure}),
    test::caseName);

// An output path that already exists makes the join fail with EEXIST, and the file's contents are
// not touched.
TEST_F(RecordingAssemblerTest, ExistingOutputIsLeftUntouched) {
    const fs::path only = segment("only.mp4", {});
    std::ofstream(m_out) << "keep me";

    const AssemblyResult result = join({only});

    ASSERT_FALSE(result.hasValue());
    const auto* error = std::get_if<MediaError>(&result.error());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, AVERROR(EEXIST));
    std::ifstream in(m_out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

// The second segment is missing when the join starts. It shows up while the join waits, and the
// join then goes on to read it.
TEST_F(RecordingAssemblerTest, SegmentThatAppearsLateIsStillRead) {
    const fs::path first = segment("first.mp4", {});
    const fs::path staged = segment("staged.mp4", {});
    const fs::path late = m_dir / "late.mp4";
    DrivenJoin join({first, late}, m_out);

    ASSERT_TRUE(join.runUntilWaiting());
    // A rename within one directory is atomic, so the join never sees a half-written segment.
    fs::rename(staged, late);
    ASSERT_TRUE(join.run());

    EXPECT_EQ(join.result(), AssemblyResult());
    // 100 frames at the fixture's 25 fps: four seconds from the two segments together.
    EXPECT_EQ(test::readMovie(m_out).video.size(), 100u);
}

// The join waits for a missing segment for three seconds of clock time, then fails with ENOENT and
// writes nothing.
TEST_F(RecordingAssemblerTest, SegmentThatNeverAppearsFailsAfterThreeSeconds) {
    const fs::path first = segment("first.mp4", {});
    DrivenJoin join({first, m_dir / "missing.mp4"}, m_out);

    ASSERT_TRUE(join.run());

    EXPECT_EQ(join.result(), AssemblyResult(mediaError(AVERROR(ENOENT))));
    // The bounds are in fake time: the patience ends between 3 and 3.1 seconds.
    EXPECT_GE(join.waited(), std::chrono::seconds(3));
    EXPECT_LE(join.waited(), std::chrono::milliseconds(3100));
    EXPECT_FALSE(fs::exists(m_out));
}

// A file the demuxer would block on (a FIFO waits for a writer) or a link is no segment: it
// fails within the segment's patience instead of hanging the join and its cancellation.
TEST_F(RecordingAssemblerTest, SegmentThatIsNoRegularFileFailsWithoutHanging) {
    const fs::path first = segment("first.mp4", {});
    const fs::path fifo = m_dir / "fifo.mp4";
    // A FIFO with no writer: opening or reading it from the demuxer would block.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path link = m_dir / "link.mp4";
    // The link points at a valid segment, yet it must still be refused.
    fs::create_symlink(first, link);

    for (const fs::path& odd : {fifo, link}) {
        SCOPED_TRACE(odd.filename().string());
        DrivenJoin join({first, odd}, m_out);
        // Ten seconds of real time. Anything longer counts as a hang.
        if (!join.run({}, std::chrono::seconds(10))) {
            ADD_FAILURE() << "the join hangs";
            // Writers give a blocked reader its end of file until the join gives up.
            while (!join.run({}, std::chrono::seconds(0))) {
                // Opening for writing with O_NONBLOCK fails while nobody is reading, hence the
                // check. Opening and closing it gives a blocked reader its end of file.
                const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) {
                    ::close(writer);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        // The join ended with a result rather than a cancellation, and that result is a failure.
        ASSERT_TRUE(join.result().has_value());
        EXPECT_FALSE(join.result()->hasValue());
        EXPECT_FALSE(fs::exists(m_out));
    }
}

// isPlayableMovie turns away a FIFO and a symlink just like the join does. It runs on its own
// thread so a hang can be seen and then released.
TEST_F(RecordingAssemblerTest, MovieThatIsNoRegularFileIsNoPlayableMovie) {
    const fs::path movie = segment("movie.mp4", {});
    ASSERT_TRUE(isPlayableMovie(QString::fromStdString(movie)));
    const fs::path fifo = m_dir / "fifo.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path link = m_dir / "link.mp4";
    fs::create_symlink(movie, link);

    for (const fs::path& odd : {fifo, link}) {
        SCOPED_TRACE(odd.filename().string());
        auto checked = std::async(std::launch::async,
                                  [&] { return isPlayableMovie(QString::fromStdString(odd)); });
        if (checked.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the check hangs";
            // The same unblocking as above, repeated until the check returns.
            while (checked.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
                const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) {
                    ::close(writer);
                }
            }
        }
        EXPECT_FALSE(checked.get());
    }
}

// What a crash during recording leaves: the last segment cut anywhere. The join ends it at its
// last whole packet, and the movie decodes cleanly.
struct CutCase {
    const char* name;
    double keptFraction;
};

class CutSegmentTest : public RecordingAssemblerTest,
                       public testing::WithParamInterface<CutCase> {};

// The second fragmented segment is cut to a fraction of its size. The join must still succeed and
// end somewhere inside that segment's 2 seconds.
TEST_P(CutSegmentTest, JoinEndsAtTheLastWholePacket) {
    const fs::path first = segment("first.mp4", {.videoSeconds = 2, .fragmented = true});
    const fs::path cut = segment("cut.mp4", {.videoSeconds = 2, .fragmented = true});
    const auto size = fs::file_size(cut);
    // For example, a 300000-byte file with a third kept is cut to 100000 bytes.
    fs::resize_file(
        cut, static_cast<std::uintmax_t>(static_cast<double>(size) * GetParam().keptFraction));

    ASSERT_EQ(join({first, cut}), AssemblyResult());

    EXPECT_EQ(test::decodeErrors(m_out), QString());
    const test::MovieFacts movie = test::readMovie(m_out);
    // The movie ends after the first segment's 2 s and no later than 4 s.
    EXPECT_GT(movie.videoEndSeconds(), 2.0);
    EXPECT_LE(movie.videoEndSeconds(), 4.0 + 1e-6);
    ASSERT_EQ(movie.audio.size(), 1u);
    ASSERT_FALSE(movie.audio[0].empty());
    // Audio may not outlast the shortened video.
    EXPECT_LE(movie.audio[0].back().endSeconds, movie.videoEndSeconds() + 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutSegmentTest,
                         testing::Values(CutCase{"a third kept", 1.0 / 3},
                                         CutCase{"half kept", 0.5},
                                         CutCase{"two thirds kept", 2.0 / 3},
                                         CutCase{"last bytes missing", 0.999}),
                         test::caseName);

// Cancelling during the wait for a missing segment ends the join well before its three seconds,
// with no output file.
TEST_F(RecordingAssemblerTest, CancellingWhileWaitingForASegmentWritesNothing) {
    const fs::path first = segment("first.mp4", {});
    DrivenJoin join({first, m_dir / "missing.mp4"}, m_out);

    ASSERT_TRUE(join.runUntilWaiting());
    // The join is left waiting, unadvanced, when it is cancelled, so run() sees it end without
    // jumping the clock.
    join.cancel();
    ASSERT_TRUE(join.run());

    EXPECT_TRUE(join.cancelled());
    EXPECT_LT(join.waited(), std::chrono::seconds(1));
    EXPECT_FALSE(fs::exists(m_out));
}

// Once the output file exists, cancelling must remove it.
TEST_F(RecordingAssemblerTest, CancellingWhileCopyingRemovesThePartialMovie) {
    const std::vector<fs::path> segments{segment("a.mp4", {.videoSeconds = 2}),
                                         segment("b.mp4", {.videoSeconds = 2})};
    DrivenJoin join(segments, m_out);
    bool movieExistedWhenCancelled = false;

    // Cancelled as soon as the movie has been started: the copy steps come after.
    ASSERT_TRUE(join.run([&] {
        // The flag makes sure cancel() is called only once, at the first step after the file
        // appears.
        if (!movieExistedWhenCancelled && fs::exists(m_out)) {
            movieExistedWhenCancelled = true;
            join.cancel();
        }
    }));

    EXPECT_TRUE(join.cancelled());
    EXPECT_TRUE(movieExistedWhenCancelled);
    EXPECT_FALSE(fs::exists(m_out));
}

// Another file put at the output's path while the join runs is not ours: a failed join removes
// only the file it made, even when the other file is on the same device or got its number.
TEST_F(RecordingAssemblerTest, FailedJoinNeverRemovesAFileThatReplacedItsOutput) {
    const std::vector<fs::path> segments{segment("a.mp4", {.videoSeconds = 2}),
                                         segment("b.mp4", {.videoSeconds = 2})};
    const fs::path theirs = m_dir / "theirs.mp4";
    DrivenJoin join(segments, m_out);
    bool replaced = false;

    ASSERT_TRUE(join.run([&] {
        if (!replaced && fs::exists(m_out)) {
            std::ofstream(theirs) << "their movie";
            fs::rename(theirs, m_out);
            replaced = true;
            // The cancel makes the join fail and clean up, and the test then checks that their
            // file survives that cleanup.
            join.cancel();
        }
    }));

    EXPECT_TRUE(join.cancelled());
    ASSERT_TRUE(replaced);
    std::ifstream in(m_out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "their movie");
}

// After the co_await, code runs on the main thread of the application again.
TEST_F(RecordingAssemblerTest, JoinOnTheEventLoopResumesOnTheMainThread) {
    const fs::path only = segment("only.mp4", {});
    const QList<QUrl> segments{urlOf(only)};
    QThread* resumedOn = nullptr;
    auto joinAndNote = [&]() -> QCoro::Task<AssemblyResult> {
        AssemblyResult result = co_await RecordingAssembler::assemble(segments, urlOf(m_out));
        // The thread is noted right after the resume, in the caller's own coroutine.
        resumedOn = QThread::currentThread();
        co_return result;
    };

    EXPECT_EQ(waitBlocking(joinAndNote()), AssemblyResult());
    EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(fs::exists(m_out));
}

struct OffsetCase {
    const char* name;
    std::int64_t cursor;
    std::int64_t spanStart;
    std::vector<StreamSeam> seams;
    std::int64_t offset;
};

class SegmentOffsetTest : public testing::TestWithParam<OffsetCase> {};

// In every case below, the offset is the larger of cursor − spanStart and a value that makes the
// first decode time land just past the last one written.
TEST_P(SegmentOffsetTest, SpanStartsAtTheCursorUnlessDecodeTimesWouldGoBack) {
    EXPECT_EQ(segmentOffset(GetParam().cursor, GetParam().spanStart, GetParam().seams),
              GetParam().offset);
}

// A trace of "would go back": −80 + 2041 = 1961, one more than 1960, while 2000 would give 1920.
// In "latest decides", 1990 + 40 + 1 = 2031 beats both 2000 and the first pair's 1901.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentOffsetTest,
    testing::Values(OffsetCase{"first segment", 0, 0, {}, 0},
                    OffsetCase{"span starting late", 2000, 500, {}, 1500},
                    // B-frames: decoding starts two frames before the span, after the last write.
                    OffsetCase{"decode times already follow", 2000, 0, {{1900, -80}}, 2000},
                    OffsetCase{"decode times would go back", 2000, 0, {{1960, -80}}, 2041},
                    OffsetCase{
                        "the latest stream decides", 2000, 0, {{1900, 0}, {1990, -40}}, 2031}),
    test::caseName);

} // namespace
} // namespace vimble
