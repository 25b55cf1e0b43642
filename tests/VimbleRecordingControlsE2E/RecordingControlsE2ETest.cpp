// The recording controls bar in a private X session with a window manager, through the devtool's
// record command: where it goes, what its buttons do to the recording and to the keyboard focus,
// where it is remembered, and that the movie never shows it.

#include "support/DevtoolRecorder.h"
#include "support/NamedCase.h"
#include "support/ProgramChecks.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

#include <chrono>
#include <optional>

namespace vimble {
namespace {

using namespace std::chrono_literals;

using test::Recorder;
using test::runProgram;
using test::waitFor;

// The private X session's screen size. The expected default and bottom-left frames are computed
// from these values rather than read from the display.
constexpr int screenWidth = 800;
constexpr int screenHeight = 600;

// Treats the command's first word as the program and the rest as its arguments, and returns
// trimmed standard output. The exit code is dropped, so callers can only compare output, such as a
// window id.
QString run(const QStringList& command) {
    return runProgram(command.first(), command.mid(1)).out.trimmed();
}

// Being an ASSERT inside a void helper, a non-zero exit fails the test and returns from this
// helper only. The calling test then carries on with its next step. The joined arguments are
// printed to show which xdotool call failed.
void xdotool(const QStringList& args) {
    ASSERT_EQ(runProgram(QStringLiteral("xdotool"), args).exitCode, 0)
        << args.join(QLatin1Char(' ')).toStdString();
}

// Moves the pointer and presses button 1 in one xdotool run, so no other pointer motion can come
// between the move and the click.
void clickAt(QPoint point) {
    xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

// The frame of the last "controls X,Y,W,H" line.
std::optional<QRect> lastControls(const Recorder& recorder) {
    // Stays empty until a well-formed controls line is found, so a run that never reports the bar
    // gives nullopt rather than an empty rectangle.
    std::optional<QRect> frame;
    for (const QString& line : recorder.lines()) {
        if (!line.startsWith(QStringLiteral("controls "))) {
            continue;
        }
        // "controls " is nine characters long, so mid(9) leaves "X,Y,W,H". For example, "controls
        // 288,540,224,48" gives QRect(288, 540, 224, 48). Later lines overwrite earlier ones, and
        // lines without four fields are skipped.
        const QStringList v = line.mid(9).split(QLatin1Char(','));
        if (v.size() == 4) {
            frame = QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt());
        }
    }
    return frame;
}

// Polls until the latest reported frame equals the wanted one. The result of waitForLine is
// ignored, because only the last parsed frame decides.
bool waitForControls(Recorder& recorder, const QRect& wanted) {
    return waitFor([&] {
        (void)recorder.waitForLine(QStringLiteral("controls "));
        return lastControls(recorder) == wanted;
    });
}

// Centred on the 800 x 600 screen (no panels reserve space), 12 pixels above its bottom.
QRect defaultPlace(QSize size) {
    // Example: a 224 x 48 bar gives x = (800 - 224) / 2 = 288 and y = 600 - 12 - 48 = 540. Integer
    // division rounds an odd leftover down.
    return {QPoint((screenWidth - size.width()) / 2, screenHeight - 12 - size.height()), size};
}

// The part of the bar with the dot and the status text: clear of the pointer, which clicks and
// drags on the bar's right side.
QRect statusPart(const QRect& bar) {
    // Trims 4 pixels from the top, left and bottom and 96 from the right. This leaves out the
    // buttons, whose centres sit 64 and 24 pixels from the right edge, and the grip 6 pixels from
    // it. A bar at (288, 540, 224, 48) gives (292, 544, 124, 40).
    return bar.adjusted(4, 4, -96, -4);
}

// Every pixel of the rectangle in every decoded frame, as frames.
QList<QImage> framesOf(const QString& movie, const QRect& rect) {
    // ffmpeg crops every frame to the rectangle and writes raw 8-bit RGB to standard output, so
    // each frame is width × height × 3 bytes.
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), movie,
                  QStringLiteral("-vf"),
                  QStringLiteral("crop=%1:%2:%3:%4")
                      .arg(rect.width())
                      .arg(rect.height())
                      .arg(rect.x())
                      .arg(rect.y()),
                  QStringLiteral("-f"), QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"),
                  QStringLiteral("rgb24"), QStringLiteral("-")});
    // Output is read however ffmpeg ended, so a timeout or a decode failure simply yields fewer
    // frames, or none.
    ffmpeg.waitForFinished(int(std::chrono::milliseconds(test::kProgramBound).count()));
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    QList<QImage> frames;
    // For the 124 x 40 status part this is 14880 bytes. A trailing partial frame fails the loop
    // test and is dropped.
    const qsizetype frameBytes = qsizetype(rect.width()) * rect.height() * 3;
    for (qsizetype at = 0; at + frameBytes <= bytes.size(); at += frameBytes) {
        // copy() detaches each image from the byte array, which is freed when the function
        // returns.
        frames << QImage(reinterpret_cast<const uchar*>(bytes.constData() + at), rect.width(),
                         rect.height(), rect.width() * 3, QImage::Format_RGB888)
                      .copy();
    }
    return frames;
}

// How many of the frames show anything but the colour inside the rectangle (the encoder's
// rounding allowed for).
int framesNotAll(const QString& movie, const QRect& rect, const QColor& colour) {
    const QList<QImage> frames = framesOf(movie, rect);
    // With no frames the count would be zero and the caller's check would pass. This expectation
    // keeps a failed decode from looking like a clean movie.
    EXPECT_FALSE(frames.isEmpty());
    int wrong = 0;
    for (const QImage& frame : frames) {
        bool clean = true;
        // A frame counts as wrong at its first pixel where any channel is more than 24 away from
        // the colour. Both loops stop there.
        for (int y = 0; y < frame.height() && clean; ++y) {
            for (int x = 0; x < frame.width() && clean; ++x) {
                const QColor seen = frame.pixelColor(x, y);
                clean = std::abs(seen.red() - colour.red()) <= 24 &&
                        std::abs(seen.green() - colour.green()) <= 24 &&
                        std::abs(seen.blue() - colour.blue()) <= 24;
            }
        }
        wrong += clean ? 0 : 1;
    }
    return wrong;
}

// Whether the screen itself shows the bar there: the movie check means nothing otherwise.
bool screenShowsBar(const QRect& bar, const QColor& background, const QString& folder) {
    // Grabs the screen through the devtool into the test folder. If the grab exits non-zero, the
    // answer is false.
    const QString shot = QDir(folder).filePath(QStringLiteral("screen.png"));
    if (runProgram(QStringLiteral(VIMBLE_DEVTOOL_PATH),
                   {QStringLiteral("x11"), QStringLiteral("grab"), shot})
            .exitCode != 0) {
        return false;
    }
    const QImage screen(shot);
    const QColor middle = screen.pixelColor(statusPart(bar).center());
    // The comparison is exact: any centre pixel not exactly the background colour counts as the
    // bar being drawn.
    return !screen.isNull() && middle != background;
}

class RecordingControlsE2ETest : public testing::Test {
protected:
    void SetUp() override {
        // Parks the pointer at the top-left corner before each test, away from the bar and from
        // every sampled area.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")});
    }
    QStringList args(const QStringList& more = {}) const {
        // Each recorder run in this fixture saves into the test's own temporary folder, with the
        // test's extra arguments appended after the shared ones.
        return QStringList{QStringLiteral("--folder"), dir.path(), QStringLiteral("--no-clicks")} +
               more;
    }
    QString movie() const {
        const QStringList names =
            QDir(dir.path()).entryList({QStringLiteral("*.mp4")}, QDir::Files);
        // Returns an empty string unless exactly one .mp4 file is present. A test asserting a
        // non-empty result therefore also asserts there was a single movie.
        return names.size() == 1 ? QDir(dir.path()).filePath(names[0]) : QString();
    }
    static QString storedOffset() {
        // Reads the remembered bar offset through the devtool's defaults command. The tests
        // compare its printed text, whose array form is checked in the drag test.
        return run({QStringLiteral(VIMBLE_DEVTOOL_PATH), QStringLiteral("defaults"),
                    QStringLiteral("get"), QStringLiteral("app.orlin.vimble"),
                    QStringLiteral("recordingControlOffset")});
    }
    // A fresh folder for each test, removed together with the fixture.
    QTemporaryDir dir;
};

// A full-screen blue window holds the focus. The bar must appear at its default place and steer
// the recording through pause, resume and stop. Afterwards the same window must still be active,
// and no frame may show the bar.
TEST_F(RecordingControlsE2ETest, ButtonsSteerTheRecordingAndLeaveTheFocusWhereItWas) {
    // A solid window over the whole screen, with the keyboard focus.
    const QColor blue(0, 0, 255);
    QProcess window;
    window.start(QStringLiteral(VIMBLE_COLOUR_WINDOW_CHILD),
                 {blue.name(), QStringLiteral("0"), QStringLiteral("0"),
                  QString::number(screenWidth), QString::number(screenHeight)});
    // The colour window prints a line once it is up. The test waits for that line before asking
    // which window is active.
    ASSERT_TRUE(waitFor([&] {
        window.waitForReadyRead(20);
        return window.canReadLine();
    }));
    // Waits until some window is active, then keeps its id so the final check can show the bar's
    // clicks took no focus.
    ASSERT_TRUE(waitFor([] {
        return !run({QStringLiteral("xdotool"), QStringLiteral("getactivewindow")}).isEmpty();
    }));
    const QString active = run({QStringLiteral("xdotool"), QStringLiteral("getactivewindow")});

    Recorder recorder(args());
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("state recording"))) << recorder.out();
    const std::optional<QRect> bar = lastControls(recorder);
    ASSERT_TRUE(bar) << recorder.out();
    // The bar's width and height must both be multiples of 4.
    EXPECT_EQ(bar->width() % 4, 0);
    EXPECT_EQ(bar->height() % 4, 0);
    EXPECT_EQ(*bar, defaultPlace(bar->size())) << recorder.out();
    EXPECT_TRUE(screenShowsBar(*bar, blue, dir.path()));

    // Both buttons sit at the bar's vertical middle, 64 and 24 pixels left of its right edge. The
    // same point serves as pause and then as resume.
    const QPoint pauseCentre(bar->x() + bar->width() - 64, bar->y() + bar->height() / 2);
    const QPoint stopCentre(bar->x() + bar->width() - 24, bar->y() + bar->height() / 2);
    clickAt(pauseCentre);
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("state paused"))) << recorder.out();
    clickAt(pauseCentre); // now the resume button
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("state recording"), 2)) << recorder.out();
    clickAt(stopCentre);
    ASSERT_EQ(recorder.finish(), 0) << recorder.out();
    // Exactly one finished line, so the stop click ends the recording once.
    EXPECT_TRUE(recorder.lines().filter(QStringLiteral("finished ")).size() == 1) << recorder.out();
    EXPECT_EQ(run({QStringLiteral("xdotool"), QStringLiteral("getactivewindow")}), active);
    window.kill();
    window.waitForFinished();

    ASSERT_FALSE(movie().isEmpty());
    // Zero frames may show anything but blue where the status part was. The bar is on screen, as
    // checked above, yet is kept out of the movie.
    EXPECT_EQ(framesNotAll(movie(), statusPart(*bar), blue), 0);
}

TEST_F(RecordingControlsE2ETest, DraggedBarIsRememberedAndNeverInTheMovie) {
    // A solid root colour fills the screen, so anything else in the sampled parts of a frame is
    // the bar.
    const QColor background(0x20, 0xa0, 0x60);
    ASSERT_EQ(runProgram(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), background.name()})
                  .exitCode,
              0);
    std::optional<QRect> before;
    {
        Recorder recorder(args());
        ASSERT_TRUE(recorder.waitForLine(QStringLiteral("state recording"))) << recorder.out();
        before = lastControls(recorder);
        ASSERT_TRUE(before) << recorder.out();
        ASSERT_EQ(*before, defaultPlace(before->size()));
        ASSERT_TRUE(screenShowsBar(*before, background, dir.path()));
        // Held on the capsule's right end, clear of the buttons and of the sampled part.
        const QPoint grip(before->x() + before->width() - 6, before->y() + before->height() / 2);
        xdotool({QStringLiteral("mousemove"), QString::number(grip.x()), QString::number(grip.y()),
                 QStringLiteral("mousedown"), QStringLiteral("1")});
        // Ten steps of (+20, -10) end 200 pixels right of and 100 pixels above the grip. The bar
        // is expected to move the same distance, hence translated(200, -100).
        for (int step = 1; step <= 10; ++step) {
            xdotool({QStringLiteral("mousemove"), QString::number(grip.x() + 20 * step),
                     QString::number(grip.y() - 10 * step)});
        }
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        const QRect after = before->translated(200, -100);
        ASSERT_TRUE(waitForControls(recorder, after)) << recorder.out();
        ASSERT_TRUE(screenShowsBar(after, background, dir.path()));
        // The pointer leaves the bar before stopping, so it is clear of the bar's new place.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("5"), QStringLiteral("5")});
        recorder.send("stop");
        ASSERT_EQ(recorder.finish(), 0) << recorder.out();

        ASSERT_FALSE(movie().isEmpty());
        // The bar's old place and its new one must both show only the background in every frame.
        EXPECT_EQ(framesNotAll(movie(), statusPart(*before), background), 0);
        EXPECT_EQ(framesNotAll(movie(), statusPart(after), background), 0);
    }
    // The default place was 12 above the bottom: y counts upwards.
    const int x = before->x() + 200;
    // x is the left edge after the drag. y is 112 because the default place was 12 above the
    // bottom and the bar rose 100: 12 + 100 = 112.
    EXPECT_EQ(storedOffset(),
              QStringLiteral(R"(array {"array":[{"double":%1.0},{"double":112.0}]})").arg(x));

    // A second run with a five-second countdown reports the bar before recording begins. The bar
    // must reappear at the remembered place.
    Recorder next(args({QStringLiteral("--countdown"), QStringLiteral("5")}));
    ASSERT_TRUE(next.waitForLine(QStringLiteral("controls "))) << next.out();
    EXPECT_EQ(lastControls(next), before->translated(200, -100)) << next.out();
    next.send("stop");
    EXPECT_EQ(next.finish(), 0) << next.out();
}

// One stored offset the bar must not use, written straight into the defaults file.
struct StoredCase {
    const char* name;
    const char* json; // the stored value, as the defaults file keeps it
};

class StoredOffsetCases : public RecordingControlsE2ETest,
                          public testing::WithParamInterface<StoredCase> {};

// Writes the defaults file by hand, then checks two things. The bar falls back to its default
// place, and the stored text is left exactly as it was.
TEST_P(StoredOffsetCases, GiveTheDefaultPlaceAndStayStored) {
    // The file lives under XDG_CONFIG_HOME in an "orlin" folder and is named after the domain that
    // storedOffset reads.
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/orlin");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/app.orlin.vimble.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // For example: {"recordingControlOffset":{"array":[{"int":1},{"int":2},{"int":3}]}}.
    file.write(QByteArray(R"({"recordingControlOffset":)") + GetParam().json + "}");
    file.close();
    // Read back before the run, so the last check compares the devtool's own printing on both
    // sides.
    const QString stored = storedOffset();

    Recorder recorder(args({QStringLiteral("--countdown"), QStringLiteral("5")}));
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("controls "))) << recorder.out();
    const std::optional<QRect> bar = lastControls(recorder);
    ASSERT_TRUE(bar);
    EXPECT_EQ(*bar, defaultPlace(bar->size())) << recorder.out();
    recorder.send("stop");
    EXPECT_EQ(recorder.finish(), 0) << recorder.out();
    EXPECT_EQ(storedOffset(), stored);
}

// Wrong element types, three numbers instead of two, a NaN, and an x of 1700 on an 800-pixel-wide
// screen. Each case is expected to give the default place.
const StoredCase storedCases[] = {
    {"a string and a number", R"({"array":[{"string":"a"},{"int":1}]})"},
    {"three numbers", R"({"array":[{"int":1},{"int":2},{"int":3}]})"},
    {"not finite", R"({"array":[{"double":"nan"},{"double":10.0}]})"},
    {"off a smaller screen", R"({"array":[{"double":1700.0},{"double":12.0}]})"},
};
INSTANTIATE_TEST_SUITE_P(Cases, StoredOffsetCases, testing::ValuesIn(storedCases), test::caseName);

// Display 4242 is passed to --screen. The bar must then sit at x 0 with its bottom on the
// 600-pixel line, so y = 600 - height.
TEST_F(RecordingControlsE2ETest, UnknownDisplayPutsTheBarAtTheBottomLeft) {
    Recorder recorder(args({QStringLiteral("--screen"), QStringLiteral("4242")}));
    ASSERT_TRUE(recorder.waitForLine(QStringLiteral("controls "))) << recorder.out();
    const std::optional<QRect> bar = lastControls(recorder);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->topLeft(), QPoint(0, screenHeight - bar->height()));
    // Closing standard input ends this run, which is expected to exit with status 1.
    recorder.closeInput();
    EXPECT_EQ(recorder.finish(), 1) << recorder.out();
}

} // namespace
} // namespace vimble
