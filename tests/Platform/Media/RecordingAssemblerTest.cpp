#include "Platform/Media/RecordingAssembler.h"
#include "Platform/Media/PlayableMovie.h"
#include "Platform/Media/RecordingSegment.h"

#include "SegmentFixture.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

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
constexpr double kAudioFrameSeconds = 1024.0 / 48000.0;

QUrl urlOf(const fs::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

class RecordingAssemblerTest : public testing::Test {
protected:
    fs::path segment(const char* name, const SegmentSpec& spec) {
        const fs::path path = m_dir / name;
        test::makeSegment(path, spec);
        return path;
    }

    AssemblyResult join(const std::vector<fs::path>& segments, const CancelCheck& cancel = {}) {
        QList<QUrl> urls;
        for (const fs::path& path : segments) {
            urls.append(urlOf(path));
        }
        return RecordingAssembler::assemble(urls, urlOf(m_out), cancel);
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

TEST_P(JoinEncodingTest, SegmentsFollowEachOtherAndDecodeCleanly) {
    const EncodingCase& encoding = GetParam();
    std::vector<fs::path> segments;
    for (double seconds : {2.0, 3.0, 4.0}) {
        const std::string name = "segment" + std::to_string(static_cast<int>(seconds)) + ".mp4";
        segments.push_back(segment(name.c_str(), {.videoSeconds = seconds,
                                                  .bFrames = encoding.bFrames,
                                                  .fragmented = encoding.fragmented}));
    }

    ASSERT_EQ(join(segments), std::nullopt);

    EXPECT_EQ(test::decodeErrors(m_out), QString());
    const test::MovieFacts movie = test::readMovie(m_out);
    EXPECT_EQ(movie.video.size(), 9u * 25u);
    const std::vector<double> starts = movie.keyframeSeconds();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_NEAR(starts[0], 0.0, 0.001);
    EXPECT_NEAR(starts[1], 2.0, 0.001);
    EXPECT_NEAR(starts[2], 5.0, 0.001);
    EXPECT_NEAR(movie.videoEndSeconds(), 9.0, 0.001);
    ASSERT_EQ(movie.audio.size(), 1u);
    EXPECT_LE(movie.audio[0].back().endSeconds, 9.0 + 0.001);
    EXPECT_TRUE(movie.moovBeforeMdat);
}

INSTANTIATE_TEST_SUITE_P(Encodings, JoinEncodingTest,
                         testing::Values(EncodingCase{"plain", false, false},
                                         EncodingCase{"plain with B-frames", true, false},
                                         EncodingCase{"fragmented", false, true},
                                         EncodingCase{"fragmented with B-frames", true, true}),
                         test::caseName);

TEST_F(RecordingAssemblerTest, OneSegmentKeepsItsSamples) {
    const fs::path only = segment("only.mp4", {.videoSeconds = 2, .bFrames = true});

    ASSERT_EQ(join({only}), std::nullopt);

    const test::MovieFacts source = test::readMovie(only);
    const test::MovieFacts joined = test::readMovie(m_out);
    EXPECT_EQ(joined.videoPayloads, source.videoPayloads);
    EXPECT_NEAR(joined.videoEndSeconds(), source.videoEndSeconds(), 0.001);
}

TEST_F(RecordingAssemblerTest, EmptyEditAtTheStartLeavesNoGap) {
    const fs::path late = segment("late.mp4", {.videoSeconds = 2, .startOffsetSeconds = 0.5});
    const fs::path next = segment("next.mp4", {.videoSeconds = 1});

    ASSERT_EQ(join({late, next}), std::nullopt);

    const test::MovieFacts movie = test::readMovie(m_out);
    const std::vector<double> starts = movie.keyframeSeconds();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_NEAR(starts[0], 0.0, 0.001);
    EXPECT_NEAR(starts[1], 2.0, 0.001);
    EXPECT_NEAR(movie.videoEndSeconds(), 3.0, 0.001);
}

TEST_F(RecordingAssemblerTest, SegmentWithoutAudioKeepsLaterAudioInStep) {
    const fs::path first = segment("first.mp4", {.videoSeconds = 2, .bFrames = true});
    const fs::path silent =
        segment("silent.mp4", {.videoSeconds = 3, .audioTracks = 0, .bFrames = true});
    const fs::path third = segment("third.mp4", {.videoSeconds = 4, .bFrames = true});

    ASSERT_EQ(join({first, silent, third}), std::nullopt);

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
        EXPECT_LT(audio[i].ptsSeconds - audio[i - 1].endSeconds, kAudioFrameSeconds)
            << "at " << audio[i].ptsSeconds;
    }
    for (const test::PacketFacts& packet : audio) {
        EXPECT_LT(packet.endSeconds - packet.ptsSeconds, 2 * kAudioFrameSeconds)
            << "at " << packet.ptsSeconds;
    }
    // The third segment's audio comes whole and starts with its video.
    const test::MovieFacts source = test::readMovie(third);
    std::vector<QByteArray> expected;
    for (size_t i = 0; i < source.audio[0].size(); ++i) {
        if (source.audio[0][i].ptsSeconds >= 0 && source.audio[0][i].endSeconds <= 4.001) {
            expected.push_back(source.audioPayloads[0][i]);
        }
    }
    ASSERT_GE(movie.audioPayloads[0].size(), expected.size());
    const size_t firstOfThird = movie.audioPayloads[0].size() - expected.size();
    EXPECT_EQ(std::vector<QByteArray>(movie.audioPayloads[0].begin() + firstOfThird,
                                      movie.audioPayloads[0].end()),
              expected);
    EXPECT_NEAR(audio[firstOfThird].ptsSeconds, starts[2], kAudioFrameSeconds);
}

TEST_F(RecordingAssemblerTest, LaterSegmentWithFewerAudioTracksFillsOnlyTheFirst) {
    const fs::path two = segment("two.mp4", {.videoSeconds = 2, .audioTracks = 2});
    const fs::path one = segment("one.mp4", {.videoSeconds = 2, .audioTracks = 1});

    ASSERT_EQ(join({two, one}), std::nullopt);

    EXPECT_EQ(test::decodeErrors(m_out), QString());
    const test::MovieFacts movie = test::readMovie(m_out);
    ASSERT_EQ(movie.audio.size(), 2u);
    EXPECT_GT(movie.audio[0].back().ptsSeconds, 3.5);
    EXPECT_LE(movie.audio[1].back().endSeconds, 2.0 + 0.001);
    EXPECT_GT(movie.audio[1].back().endSeconds, 2.0 - 2 * kAudioFrameSeconds);
}

TEST_F(RecordingAssemblerTest, AudioPastTheVideoSpanIsCut) {
    const fs::path longAudio =
        segment("long.mp4", {.videoSeconds = 2, .audioSeconds = 3.5, .bFrames = true});
    const fs::path next = segment("next.mp4", {.videoSeconds = 1, .bFrames = true});

    ASSERT_EQ(join({longAudio, next}), std::nullopt);

    EXPECT_EQ(test::decodeErrors(m_out), QString());
    const test::MovieFacts movie = test::readMovie(m_out);
    ASSERT_EQ(movie.audio.size(), 1u);
    const auto& audio = movie.audio[0];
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

TEST_P(JoinRefusalTest, RefusesAndWritesNothing) {
    std::vector<fs::path> segments;
    for (const SegmentSpec& spec : GetParam().segments) {
        const std::string name = "segment" + std::to_string(segments.size()) + ".mp4";
        segments.push_back(segment(name.c_str(), spec));
    }

    EXPECT_EQ(join(segments), AssemblyFailure(GetParam().error));
    EXPECT_FALSE(fs::exists(m_out));
}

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

TEST_F(RecordingAssemblerTest, ExistingOutputIsLeftUntouched) {
    const fs::path only = segment("only.mp4", {});
    std::ofstream(m_out) << "keep me";

    const AssemblyResult result = join({only});

    ASSERT_TRUE(result.has_value());
    const auto* error = std::get_if<MediaError>(&*result);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code, AVERROR(EEXIST));
    std::ifstream in(m_out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
}

TEST_F(RecordingAssemblerTest, SegmentThatAppearsLateIsStillRead) {
    const fs::path first = segment("first.mp4", {});
    const fs::path staged = segment("staged.mp4", {});
    const fs::path late = m_dir / "late.mp4";

    auto joined = std::async(std::launch::async, [&] { return join({first, late}); });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    fs::rename(staged, late);

    EXPECT_EQ(joined.get(), std::nullopt);
    EXPECT_EQ(test::readMovie(m_out).video.size(), 100u);
}

TEST_F(RecordingAssemblerTest, SegmentThatNeverAppearsFailsAfterAboutThreeSeconds) {
    const fs::path first = segment("first.mp4", {});
    const auto started = std::chrono::steady_clock::now();

    const AssemblyResult result = join({first, m_dir / "missing.mp4"});

    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result, AssemblyFailure(mediaError(AVERROR(ENOENT))));
    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_FALSE(fs::exists(m_out));
}

// A file the demuxer would block on (a FIFO waits for a writer) or a link is no segment: it
// fails within the segment's patience instead of hanging the join and its cancellation.
TEST_F(RecordingAssemblerTest, SegmentThatIsNoRegularFileFailsWithoutHanging) {
    const fs::path first = segment("first.mp4", {});
    const fs::path fifo = m_dir / "fifo.mp4";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path link = m_dir / "link.mp4";
    fs::create_symlink(first, link);

    for (const fs::path& odd : {fifo, link}) {
        SCOPED_TRACE(odd.filename().string());
        auto joined = std::async(std::launch::async, [&] { return join({first, odd}); });
        if (joined.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the join hangs";
            // Writers give a blocked reader its end of file until the join gives up.
            while (joined.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
                const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (writer >= 0) {
                    ::close(writer);
                }
            }
        }
        EXPECT_TRUE(joined.get().has_value());
        EXPECT_FALSE(fs::exists(m_out));
    }
}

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

TEST_P(CutSegmentTest, JoinEndsAtTheLastWholePacket) {
    const fs::path first = segment("first.mp4", {.videoSeconds = 2, .fragmented = true});
    const fs::path cut = segment("cut.mp4", {.videoSeconds = 2, .fragmented = true});
    const auto size = fs::file_size(cut);
    fs::resize_file(
        cut, static_cast<std::uintmax_t>(static_cast<double>(size) * GetParam().keptFraction));

    ASSERT_EQ(join({first, cut}), std::nullopt);

    EXPECT_EQ(test::decodeErrors(m_out), QString());
    const test::MovieFacts movie = test::readMovie(m_out);
    EXPECT_GT(movie.videoEndSeconds(), 2.0);
    EXPECT_LE(movie.videoEndSeconds(), 4.0 + 1e-6);
    ASSERT_EQ(movie.audio.size(), 1u);
    ASSERT_FALSE(movie.audio[0].empty());
    EXPECT_LE(movie.audio[0].back().endSeconds, movie.videoEndSeconds() + 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutSegmentTest,
                         testing::Values(CutCase{"a third kept", 1.0 / 3},
                                         CutCase{"half kept", 0.5},
                                         CutCase{"two thirds kept", 2.0 / 3},
                                         CutCase{"last bytes missing", 0.999}),
                         test::caseName);

TEST_F(RecordingAssemblerTest, CancellingWhileWaitingForASegmentWritesNothing) {
    const fs::path first = segment("first.mp4", {});
    std::atomic<bool> cancelled = false;
    auto joined = std::async(std::launch::async, [&] {
        return join({first, m_dir / "missing.mp4"}, [&] { return cancelled.load(); });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancelled = true;

    ASSERT_EQ(joined.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(joined.get(), AssemblyFailure(AssemblyCancelled{}));
    EXPECT_FALSE(fs::exists(m_out));
}

TEST_F(RecordingAssemblerTest, CancellingWhileCopyingRemovesThePartialMovie) {
    const std::vector<fs::path> segments{segment("a.mp4", {.videoSeconds = 2}),
                                         segment("b.mp4", {.videoSeconds = 2})};
    int checks = 0;
    ASSERT_EQ(join(segments, [&] { return ++checks < 0; }), std::nullopt);
    fs::remove(m_out);

    // The last checks come from copying the second segment into the movie.
    int remaining = checks;
    bool movieExistedWhenCancelled = false;
    const AssemblyResult result = join(segments, [&] {
        if (--remaining >= 20) {
            return false;
        }
        movieExistedWhenCancelled = movieExistedWhenCancelled || fs::exists(m_out);
        return true;
    });

    EXPECT_EQ(result, AssemblyFailure(AssemblyCancelled{}));
    EXPECT_TRUE(movieExistedWhenCancelled);
    EXPECT_FALSE(fs::exists(m_out));
}

// Another file put at the output's path while the join runs is not ours: a failed join
// removes only the file it made.
TEST_F(RecordingAssemblerTest, FailedJoinNeverRemovesAFileThatReplacedItsOutput) {
    const std::vector<fs::path> segments{segment("a.mp4", {.videoSeconds = 2}),
                                         segment("b.mp4", {.videoSeconds = 2})};
    const fs::path theirs = m_dir / "theirs.mp4";
    bool replaced = false;
    const AssemblyResult result = join(segments, [&] {
        if (!replaced && fs::exists(m_out)) {
            std::ofstream(theirs) << "their movie";
            fs::rename(theirs, m_out);
            replaced = true;
        }
        return replaced;
    });

    EXPECT_EQ(result, AssemblyFailure(AssemblyCancelled{}));
    ASSERT_TRUE(replaced);
    std::ifstream in(m_out);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "their movie");
}

TEST_F(RecordingAssemblerTest, BackgroundJoinReportsOnTheCallersThread) {
    const fs::path only = segment("only.mp4", {});
    QObject receiver;
    std::optional<AssemblyResult> outcome;
    QThread* reportedOn = nullptr;

    const BackgroundAssembly job = BackgroundAssembly::start(
        {urlOf(only)}, urlOf(m_out), &receiver, [&](const AssemblyResult& result) {
            outcome = result;
            reportedOn = QThread::currentThread();
        });
    QEventLoop loop;
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    job.delivered().then(&loop, [&] { loop.quit(); });
    loop.exec();

    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, std::nullopt);
    EXPECT_EQ(reportedOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(fs::exists(m_out));
}

TEST_F(RecordingAssemblerTest, CancelledBackgroundJoinReportsCancellation) {
    const fs::path first = segment("first.mp4", {});
    QObject receiver;
    std::optional<AssemblyResult> outcome;

    const BackgroundAssembly job = BackgroundAssembly::start(
        {urlOf(first), urlOf(m_dir / "missing.mp4")}, urlOf(m_out), &receiver,
        [&](const AssemblyResult& result) { outcome = result; });
    QTimer::singleShot(200, [&] { job.cancel(); });
    QEventLoop loop;
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    job.delivered().then(&loop, [&] { loop.quit(); });
    loop.exec();

    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(*outcome, AssemblyFailure(AssemblyCancelled{}));
    EXPECT_FALSE(fs::exists(m_out));
}

struct OffsetCase {
    const char* name;
    std::int64_t cursor;
    std::int64_t spanStart;
    std::vector<StreamSeam> seams;
    std::int64_t offset;
};

class SegmentOffsetTest : public testing::TestWithParam<OffsetCase> {};

TEST_P(SegmentOffsetTest, SpanStartsAtTheCursorUnlessDecodeTimesWouldGoBack) {
    EXPECT_EQ(segmentOffset(GetParam().cursor, GetParam().spanStart, GetParam().seams),
              GetParam().offset);
}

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
