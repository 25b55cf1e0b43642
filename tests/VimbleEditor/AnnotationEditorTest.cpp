/*
 * Tests of the annotation editor's lifecycle against real PNG files in temporary folders: the
 * first window's size, one editor per capture while decoding runs off the event loop, refusal of
 * damaged or non-image files, saving, failing and retrying, cropping, waiting for saves at quit,
 * and key routing. The Capture fixture writes the picture and opens it through
 * AnnotationEditor::open. It then waits until isOpening reports false before asking editorFor for
 * the window, which is null when opening beeped. Closing is checked through closed(), which first
 * flushes deferred deletions, so each test ends with its editor closed or saved away.
 */
#include "VimbleEditor/AnnotationEditor.h"

#include "CaptureInfrastructure/CaptureFileStore.h"
#include "Platform/Async/BlockingWait.h"
#include "Platform/Storage/InMemoryUserDefaults.h"
#include "VimbleEditor/AnnotationEditorModel.h"
#include "VimbleEditor/AnnotationWindow.h"

#include "support/EventLoopWait.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vimble {
namespace {

// One row for initialSize: the image in pixels, its scale, the visible frame, and the size the
// window should start at.
struct SizeCase {
    const char* name;
    QSize image;
    double scale;
    QRect visible;
    QSize expected; // height 0: the minimum height
};

class InitialSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(InitialSizeTest, FitsTheImageWithinTheVisibleFrame) {
    const SizeCase& c = GetParam();
    // The minimum height is passed in here, so a row whose expected height is 0 stands for it. For
    // example, the first row, a 400 × 300 image at scale 2 on a 1440 × 900 frame, expects 960 ×
    // 466.
    constexpr int minimumHeight = 466;
    const QSize size = AnnotationEditor::initialSize(c.image, c.scale, c.visible, minimumHeight);
    EXPECT_EQ(size.width(), c.expected.width());
    EXPECT_EQ(size.height(), c.expected.height() == 0 ? minimumHeight : c.expected.height());
}

// The third row shows the width cap: a 4000 × 4000 image on an 800 × 600 frame gets the frame's
// full 800 width, and a height of 512, under the frame's 600.
const SizeCase kSizeCases[] = {
    {"small retina capture takes the minimum", {400, 300}, 2, {0, 0, 1440, 900}, {960, 0}},
    {"huge capture is fitted", {6000, 4000}, 1, {0, 0, 1920, 1080}, {1272, 920}},
    {"never wider than the visible frame", {4000, 4000}, 1, {0, 0, 800, 600}, {800, 512}},
};
INSTANTIATE_TEST_SUITE_P(Cases, InitialSizeTest, testing::ValuesIn(kSizeCases), test::caseName);

// Identity of a file on disk: its inode and its content. Equal stamps mean the file was neither
// rewritten in place nor replaced by another file under the same path, because a replacement
// brings a new inode.
struct FileStamp {
    ino_t inode = 0;
    QByteArray bytes;
    bool operator==(const FileStamp&) const = default;
};

// A failed stat or open is not checked; it leaves inode 0 or empty bytes in the stamp.
FileStamp stampOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return {info.st_ino, file.readAll()};
}

// A capture in a folder of its own, with the folder's store.
struct Capture {
    // Members are initialised in declaration order, so folder must come before path, and path
    // before the artifact and store that are built from them.
    QString folder = QString::fromStdString(test::makeTempDir("editor").string());
    QString path = folder + QStringLiteral("/Screenshot 1.png");
    CaptureArtifact artifact{ArtifactID::generate(), QUrl::fromLocalFile(path),
                             ArtifactContentType::image(ImageFormat::png), 0, 1};
    // The store's folder is the capture's own folder; the failed-save test renames that folder
    // away to make a write fail.
    std::shared_ptr<CaptureFileStore> store =
        std::make_shared<CaptureFileStore>(QUrl::fromLocalFile(folder), ExportNaming::timestamp());
    InMemoryUserDefaults defaults;
    // Each artifact the editor's completion callback reports, in order; tests read the count and
    // the revision of the first one.
    std::vector<CaptureArtifact> saved;

    // The picture is one flat colour, so a later pixel check can tell an annotation stroke from
    // the background.
    explicit Capture(QSize size = {400, 300}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        EXPECT_TRUE(image.save(path, "PNG"));
    }
    // Opens and waits for the picture's decoding; the editor, or null after a beep.
    AnnotationEditor* open() {
        // open may return before the window exists, because decoding does not block the call;
        // opened() then polls.
        AnnotationEditor::open(
            artifact, store, nullptr,
            [this](const CaptureArtifact& done, const QImage&) { saved.push_back(done); },
            defaults);
        return opened(artifact.id());
    }
    static AnnotationEditor* opened(const ArtifactID& id) {
        // waitUntil keeps the event loop turning, so the end of decoding can be delivered while
        // the test waits.
        EXPECT_TRUE(test::waitUntil([&] { return !AnnotationEditor::isOpening(id); }));
        return AnnotationEditor::editorFor(id);
    }
    // Adds one rectangle from (20, 20) to (200, 150) through the model, giving save something to
    // write.
    static void mark(AnnotationEditor& editor) {
        AnnotationMark rectangle;
        rectangle.id = AnnotationID::generate();
        rectangle.tool = AnnotationTool::rectangle;
        rectangle.start = {20, 20};
        rectangle.end = {200, 150};
        editor.model().editDocument([&](AnnotationDocument& d) { d.add(rectangle); });
    }
};

bool closed(const ArtifactID& id) {
    // Delivers pending deferred deletions before the lookup, so the check sees the state after any
    // deleteLater issued by a close.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return AnnotationEditor::editorFor(id) == nullptr;
}

TEST(AnnotationEditorTest, OneWindowPerCaptureAndNoneForAMovieOrAnUnreadableFile) {
    Capture capture;
    AnnotationEditor* editor = capture.open();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->window().windowTitle(), QStringLiteral("Screenshot 1.png"));
    EXPECT_GE(editor->window().minimumWidth(), 960);
    // A second open of the same capture returns the window already open, not a new one.
    EXPECT_EQ(capture.open(), editor);

    const CaptureArtifact movie(ArtifactID::generate(),
                                QUrl::fromLocalFile(capture.folder + QStringLiteral("/m.mp4")),
                                ArtifactContentType::mp4(), 0, 1);
    // A movie is refused at once: no decoding starts, so isOpening is already false right after
    // the call and no editor exists.
    AnnotationEditor::open(movie, capture.store, nullptr, {}, capture.defaults);
    EXPECT_FALSE(AnnotationEditor::isOpening(movie.id()));
    EXPECT_EQ(AnnotationEditor::editorFor(movie.id()), nullptr);

    editor->close();
    EXPECT_TRUE(closed(capture.artifact.id()));
    // After a close, a fresh one.
    EXPECT_NE(capture.open(), nullptr);
    // The reopened editor is closed so it does not outlive the test.
    AnnotationEditor::editorFor(capture.artifact.id())->close();
}

// A large capture takes a while to decode; hot keys, recording controls and a second launch are
// served meanwhile, and Annotate pressed again does not open a second window.
TEST(AnnotationEditorTest, TheEventLoopKeepsTurningWhileALargeCaptureDecodes) {
    // At 4000 × 4000 pixels, decoding takes long enough for several event-loop turns to pass
    // before the window appears.
    Capture capture(QSize(4000, 4000));
    const ArtifactID id = capture.artifact.id();
    AnnotationEditor::open(capture.artifact, capture.store, nullptr, {}, capture.defaults);
    // This is checked right after open returns; a window already present would mean decoding
    // blocked the call.
    const bool windowBeforeReturn = AnnotationEditor::editorFor(id) != nullptr;
    int turns = 0;
    int turnsBeforeWindow = 0;
    QTimer ticker;
    // An interval of 0 fires once per turn of the event loop, so turns counts how often the loop
    // ran while the test waited.
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++turns;
        if (AnnotationEditor::editorFor(id) == nullptr) {
            ++turnsBeforeWindow;
            // Only on the first turn, while decoding still runs, is the capture opened a second
            // time, as a second press of Annotate would.
            if (turns == 1) {
                AnnotationEditor::open(capture.artifact, capture.store, nullptr, {},
                                       capture.defaults);
            }
        }
    });
    ticker.start();
    ASSERT_TRUE(test::waitUntil([&] { return AnnotationEditor::editorFor(id) != nullptr; }));
    AnnotationEditor* editor = AnnotationEditor::editorFor(id);
    EXPECT_FALSE(windowBeforeReturn);
    EXPECT_GT(turnsBeforeWindow, 0);
    EXPECT_TRUE(editor->window().isVisible());
    EXPECT_EQ(editor->model().image().size(), QSize(4000, 4000));
    // The second Annotate found the first one's decoding and made no window of its own.
    QCoreApplication::processEvents();
    // Counts visible AnnotationWindows among the top-level widgets. A second decoding that had
    // made its own window would make this 2.
    int windows = 0;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        windows += qobject_cast<const AnnotationWindow*>(window) != nullptr && window->isVisible();
    }
    EXPECT_EQ(windows, 1);
    editor->close();
    EXPECT_TRUE(closed(id));
}

// What can become of a capture between its card and Annotate.
enum class Damage { removed, truncated, emptied, folder, symbolicLink, movieInside };

struct DamageCase {
    const char* name;
    Damage damage;
};

class DamagedCaptureTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedCaptureTest, AnnotateOnlyBeeps) {
    Capture capture;
    // The original PNG bytes are kept so that the truncated case can write back half of them.
    QFile file(capture.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // Removes the file before writing, so the new content lands in a fresh file at the capture's
    // path.
    const auto replace = [&](const QByteArray& content) {
        QFile::remove(capture.path);
        QFile written(capture.path);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(content);
    };
    switch (GetParam().damage) {
    case Damage::removed:
        ASSERT_TRUE(QFile::remove(capture.path));
        break;
    case Damage::truncated:
        // A PNG of N bytes is cut to its first N / 2 bytes, which drops its end.
        replace(bytes.left(bytes.size() / 2));
        break;
    case Damage::emptied:
        replace({});
        break;
    case Damage::folder:
        ASSERT_TRUE(QFile::remove(capture.path));
        // A directory now sits at the capture's path, under the capture's name.
        ASSERT_TRUE(QDir().mkdir(capture.path));
        break;
    case Damage::symbolicLink: {
        const QString elsewhere = capture.folder + QStringLiteral("/elsewhere.png");
        // The picture survives elsewhere and the capture's path becomes a link to it. The expected
        // beep shows that a link in the file's place is refused even when its target is a readable
        // picture.
        ASSERT_TRUE(QFile::rename(capture.path, elsewhere));
        ASSERT_TRUE(QFile::link(elsewhere, capture.path));
        break;
    }
    case Damage::movieInside:
        // A fixed 24-byte header followed by 4096 zero bytes, written under the .png name, so the
        // content no longer matches the image type.
        replace(QByteArray("\0\0\0\x18"
                           "ftypmp42\0\0\0\0mp42isom",
                           24) +
                QByteArray(4096, '\0'));
        break;
    }
    // Every kind of damage ends the same way: no editor, and no visible annotation window left
    // behind.
    EXPECT_EQ(capture.open(), nullptr);
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(qobject_cast<const AnnotationWindow*>(window) != nullptr &&
                     window->isVisible());
    }
}

const DamageCase kDamageCases[] = {
    {"removed", Damage::removed},
    {"truncated", Damage::truncated},
    {"emptied", Damage::emptied},
    {"a folder in its place", Damage::folder},
    {"a symbolic link in its place", Damage::symbolicLink},
    {"a movie under its name", Damage::movieInside},
};
INSTANTIATE_TEST_SUITE_P(Cases, DamagedCaptureTest, testing::ValuesIn(kDamageCases),
                         test::caseName);

// A lease whose only member returns an empty URL. The test watches it through a weak_ptr to see
// whether the editor still holds it.
struct FolderLease final : FileAccessLease {
    [[nodiscard]] QUrl url() const override { return {}; }
};

TEST(AnnotationEditorTest, AnnotateAgainBringsTheOpenWindowBackAndClosingLetsGoOfTheLease) {
    Capture capture;
    auto lease = std::make_shared<const FolderLease>();
    const std::weak_ptr<const FolderLease> held = lease;
    // The lease is moved in, so after this call only the editor's copy keeps it alive, and held
    // tracks that copy alone.
    AnnotationEditor::open(capture.artifact, capture.store, std::move(lease), {}, capture.defaults);
    AnnotationEditor* editor = Capture::opened(capture.artifact.id());
    ASSERT_NE(editor, nullptr);
    editor->window().showMinimized();
    ASSERT_TRUE(editor->window().isMinimized());
    // Opening again while the window is minimised returns the same editor and restores the window.
    EXPECT_EQ(capture.open(), editor);
    EXPECT_FALSE(editor->window().isMinimized());
    EXPECT_TRUE(editor->window().isVisible());

    EXPECT_FALSE(held.expired());
    editor->close();
    EXPECT_TRUE(closed(capture.artifact.id()));
    // Once the editor is closed and deleted, nothing owns the lease any more.
    EXPECT_TRUE(held.expired());
}

TEST(AnnotationEditorTest, SavingNothingClosesWithoutTouchingTheFile) {
    Capture capture;
    // Nothing was drawn, so save closes the editor without writing: inode and bytes stay the same,
    // and the completion callback never runs.
    const FileStamp before = stampOf(capture.path);
    capture.open()->save();
    EXPECT_TRUE(closed(capture.artifact.id()));
    EXPECT_EQ(stampOf(capture.path), before);
    EXPECT_TRUE(capture.saved.empty());
}

TEST(AnnotationEditorTest, AFailedSaveKeepsTheFileSaysSoAndARetrySucceeds) {
    Capture capture;
    AnnotationEditor* editor = capture.open();
    Capture::mark(*editor);
    const FileStamp before = stampOf(capture.path);
    // Renaming the capture's folder away makes the save's write fail while the editor stays open.
    const QString away = capture.folder + QStringLiteral(".away");
    ASSERT_TRUE(QDir().rename(capture.folder, away));

    editor->save();
    // The save is asynchronous, so right after the call it is still running.
    EXPECT_TRUE(editor->isSaving());
    // The close button is refused meanwhile.
    editor->window().close();
    // The editor still exists after a window close was requested during the save.
    EXPECT_NE(AnnotationEditor::editorFor(capture.artifact.id()), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !editor->isSaving(); }));
    EXPECT_EQ(editor->model().errorMessage(),
              std::optional<QString>(QStringLiteral(
                  "Could not save the annotations. The original file is unchanged.")));
    EXPECT_TRUE(capture.saved.empty());
    // The folder is put back before the stamp check, which proves the failed save left the file's
    // inode and bytes as they were.
    ASSERT_TRUE(QDir().rename(away, capture.folder));
    EXPECT_EQ(stampOf(capture.path), before);

    // The same editor retries after the error; this time it closes, reports one artifact with
    // revision 1, and the file changes.
    editor->save();
    ASSERT_TRUE(test::waitUntil([&] { return closed(capture.artifact.id()); }));
    ASSERT_EQ(capture.saved.size(), 1u);
    EXPECT_EQ(capture.saved.front().revision(), 1u);
    EXPECT_NE(stampOf(capture.path), before);
    // The stroke is in the file: pink where the rectangle's left edge lies.
    const QImage written(capture.path);
    EXPECT_EQ(written.size(), QSize(400, 300));
    // The point (20, 80) lies on the rectangle's left edge x = 20, between its top at 20 and its
    // bottom at 150. The background's red component is 40, so a 255 there can only come from the
    // stroke.
    EXPECT_EQ(QColor(written.pixel(20, 80)).red(), 255);
}

TEST(AnnotationEditorTest, AFileGoneWhileEditingIsNotWrittenAgainAndTheWindowSaysSo) {
    Capture capture;
    AnnotationEditor* editor = capture.open();
    Capture::mark(*editor);
    // The file is removed after the mark is drawn. The save must fail, not create a new file at
    // the path, and the editor stays open with the error.
    ASSERT_TRUE(QFile::remove(capture.path));
    editor->save();
    ASSERT_TRUE(test::waitUntil([&] { return !editor->isSaving(); }));
    EXPECT_EQ(editor->model().errorMessage(),
              std::optional<QString>(QStringLiteral(
                  "Could not save the annotations. The original file is unchanged.")));
    EXPECT_FALSE(QFileInfo::exists(capture.path));
    EXPECT_TRUE(capture.saved.empty());
    EXPECT_EQ(AnnotationEditor::editorFor(capture.artifact.id()), editor);
    editor->close();
    EXPECT_TRUE(closed(capture.artifact.id()));
}

TEST(AnnotationEditorTest, ACropSavesTheCroppedSize) {
    Capture capture;
    AnnotationEditor* editor = capture.open();
    editor->model().beginCrop();
    // A 120 × 80 draft at (10, 20) on a scale-1 capture; save applies the draft, so the written
    // file is 120 × 80.
    editor->model().setCropDraft(QRectF(10, 20, 120, 80));
    editor->save();
    ASSERT_TRUE(test::waitUntil([&] { return closed(capture.artifact.id()); }));
    EXPECT_EQ(QImage(capture.path).size(), QSize(120, 80));
    EXPECT_EQ(capture.saved.size(), 1u);
}

TEST(AnnotationEditorTest, QuittingCanWaitForARunningSave) {
    Capture capture;
    AnnotationEditor* editor = capture.open();
    Capture::mark(*editor);
    editor->save();
    ASSERT_TRUE(editor->isSaving());
    // waitBlocking waits here for the task finishRunningSaves returns. The callback having run
    // once shows that the save completed and was not merely stopped.
    waitBlocking(AnnotationEditor::finishRunningSaves());
    EXPECT_EQ(capture.saved.size(), 1u);
}

TEST(AnnotationEditorTest, QuittingAlsoWaitsForASaveStartedMeanwhile) {
    Capture quick;
    // Large enough that its encoding outlasts the first save by far.
    Capture slow(QSize(3000, 2000));
    AnnotationEditor* first = quick.open();
    AnnotationEditor* second = slow.open();
    Capture::mark(*first);
    Capture::mark(*second);
    first->save();
    // The quit wait begins while only the first save runs. The second save starts after it, so the
    // wait must also cover saves begun after it was requested.
    TaskHandle<> quitting =
        startTask([]() -> QCoro::Task<> { co_await AnnotationEditor::finishRunningSaves(); });
    ASSERT_FALSE(quitting.isFinished());
    second->save();
    waitBlocking(quitting.finished());
    EXPECT_EQ(quick.saved.size(), 1u);
    EXPECT_EQ(slow.saved.size(), 1u);
}

TEST(AnnotationEditorTest, KeysGoToTheCommandsBeforeShortcuts) {
    Capture capture;
    AnnotationEditor* editor = capture.open();
    AnnotationWindow& window = editor->window();
    // Shortcuts of the window's own: the ones the commands claim never fire, the others do.
    int undoShortcuts = 0;
    int quitShortcuts = 0;
    // Adds an application-wide shortcut action to the window; fired counts how often it triggers.
    const auto shortcut = [&window](QKeySequence keys, int& fired) {
        auto* action = new QAction(&window);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::ApplicationShortcut);
        QObject::connect(action, &QAction::triggered, [&fired] { ++fired; });
        window.addAction(action);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), undoShortcuts);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), quitShortcuts);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Keys go to the focused child if there is one, as a real key press would.
    QWidget* keys = window.focusWidget() != nullptr ? window.focusWidget() : &window;

    QTest::keyClick(keys, Qt::Key_B);
    EXPECT_EQ(editor->model().tool(), AnnotationTool::rectangle);
    Capture::mark(*editor);
    // The commands claim Ctrl+Z and undo the mark with it, so the window's own Ctrl+Z action never
    // fires.
    QTest::keyClick(keys, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(editor->model().document().marks().isEmpty()) << "undone by the command";
    EXPECT_EQ(undoShortcuts, 0);
    // Ctrl+Q is not a command, so it reaches the shortcut.
    QTest::keyClick(keys, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quitShortcuts, 1);
    // Escape with no selection closes the editor.
    QTest::keyClick(keys, Qt::Key_Escape);
    EXPECT_TRUE(closed(capture.artifact.id()));
}

} // namespace
} // namespace vimble
