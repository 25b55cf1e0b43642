// The recording controller end to end through the devtool's record command, in a private X
// session and sound server. The machine may be busy: every wait is on a condition with a generous
// bound, and lengths are checked with the tolerance the stream's pacing allows.

#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/WorkerThread.h"

#include "support/DevtoolRecorder.h"
#include "support/NamedCase.h"
#include "support/ProgramChecks.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <functional>

#include <sys/stat.h>

namespace vimble {
namespace {

using namespace std::chrono_literals;

using test::decodeErrors;
using test::movieSeconds;
using test::ProgramRun;
using test::Recorder;
using test::runProgram;
using test::waitFor;

// The shared bound on program runs, used here for the ffmpeg decode.
constexpr auto kBound = test::kProgramBound;

// Blocks the test thread until BootClock reaches now plus the span.
void pauseFor(ContinuousDuration span) {
    sleepUntilBlocking(BootClock::now() + span);
}

// The colour at the centre of every decoded frame.
QList<QColor> centreColours(const QString& file) {
    // Crops an 8 x 8 block from the middle of each frame and writes it as raw 8-bit RGB. Each
    // frame is therefore 8 × 8 × 3 = 192 bytes, and pixel (4, 4) of the block is sampled.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                  QStringLiteral("-vf"), QStringLiteral("crop=8:8:(iw-8)/2:(ih-8)/2"),
                  QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("rgb24"), QStringLiteral("-")});
    ffmpeg.waitForFinished(int(std::chrono::milliseconds(kBound).count()));
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    QList<QColor> colours;
    constexpr qsizetype frameBytes = 8 * 8 * 3;
    // A trailing partial frame is dropped. No copy is needed here, because each pixel is read
    // while the byte array is still alive.
    for (qsizetype at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        const QImage frame(reinterpret_cast<const uchar*>(bytes.constData() + at), 8, 8, 8 * 3,
                           QImage::Format_RGB888);
        colours << frame.pixelColor(4, 4);
    }
    return colours;
}

// Allows 48 per channel, to cover the encoder's colour rounding. For example, (230, 30, 20) counts
// as near red.
bool near(const QColor& a, const QColor& b) {
    constexpr int tolerance = 48;
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

void setRoot(const char* colour) {
    // An ASSERT in a void helper: a failure returns from this helper only, and the calling test
    // goes on.
    ASSERT_EQ(runProgram(QStringLiteral("xsetroot"),
                         {QStringLiteral("-solid"), QString::fromLatin1(colour)})
                  .exitCode,
              0);
}

class RecordE2ETest : public testing::Test {
protected:
    void SetUp() override {
        // The pointer away from the centre that the frames are judged by.
        runProgram(QStringLiteral("xdotool"),
                   {QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")});
    }
    // Arguments shared by most recorder runs here. The tests append extras such as --countdown or
    // --mic.
    QStringList args(const QStringList& more = {}) const {
        return QStringList{QStringLiteral("--folder"), dir.path(),
                           QStringLiteral("--no-controls")} +
               more;
    }
    // Includes hidden entries and sorts by name, so a hidden workspace left beside the movie would
    // show up in the counts.
    QStringList entries(const QString& path) const {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                    QDir::Name);
    }
    // Path of the single hidden ".Vimble-*" folder, or an empty string if there are none or
    // several.
    QString workspace() const {
        const QStringList found =
            QDir(dir.path()).entryList({QStringLiteral(".Vimble-*")}, QDir::Dirs | QDir::Hidden);
        return found.size() == 1 ? QDir(dir.path()).filePath(found[0]) : QString();
    }
    // Runs the devtool's recovery listing for this folder. Each non-empty output line is expected
    // to be the path of one kept workspace.
    QStringList recovery() const {
        return runProgram(QStringLiteral(VIMBLE_DEVTOOL_PATH),
                          {QStringLiteral("record"), QStringLiteral("recovery"),
                           QStringLiteral("--folder"), dir.path()})
            .out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QTemporaryDir dir;
};

// The root is red while recording, green while paused, and blue after resume. The movie must last
// about four seconds, and no frame may be green.
TEST_F(RecordE2ETest, PausedStretchIsLeftOutOfTheMovie) {
    setRoot("#ff0000");
    Recorder recorder(args({QStringLiteral("--countdown"), QStringLiteral("0")}));
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("state recording"))) << recorder.out();
    pauseFor(2s);
    recorder.send("pause");
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("state paused"))) << recorder.out();
    setRoot("#00ff00");
    pauseFor(3s);
    setRoot("#0000ff");
    recorder.send("resume");
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("state recording"), 2)) << recorder.out();
    pauseFor(2s);
    recorder.send("stop");
    ASSERT_EQ(recorder.finish(), 0) << recorder.out();

    // Only the movie may be left: the hidden workspace must be gone once the run finishes.
    const QStringList names = entries(dir.path());
    ASSERT_EQ(names.size(), 1) << names.join(QLatin1Char(' ')).toStdString();
    const QString movie = QDir(dir.path()).filePath(names[0]);
    EXPECT_TRUE(names[0].startsWith(QStringLiteral("Vimble "))) << names[0].toStdString();
    const QStringList lines = recorder.lines();
    ASSERT_GE(lines.size(), 2);
    // The last two lines name the same path, "stop" and then "finished". The first line reports
    // the preparing state.
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("stop ") + movie) << recorder.out();
    EXPECT_EQ(lines.last(), QStringLiteral("finished ") + movie) << recorder.out();
    EXPECT_EQ(lines.first(), QStringLiteral("state preparing")) << recorder.out();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(movie).constData(), &info), 0);
    // Owner read and write only; nothing for the group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Two seconds before the pause and two after; with the paused three it would be seven. The
    // bound allows for a loaded machine starting the first stretch a little before its report.
    EXPECT_NEAR(movieSeconds(movie), 4.0, 1.0);
    EXPECT_EQ(decodeErrors(movie), QString());

    const QList<QColor> colours = centreColours(movie);
    ASSERT_FALSE(colours.isEmpty());
    EXPECT_TRUE(near(colours.first(), Qt::red)) << colours.first().name().toStdString();
    EXPECT_TRUE(near(colours.last(), Qt::blue)) << colours.last().name().toStdString();
    // Every frame must be red or blue. Green was on screen only while paused.
    for (const QColor& colour : colours) {
        EXPECT_TRUE(near(colour, Qt::red) || near(colour, Qt::blue)) << colour.name().toStdString();
    }
}

// The save folder moved away while paused, and in one case a link put at its name that leads to
// a folder holding a workspace of the same name: the recording goes on in the workspace it made
// and the movie lands beside it, reported where it is. With a joined movie planted in the way
// the recording fails instead, and the kept workspace is reported where it is.
struct MovedFolderCase {
    const char* name;
    // Puts a link at the old folder's name, pointing to a decoy folder that holds an empty
    // workspace of the same name.
    bool linkToDecoy;
    // Plants a file named assembled.mp4 in the real workspace before resuming.
    bool plantJoined;
};

class MovedSaveFolderE2E : public RecordE2ETest,
                           public testing::WithParamInterface<MovedFolderCase> {};

TEST_P(MovedSaveFolderE2E, RecordingStaysInItsWorkspace) {
    const MovedFolderCase& c = GetParam();
    const QString original = QDir(dir.path()).filePath(QStringLiteral("saved"));
    const QString moved = QDir(dir.path()).filePath(QStringLiteral("moved"));
    const QString decoy = QDir(dir.path()).filePath(QStringLiteral("decoy"));
    ASSERT_TRUE(QDir().mkpath(original));
    Recorder recorder({QStringLiteral("--folder"), original, QStringLiteral("--no-controls")});
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("state recording"))) << recorder.out();
    // Exactly one workspace is made in the save folder once recording starts. Its name is used to
    // find it again after the move.
    const QStringList made =
        QDir(original).entryList({QStringLiteral(".Vimble-*")}, QDir::Dirs | QDir::Hidden);
    ASSERT_EQ(made.size(), 1);
    const QString workspaceName = made[0];
    pauseFor(2s);
    recorder.send("pause");
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("state paused"))) << recorder.out();

    // The folder is moved while paused. Its workspace moves with it, to moved/<workspaceName>.
    ASSERT_TRUE(QDir().rename(original, moved));
    if (c.linkToDecoy) {
        ASSERT_TRUE(QDir().mkpath(QDir(decoy).filePath(workspaceName)));
        ASSERT_TRUE(QFile::link(decoy, original));
    }
    const QString workspace = QDir(moved).filePath(workspaceName);
    if (c.plantJoined) {
        QFile planted(QDir(workspace).filePath(QStringLiteral("assembled.mp4")));
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write("mine");
    }
    recorder.send("resume");
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("state recording"), 2)) << recorder.out();
    pauseFor(2s);
    recorder.send("stop");
    const int status = recorder.finish();

    if (c.linkToDecoy) {
        // Nothing is written through the link: the decoy's workspace stays empty.
        EXPECT_EQ(entries(QDir(decoy).filePath(workspaceName)), QStringList());
    }
    const QStringList lines = recorder.lines();
    if (c.plantJoined) {
        // With the plant, the run exits 1. It reports one recovery line, naming the workspace at
        // its moved path.
        EXPECT_EQ(status, 1) << recorder.out();
        EXPECT_EQ(lines.filter(QStringLiteral("recovery ")),
                  QStringList{QStringLiteral("recovery ") + workspace})
            << recorder.out();
        // Both stretches and the plant.
        EXPECT_EQ(entries(workspace).size(), 3) << entries(workspace).join(' ').toStdString();
        return;
    }
    ASSERT_EQ(status, 0) << recorder.out();
    // The moved folder holds only the movie; its workspace has been removed.
    const QStringList names = entries(moved);
    ASSERT_EQ(names.size(), 1) << names.join(QLatin1Char(' ')).toStdString();
    const QString movie = QDir(moved).filePath(names[0]);
    EXPECT_EQ(lines.last(), QStringLiteral("finished ") + movie) << recorder.out();
    EXPECT_NEAR(movieSeconds(movie), 4.0, 1.0);
    EXPECT_EQ(decodeErrors(movie), QString());
}

const MovedFolderCase movedFolderCases[] = {
    {"renamed", false, false},
    {"renamed with the join in the way", false, true},
    {"swapped for a link", true, false},
    {"swapped for a link with the join in the way", true, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, MovedSaveFolderE2E, testing::ValuesIn(movedFolderCases),
                         test::caseName);

// Both stops arrive in one write. Each is answered with a stop line naming the same movie, and
// only one finished line follows.
TEST_F(RecordE2ETest, TwoStopsAtOnceShareOneMovie) {
    Recorder recorder(args());
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("state recording"))) << recorder.out();
    pauseFor(1s);
    recorder.send("stop\nstop");
    ASSERT_EQ(recorder.finish(), 0) << recorder.out();
    const QStringList names = entries(dir.path());
    ASSERT_EQ(names.size(), 1);
    const QString stopLine = QStringLiteral("stop ") + QDir(dir.path()).filePath(names[0]);
    EXPECT_EQ(recorder.lines().count(stopLine), 2) << recorder.out();
    EXPECT_EQ(recorder.lines().filter(QStringLiteral("finished ")).size(), 1) << recorder.out();
}

// A file already named assembled.mp4 in the workspace makes finishing fail. The workspace is kept
// and listed for recovery, and the planted bytes must be untouched.
TEST_F(RecordE2ETest, PlantedJoinedMovieKeepsTheWorkspaceForRecovery) {
    Recorder recorder(args());
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("state recording"))) << recorder.out();
    const QString kept = workspace();
    ASSERT_FALSE(kept.isEmpty());
    QFile planted(QDir(kept).filePath(QStringLiteral("assembled.mp4")));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write("mine");
    planted.close();
    pauseFor(1s);
    recorder.closeInput(); // the end of input stops
    ASSERT_EQ(recorder.finish(), 1) << recorder.out();
    const QStringList lines = recorder.lines();
    // "stop none" is the stop reply when no movie was made.
    EXPECT_TRUE(lines.contains(QStringLiteral("stop none"))) << recorder.out();
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "failed The recording could not finish. Your files have been kept for recovery.")))
        << recorder.out();
    EXPECT_EQ(lines.filter(QStringLiteral("recovery ")),
              QStringList{QStringLiteral("recovery ") + kept})
        << recorder.out();
    EXPECT_EQ(entries(kept).filter(QStringLiteral(".mp4")).size(), 2); // a segment, the plant
    QFile reread(planted.fileName());
    ASSERT_TRUE(reread.open(QIODevice::ReadOnly));
    EXPECT_EQ(reread.readAll(), QByteArray("mine"));
    // The recovery listing finds the same single workspace that the run reported.
    EXPECT_EQ(recovery(), QStringList{kept});
}

// Kills the recorder after three seconds. The workspace must hold one segment, with at least one
// whole second of it decodable, and recovery must list that workspace.
TEST_F(RecordE2ETest, KilledRecorderLeavesAPlayableSegmentForRecovery) {
    Recorder recorder(args());
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("state recording"))) << recorder.out();
    pauseFor(3s);
    recorder.kill();
    const QString kept = workspace();
    ASSERT_FALSE(kept.isEmpty());
    const QStringList segments = entries(kept);
    ASSERT_EQ(segments.size(), 1);
    const QString segment = QDir(kept).filePath(segments[0]);
    // Fragments close on each second's keyframe: at least the first one is whole.
    EXPECT_GE(movieSeconds(segment), 0.99);
    EXPECT_FALSE(centreColours(segment).isEmpty());
    EXPECT_EQ(recovery(), QStringList{kept});
}

// Records with the microphone and unloads the sound server's virtual source module while paused.
// The run must then fail with exit code 1 and a microphone-unavailable line.
TEST_F(RecordE2ETest, MicrophoneRemovedWhilePausedFailsTheRecording) {
    Recorder recorder(args({QStringLiteral("--mic")}));
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("state recording"))) << recorder.out();
    pauseFor(1s);
    recorder.send("pause");
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("state paused"))) << recorder.out();
    // The awk step finds the index of the virtual source module, and pactl unloads that module.
    const ProgramRun unload = runProgram(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("pactl unload-module $(pactl list short modules | "
                                              "awk '/module-virtual-source/ {print $1}')")});
    ASSERT_EQ(unload.exitCode, 0) << unload.err.toStdString();
    ASSERT_EQ(recorder.finish(), 1) << recorder.out();
    EXPECT_TRUE(
        recorder.lines().contains(QStringLiteral("failed Recording microphone unavailable")))
        << recorder.out();
}

} // namespace
} // namespace vimble
