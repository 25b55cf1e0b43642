// The X11 stream end to end, through the devtool, in a private X session and sound server. The
// machine may be busy: every wait is on a condition with a generous bound.

#include "Platform/Async/ContinuousClock.h"
#include "Platform/Async/WorkerThread.h"

#include "support/ProgramChecks.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>

namespace vimble {
namespace {

using namespace std::chrono_literals;

using test::decodeErrors;
using test::movieSeconds;
using test::ProgramRun;
using test::runProgram;
using test::waitFor;

// One generous bound for every wait on an external program.
constexpr auto kBound = test::kProgramBound;

// Builds `stream record FOLDER --seconds SECONDS` plus extra options; a comma list such as "2,1"
// gives one segment per entry, 0.mp4 then 1.mp4.
QStringList recordArgs(const QString& folder, const QString& seconds,
                       const QStringList& more = {}) {
    return QStringList{QStringLiteral("stream"), QStringLiteral("record"), folder,
                       QStringLiteral("--seconds"), seconds} +
           more;
}

// Runs the devtool to its end and returns its exit code and output.
ProgramRun devtool(const QStringList& args) {
    return runProgram(QStringLiteral(VIMBLE_DEVTOOL_PATH), args);
}

// Polls until `ready` holds; false when the bound passed first.
// ffprobe's value of one entry of the first stream of a kind (v or a).
QString probe(const QString& file, const char* stream, const char* entry) {
    // -count_frames makes nb_read_frames available, and the bare output format prints just the
    // value, trimmed of its newline.
    return runProgram(QStringLiteral("ffprobe"),
                      {QStringLiteral("-v"), QStringLiteral("error"),
                       QStringLiteral("-select_streams"), QString::fromLatin1(stream),
                       QStringLiteral("-count_frames"), QStringLiteral("-show_entries"),
                       QStringLiteral("stream=") + QString::fromLatin1(entry),
                       QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), file})
        .out.trimmed();
}

// Every frame of the movie, cut to `crop` (in the movie's pixels), as RGB images.
QList<QImage> frames(const QString& file, const QRect& crop) {
    // ffmpeg crops and writes raw rgb24 to stdout; the bytes are cut into frames of width × height
    // × 3, so a 20×20 crop gives 1200-byte frames, and a trailing partial frame is dropped.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                  QStringLiteral("-vf"),
                  QStringLiteral("crop=%1:%2:%3:%4")
                      .arg(crop.width())
                      .arg(crop.height())
                      .arg(crop.x())
                      .arg(crop.y()),
                  QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("rgb24"), QStringLiteral("-")});
    ffmpeg.waitForFinished(int(std::chrono::milliseconds(kBound).count()));
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    const qsizetype frameBytes = qsizetype(crop.width()) * crop.height() * 3;
    QList<QImage> images;
    for (qsizetype at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        // copy() gives each image its own pixels; the constructed QImage only borrows `bytes`,
        // which is freed on return.
        images << QImage(reinterpret_cast<const uchar*>(bytes.constData() + at), crop.width(),
                         crop.height(), crop.width() * 3, QImage::Format_RGB888)
                      .copy();
    }
    return images;
}

// Compares red, green and blue separately, each within `tolerance`, to allow for encoding loss.
bool near(const QColor& a, const QColor& b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Paints the X root window in one solid colour, given as #rrggbb.
void setRoot(const QColor& colour) {
    ASSERT_EQ(runProgram(QStringLiteral("xsetroot"),
                         {QStringLiteral("-solid"), colour.name(QColor::HexRgb)})
                  .exitCode,
              0);
}

// The recorder in the background, its output read as it comes.
class Recorder {
public:
    // Starts the devtool without waiting for it to end, so that a test can act while it records.
    explicit Recorder(const QStringList& args) {
        m_process.start(QStringLiteral(VIMBLE_DEVTOOL_PATH), args);
        m_process.waitForStarted();
    }
    // A still-running recorder is killed so that a failed assertion leaves no process behind.
    ~Recorder() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Polls stdout every 50 ms, keeping all of it in m_out, until some line starts with `start`.
    // The poll also stops once the process has ended with nothing left to read, so the final
    // contains check tells that case apart from a found line.
    bool waitForLine(const QString& start) {
        return waitFor([&] {
                   m_process.waitForReadyRead(50);
                   m_out += QString::fromUtf8(m_process.readAllStandardOutput());
                   for (const QString& line : m_out.split(QLatin1Char('\n'))) {
                       if (line.startsWith(start)) {
                           return true;
                       }
                   }
                   return m_process.state() == QProcess::NotRunning && !m_process.bytesAvailable();
               }) &&
               m_out.contains(start);
    }
    // Waits within the bound and collects the last output; a crash or kill gives -1, so it never
    // equals a clean exit code.
    int finish() {
        m_process.waitForFinished(int(std::chrono::milliseconds(kBound).count()));
        m_out += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // SIGKILL leaves the recorder no chance to close its segment, which is the state
    // KilledRecorderLeavesAPlayableSegment needs.
    void kill() {
        ::kill(pid_t(m_process.processId()), SIGKILL);
        m_process.waitForFinished();
    }
    [[nodiscard]] const QString& out() const { return m_out; }

private:
    QProcess m_process;
    QString m_out;
};

class StreamRecordTest : public testing::Test {
protected:
    // Each test gets its own temporary folder, removed along with the fixture.
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QTemporaryDir dir;
};

TEST_F(StreamRecordTest, TwoSecondsOfTheWholeScreenAsH264) {
    const QColor root(0x33, 0x66, 0xcc);
    setRoot(root);
    const ProgramRun run =
        devtool(recordArgs(path("rec"), QStringLiteral("2"), {QStringLiteral("--no-cursor")}));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
    // A run prints one `segment N frames` line per segment, then one `dropped` line.
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("segment 0 frames "))) << run.out.toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("dropped "))) << run.out.toStdString();

    const QString movie = path("rec/0.mp4");
    EXPECT_EQ(probe(movie, "v", "codec_name"), QStringLiteral("h264"));
    EXPECT_EQ(probe(movie, "v", "pix_fmt"), QStringLiteral("yuv420p"));
    EXPECT_EQ(probe(movie, "v", "width") + 'x' + probe(movie, "v", "height"),
              QStringLiteral("800x600"));
    EXPECT_NEAR(movieSeconds(movie), 2.0, 0.1);
    // 60 frames in 2 s is 30 per second, give or take 2.
    EXPECT_NEAR(probe(movie, "v", "nb_read_frames").toInt(), 60, 2);
    EXPECT_EQ(decodeErrors(movie), QString());
    // A 20×20 crop at 390,290 puts its pixel (10,10) at 400,300, the centre of the 800×600 screen;
    // tolerance 8 allows for encoding.
    const QList<QImage> all = frames(movie, QRect(390, 290, 20, 20));
    ASSERT_FALSE(all.isEmpty());
    EXPECT_TRUE(near(all.first().pixelColor(10, 10), root, 8))
        << all.first().pixelColor(10, 10).name().toStdString();
}

TEST_F(StreamRecordTest, PointerShowsWhereItIsUnlessTurnedOff) {
    setRoot(QColor(0x33, 0x66, 0xcc));
    // The pointer at 500,500 falls at (10,10) of the 490,490 crop used below.
    ASSERT_EQ(runProgram(QStringLiteral("xdotool"), {QStringLiteral("mousemove"),
                                                     QStringLiteral("500"), QStringLiteral("500")})
                  .exitCode,
              0);
    // Around the pointer's hot spot, the cursor's few pixels differ from the background.
    const auto differing = [&](const QString& name, const QStringList& options) {
        const ProgramRun run = devtool(recordArgs(path(name), QStringLiteral("1"), options));
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QList<QImage> all = frames(path(name + "/0.mp4"), QRect(490, 490, 20, 20));
        if (all.isEmpty()) {
            return -1;
        }
        const QImage& frame = all[all.size() / 2];
        int count = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                // Tolerance 40 counts only pixels clearly unlike the background; with the cursor
                // more than 10 must differ, without it none may.
                count += !near(frame.pixelColor(x, y), QColor(0x33, 0x66, 0xcc), 40);
            }
        }
        return count;
    };
    EXPECT_GT(differing(QStringLiteral("with"), {}), 10);
    EXPECT_EQ(differing(QStringLiteral("without"), {QStringLiteral("--no-cursor")}), 0);
}

TEST_F(StreamRecordTest, ClickRingOnlyWithClicks) {
    setRoot(QColor(0x33, 0x66, 0xcc));
    for (const bool clicks : {true, false}) {
        SCOPED_TRACE(clicks ? "clicks" : "no clicks");
        const QString folder = path(clicks ? "clicks" : "plain");
        QStringList options{QStringLiteral("--no-cursor")};
        if (clicks) {
            options << QStringLiteral("--clicks");
        }
        // The recorder runs in the background so that the click happens while it records.
        Recorder recorder(recordArgs(folder, QStringLiteral("4"), options));
        // Clicked once the segment is on disk, well inside its four seconds.
        ASSERT_TRUE(waitFor([&] { return QFileInfo(folder + "/0.mp4").size() > 0; }));
        ASSERT_EQ(runProgram(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QStringLiteral("300"),
                              QStringLiteral("300"), QStringLiteral("click"), QStringLiteral("1")})
                      .exitCode,
                  0);
        ASSERT_EQ(recorder.finish(), 0);
        // The ring's right edge, 20 px out from the click, in the ring's yellow.
        int ringFrames = 0;
        // The crop at 310,290 puts pixel (10,10) at 320,300; tolerance 40 allows for the encoding
        // of the yellow.
        for (const QImage& frame : frames(folder + "/0.mp4", QRect(310, 290, 20, 20))) {
            ringFrames += near(frame.pixelColor(10, 10), QColor(255, 200, 0), 40);
        }
        if (clicks) {
            // At least three frames must show the ring; without --clicks no frame may.
            EXPECT_GE(ringFrames, 3);
        } else {
            EXPECT_EQ(ringFrames, 0);
        }
    }
}

TEST_F(StreamRecordTest, SegmentsJoinAndWhatTheGapShowedNeverAppears) {
    const QColor shown(0x33, 0x66, 0xcc);
    const QColor gapOnly(0xee, 0x11, 0x11);
    setRoot(shown);
    // Two segments of 2 s and 1 s, with --gap 4 between them.
    Recorder recorder(recordArgs(path("rec"), QStringLiteral("2,1"),
                                 {QStringLiteral("--gap"), QStringLiteral("4")}));
    // Segment 0 is finished once its line appears, so the gap is running from here.
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("segment 0 frames ")));
    setRoot(gapOnly);
    // 500 ms is well inside the 4 s gap.
    sleepUntilBlocking(BootClock::now() + 500ms); // grabbed by the running stream meanwhile
    setRoot(shown);
    // Had 1.mp4 already existed, the red might have fallen into segment 1 rather than into the
    // gap.
    ASSERT_FALSE(QFile::exists(path("rec/1.mp4"))) << "the gap ended before the colour did";
    ASSERT_EQ(recorder.finish(), 0) << recorder.out().toStdString();
    EXPECT_TRUE(recorder.out().contains(QStringLiteral("segment 1 frames ")));

    // assemble joins the segments into movie.mp4 and prints its length in seconds, here 2 + 1 = 3.
    const ProgramRun joined = devtool(
        {QStringLiteral("assemble"), path("movie.mp4"), path("rec/0.mp4"), path("rec/1.mp4")});
    ASSERT_EQ(joined.exitCode, 0) << joined.out.toStdString() << joined.err.toStdString();
    EXPECT_NEAR(joined.out.trimmed().toDouble(), 3.0, 0.1);
    EXPECT_NEAR(movieSeconds(path("movie.mp4")), 3.0, 0.1);
    EXPECT_EQ(decodeErrors(path("movie.mp4")), QString());
    const QList<QImage> all = frames(path("movie.mp4"), QRect(100, 100, 4, 4));
    // 3 s at 30 per second gives about 90 frames; none may show the gap's red at (102,102).
    EXPECT_NEAR(all.size(), 90, 3);
    int gapFrames = 0;
    for (const QImage& frame : all) {
        gapFrames += near(frame.pixelColor(2, 2), gapOnly, 40);
    }
    EXPECT_EQ(gapFrames, 0);
}

// A 440 Hz tone at half scale, 48 kHz mono, as a WAV file.
void writeTone(const QString& file, int seconds) {
    constexpr int rate = 48000;
    // For 60 s this is 2,880,000 samples, or 5,760,000 bytes of 16-bit mono.
    const int samples = rate * seconds;
    QByteArray data;
    data.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        // 16384 is half of the 16-bit range, so the tone peaks at half scale.
        const auto value = qint16(std::lround(16384 * std::sin(2 * M_PI * 440 * i / rate)));
        data.append(reinterpret_cast<const char*>(&value), 2);
    }
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    QDataStream stream(&out);
    stream.setByteOrder(QDataStream::LittleEndian);
    out.write("RIFF");
    // The RIFF size counts everything after this field: 4 bytes of WAVE, 24 of fmt chunk, 8 of
    // data header and then the samples, hence 36 + data.
    stream << quint32(36 + data.size());
    out.write("WAVEfmt ");
    // The fmt chunk is 16 bytes long and holds PCM (1), one channel, the rate, a byte rate of rate
    // × 2, 2-byte blocks and 16 bits per sample.
    stream << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2)
           << quint16(2) << quint16(16);
    out.write("data");
    stream << quint32(data.size());
    out.write(data);
}

// Runs the audio through ffmpeg's volumedetect and reads the number after `mean_volume: ` (13
// characters) from stderr; with no such line it gives -1000, below any threshold the tests use.
double meanVolume(const QString& file) {
    const QString log =
        runProgram(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-i"), file, QStringLiteral("-vn"), QStringLiteral("-af"),
                    QStringLiteral("volumedetect"), QStringLiteral("-f"), QStringLiteral("null"),
                    QStringLiteral("-")})
            .err;
    const qsizetype at = log.indexOf(QStringLiteral("mean_volume: "));
    return at < 0 ? -1000 : log.mid(at + 13).section(QLatin1Char(' '), 0, 0).toDouble();
}

TEST_F(StreamRecordTest, MicrophoneSoundInStepAndSilenceOnceItIsGone) {
    // 60 s of tone outlasts the whole recording, so sound plays throughout.
    writeTone(path("tone.wav"), 60);
    QProcess tone;
    // The tone goes into the null sink vsink, while the recorder listens on vmic.
    tone.start(QStringLiteral("paplay"),
               {QStringLiteral("-d"), QStringLiteral("vsink"), path("tone.wav")});
    ASSERT_TRUE(tone.waitForStarted());
    Recorder recorder(recordArgs(path("rec"), QStringLiteral("3,2"),
                                 {QStringLiteral("--mic"), QStringLiteral("vmic")}));
    // Once segment 0 is written, vmic is taken away while segment 1 records.
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("segment 0 frames ")));
    const ProgramRun unload = runProgram(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("pactl unload-module $(pactl list short modules | "
                                              "awk '/module-virtual-source/ {print $1}')")});
    ASSERT_EQ(unload.exitCode, 0) << unload.err.toStdString();
    ASSERT_EQ(recorder.finish(), 0) << recorder.out().toStdString();
    tone.kill();
    tone.waitForFinished();
    // The recorder reports the removal exactly once and still exits with 0.
    EXPECT_EQ(recorder.out().count(QStringLiteral("removed vmic")), 1)
        << recorder.out().toStdString();

    for (const char* name : {"rec/0.mp4", "rec/1.mp4"}) {
        SCOPED_TRACE(name);
        const QString movie = path(QString::fromLatin1(name));
        EXPECT_EQ(probe(movie, "a", "codec_name"), QStringLiteral("aac"));
        EXPECT_EQ(probe(movie, "a", "sample_rate"), QStringLiteral("48000"));
        // Both segments keep an audio track as long as the video, within 0.1 s, including the one
        // recorded after vmic went away.
        EXPECT_NEAR(probe(movie, "a", "duration").toDouble(),
                    probe(movie, "v", "duration").toDouble(), 0.1);
        EXPECT_EQ(decodeErrors(movie), QString());
    }
    // Only the first segment, recorded while vmic existed, must carry sound louder than -40 dB.
    EXPECT_GT(meanVolume(path("rec/0.mp4")), -40);
}

TEST_F(StreamRecordTest, BadInputFailsWithoutAFile) {
    struct Case {
        const char* name;
        QStringList options;
        const char* error;
    };
    // 101 is odd; 700 + 200 = 900 runs past the 800-pixel root; rates 0 and 61 are both refused.
    const Case cases[] = {
        {"odd size",
         {QStringLiteral("--rect"), QStringLiteral("0,0,101,100")},
         "invalidConfiguration"},
        {"rate 0", {QStringLiteral("--fps"), QStringLiteral("0")}, "invalidConfiguration"},
        {"rate 61", {QStringLiteral("--fps"), QStringLiteral("61")}, "invalidConfiguration"},
        {"off the root",
         {QStringLiteral("--rect"), QStringLiteral("700,0,200,100")},
         "invalidConfiguration"},
        {"unknown display",
         {QStringLiteral("--screen"), QStringLiteral("999999")},
         "unknownDisplay"},
        {"unknown microphone",
         {QStringLiteral("--mic"), QStringLiteral("nosuch")},
         "unknownMicrophone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case reuses the same folder, and none may leave 0.mp4 behind.
        const ProgramRun run = devtool(recordArgs(path("bad"), QStringLiteral("1"), c.options));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.error))) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("bad/0.mp4")));
    }
    // An existing segment path, a link included, is left alone and never followed.
    QDir().mkpath(path("taken"));
    // taken/0.mp4 is a link to a file that does not exist, so writing through it would create
    // `elsewhere`.
    ASSERT_TRUE(QFile::link(path("elsewhere"), path("taken/0.mp4")));
    const ProgramRun run = devtool(recordArgs(path("taken"), QStringLiteral("1")));
    EXPECT_EQ(run.exitCode, 1);
    // This failure is reported on stdout, unlike the configuration errors, which go to stderr.
    EXPECT_TRUE(run.out.contains(QStringLiteral("failed outputExists"))) << run.out.toStdString();
    EXPECT_FALSE(QFile::exists(path("elsewhere")));
}

TEST_F(StreamRecordTest, KilledRecorderLeavesAPlayableSegment) {
    // 60 s is far longer than the test waits, so the kill comes in the middle of the segment.
    Recorder recorder(recordArgs(path("rec"), QStringLiteral("60")));
    // Killed once three seconds of stream time are on disk in whole fragments.
    ASSERT_TRUE(waitFor([&] { return movieSeconds(path("rec/0.mp4")) >= 2.9; }));
    recorder.kill();
    EXPECT_EQ(decodeErrors(path("rec/0.mp4")), QString());
    // After the kill, at least 1.5 s survive and decode without errors.
    EXPECT_GE(movieSeconds(path("rec/0.mp4")), 1.5);
}

} // namespace
} // namespace vimble
