/*
 * Tests `LoadedMediaEngine`, which loads the media module from a path and forwards each call to
 * it. When the module cannot be loaded (missing file, a file that is no shared object, or a bare
 * relative name), `engine()` reports a reason with a fixed prefix and without the folder path.
 * Every other call then fails without side effects: the encoder's descriptor ends up closed and a
 * join reports `-ELIBACC` with no output file. With the real module, conversion, a join into a
 * folder moved after it was opened, playability checks, first frames and cancellation all work.
 */
#include "Platform/Media/LoadedMediaEngine.h"
#include "Platform/Async/BlockingWait.h"
#include "Platform/Files/PlatformFiles.h"

#include "SegmentFixture.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace vimble {
namespace {

namespace fs = std::filesystem;

// An absolute path here is taken inside the temporary folder; a relative one is used as it stands.
struct UnusableModuleCase {
    const char* name;
    // Within a folder that holds a copy of the real module, current while the engine opens.
    const char* path;
};

class UnusableModuleTest : public testing::TestWithParam<UnusableModuleCase> {};

// Every call fails with the reason; nothing is loaded from the current folder.
TEST_P(UnusableModuleTest, EveryCallFailsWithTheReason) {
    const fs::path dir = test::makeTempDir("media-module");
    // A copy of the real module sits in the folder that becomes current, so a search of the
    // current folder would find a usable module; the relative case must still fail.
    fs::copy_file(VIMBLE_MEDIA_MODULE, dir / LoadedMediaEngine::moduleFileName);
    std::ofstream(dir / "garbage.so") << "not a shared object";
    const QByteArray path(GetParam().path);
    // Absolute case paths are prefixed with the temporary folder; the relative name is left as is.
    LoadedMediaEngine engine(path.startsWith('/') ? QByteArray(dir.c_str()) + path : path);
    const fs::path before = fs::current_path();
    // The current folder is changed only around `engine()` and restored before any assertion can
    // end the test.
    fs::current_path(dir);
    const auto loaded = engine.engine();
    fs::current_path(before);

    ASSERT_FALSE(loaded);
    EXPECT_TRUE(loaded.error().startsWith(QStringLiteral("media module:")))
        << loaded.error().toStdString();
    // The reason must not reveal where the module was looked for.
    EXPECT_FALSE(loaded.error().contains(QString::fromStdString(dir))) << "a path in the log";
    EXPECT_FALSE(engine.makeConverter(QSize(64, 64), QSize(64, 64), 1));
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(engine.makeEncoder(fd, {QSize(64, 64)}, {}));
    // After the failed `makeEncoder`, `F_GETFD` fails on the descriptor, which shows the call
    // closed it even on failure.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the encoder's descriptor stays open";
    EXPECT_FALSE(engine.isPlayableMovie(QStringLiteral("/dev/null")));
    EXPECT_FALSE(engine.movieFirstFrame(QStringLiteral("/dev/null"), QSize(64, 64)));
    const files::UniqueFd folder = files::openFolder(QByteArray::fromStdString(dir.string()));
    ASSERT_TRUE(folder.isValid());
    // Joins by folder descriptor, segment names and output name, with an empty cancellation token;
    // `waitBlocking` runs it to completion.
    const AssemblyResult joined = waitBlocking(engine.assemble(
        folder.get(), {"a.mp4"}, "out.mp4", {}, systemContinuousClock(), mainExecutor()));
    ASSERT_FALSE(joined);
    const auto* error = std::get_if<MediaError>(&joined.error());
    ASSERT_NE(error, nullptr);
    // The code is errno `ELIBACC`, negated.
    EXPECT_EQ(error->code, -ELIBACC);
    EXPECT_FALSE(fs::exists(dir / "out.mp4"));
}

INSTANTIATE_TEST_SUITE_P(Modules, UnusableModuleTest,
                         testing::Values(UnusableModuleCase{"Missing", "/missing/vimble-media.so"},
                                         UnusableModuleCase{"NotAModule", "/garbage.so"},
                                         UnusableModuleCase{"RelativeName", "vimble-media.so"}),
                         test::caseName);

// The module's engine behind the loader: encoding, checking, thumbnails and joins all cross the
// module's boundary, cancellation included.
TEST(LoadedMediaEngineTest, ModuleRecordsChecksAndJoinsMovies) {
    // `VIMBLE_MEDIA_MODULE` is the real module's path, given at build time.
    LoadedMediaEngine engine(QByteArrayLiteral(VIMBLE_MEDIA_MODULE));
    ASSERT_TRUE(engine.engine()) << engine.engine().error().toStdString();

    auto converter = engine.makeConverter(QSize(64, 48), QSize(32, 24), 1);
    ASSERT_TRUE(converter) << converter.error().toStdString();
    // A uniform 64 × 48 picture, scaled down to 32 × 24 by the converter.
    const std::vector<std::uint8_t> bgrx(std::size_t(64) * 48 * 4, 0x80);
    EXPECT_NE((*converter)->convert(bgrx.data(), 64 * 4), nullptr);

    const fs::path made = test::makeTempDir("media-module");
    test::makeSegment(made / "first.mp4", {});
    test::makeSegment(made / "second.mp4", {});
    // The join works in the folder it is handed, wherever that has gone since it was opened.
    const files::UniqueFd folder = files::openFolder(QByteArray::fromStdString(made.string()));
    ASSERT_TRUE(folder.isValid());
    // The folder is renamed after its descriptor was opened, so the join must write `joined.mp4`
    // into the new location through the descriptor.
    const fs::path dir = made.string() + "-moved";
    fs::rename(made, dir);
    const QList<QByteArray> segments{"first.mp4", "second.mp4"};
    const AssemblyResult joined = waitBlocking(engine.assemble(
        folder.get(), segments, "joined.mp4", {}, systemContinuousClock(), mainExecutor()));
    ASSERT_TRUE(joined);
    const QString movie = QString::fromStdString(dir / "joined.mp4");
    EXPECT_TRUE(engine.isPlayableMovie(movie));
    EXPECT_TRUE(engine.movieFirstFrame(movie, QSize(64, 64)));
    // A folder path is not a playable movie.
    EXPECT_FALSE(engine.isPlayableMovie(QString::fromStdString(dir)));

    // Cancelled before the join starts, so `waitBlocking` throws `CancellationError` and no output
    // file is created.
    CancellationSource cancelled;
    cancelled.cancel();
    EXPECT_THROW(
        waitBlocking(engine.assemble(folder.get(), segments, "cancelled.mp4", cancelled.token(),
                                     systemContinuousClock(), mainExecutor())),
        CancellationError);
    EXPECT_FALSE(fs::exists(dir / "cancelled.mp4"));
}

} // namespace
} // namespace vimble
