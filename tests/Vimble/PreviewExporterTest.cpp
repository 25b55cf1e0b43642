/*
 * Tests PreviewExporter's rules for file names and sizes, and its export of a widget to a PNG
 * file. The fixture sets snapshot launch arguments before each export test and clears them
 * afterwards, and it reads permission bits with lstat so that symlinks are seen as themselves. The
 * export tests check owner-only permissions, the replacement of files and symlinks that already
 * had the name, refusal before anything is written, and identical output bytes for the same input.
 */
#include "Vimble/PreviewExporter.h"

#include "OrlinUI/OrlinSnapshot.h"

#include "support/NamedCase.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <sys/stat.h>

namespace vimble {
namespace {

namespace fs = std::filesystem;

struct NameCase {
    const char* name;
    QString fileName;
    bool valid;
};

class PreviewFileName : public testing::TestWithParam<NameCase> {};

TEST_P(PreviewFileName, FollowsTheNamingRule) {
    EXPECT_EQ(PreviewExporter::isValidFileName(GetParam().fileName), GetParam().valid);
}

// Builds a name whose UTF-8 size, including ".png", is exactly bytes: it adds whole units while
// they fit and then pads with 'a'. With a two-byte unit and 151 bytes, 73 units fill 146 bytes and
// one 'a' makes 147, plus 4 gives 151 bytes from only 78 characters.
QString ofBytes(int bytes, const QString& unit = QStringLiteral("a")) {
    QString name;
    while (name.toUtf8().size() + unit.toUtf8().size() + 4 <= bytes) {
        name += unit;
    }
    while (name.toUtf8().size() + 4 < bytes) {
        name += QLatin1Char('a');
    }
    return name + QStringLiteral(".png");
}

// From the rows: at most 150 UTF-8 bytes, a png extension in any case at the very end, no leading
// dot, no path separators or colon, and no control, zero-width or tag characters; accented letters
// pass.
const NameCase nameCases[] = {
    {"plain", QStringLiteral("menu.png"), true},
    {"capital extension", QStringLiteral("x.PNG"), true},
    {"mixed extension", QStringLiteral("x.pNg"), true},
    {"150 bytes", ofBytes(150), true},
    {"151 bytes", ofBytes(151), false},
    {"151 bytes fewer characters", ofBytes(151, QString::fromUtf8("\xc3\xa4")), false},
    {"empty", QString(), false},
    {"no extension", QStringLiteral("png"), false},
    {"another extension after png", QStringLiteral("a.png.txt"), false},
    {"leading dot", QStringLiteral(".x.png"), false},
    {"parent folder", QStringLiteral("../x.png"), false},
    {"slash", QStringLiteral("a/b.png"), false},
    {"colon", QStringLiteral("a:b.png"), false},
    {"backslash", QStringLiteral("a\\b.png"), false},
    {"tab", QStringLiteral("a\tb.png"), false},
    {"newline", QStringLiteral("a\nb.png"), false},
    {"zero width space",
     QString::fromUtf8("a\xe2\x80\x8b"
                       "b.png"),
     false},
    {"tag character", QString::fromUcs4(U"a\U000E0001b.png"), false},
    {"accented", QString::fromUtf8("\xc3\xa9t\xc3\xa9.png"), true},
};

INSTANTIATE_TEST_SUITE_P(Cases, PreviewFileName, testing::ValuesIn(nameCases), test::caseName);

TEST(PreviewExporterTest, SizeMustBeFinitePositiveAndAtMost4096) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(PreviewExporter::isValidSize({4096, 4096}));
    EXPECT_TRUE(PreviewExporter::isValidSize({0.5, 1}));
    // Rejects zero, negative, over-4096, NaN and infinite sizes; the lower bound only requires a
    // value greater than zero, since 0.5 passes.
    for (const QSizeF size :
         {QSizeF(0, 10), QSizeF(10, -1), QSizeF(4096.01, 10), QSizeF(nan, 10), QSizeF(10, inf)}) {
        EXPECT_FALSE(PreviewExporter::isValidSize(size)) << size.width() << 'x' << size.height();
    }
}

class PreviewExportTest : public testing::Test {
protected:
    void SetUp() override { OrlinSnapshot::setLaunchArguments({"vimble", "--snapshot-shelf"}); }
    void TearDown() override { OrlinSnapshot::setLaunchArguments({}); }

    static std::unique_ptr<QWidget> label(const QString& text) {
        return std::make_unique<QLabel>(text);
    }
    static fs::path folder() { return PreviewExporter::folderPath().toStdString(); }
    static unsigned mode(const fs::path& path) {
        struct stat info {};
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        // Keeps only the permission bits, for example 0600 for a file or 0700 for the folder.
        return info.st_mode & 0777;
    }
};

TEST_F(PreviewExportTest, WritesOwnerOnlyAndReplacesWhatHadTheName) {
    // Prepares a folder open to others, a loose file with group-readable permissions, and a
    // symlink pointing outside the folder, each under a name that the export will then write.
    fs::create_directories(folder());
    fs::permissions(folder(), fs::perms(0755));
    std::ofstream(folder() / "loose.png") << "old";
    fs::permissions(folder() / "loose.png", fs::perms(0644));
    const fs::path outside = folder().parent_path() / "outside";
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, folder() / "linked.png");

    for (const char* name : {"loose.png", "linked.png", "New.PNG"}) {
        const auto path = PreviewExporter::exportPreview(label(QStringLiteral("Shelf")),
                                                         QString::fromLatin1(name));
        ASSERT_TRUE(path) << name << ": " << describe(path.error()).toStdString();
        EXPECT_EQ(path.value(), PreviewExporter::folderPath() + QLatin1Char('/') + name);
        EXPECT_EQ(mode(folder() / name), 0600u) << name;
        // symlink_status does not follow links, so this shows the symlink was replaced by a
        // regular file rather than written through.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder() / name))) << name;
        QImage image;
        ASSERT_TRUE(image.load(path.value(), "PNG")) << name;
    }
    // The export also tightens the existing folder to owner-only.
    EXPECT_EQ(mode(folder()), 0700u);
    std::ifstream kept(outside);
    // The symlink's target outside the folder still holds its old content.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");
}

TEST_F(PreviewExportTest, RefusesBeforeWritingAnything) {
    // A bad name is refused with invalidFilename before the widget is looked at.
    auto badName = PreviewExporter::exportPreview(label(QStringLiteral("x")), "../x.png");
    ASSERT_FALSE(badName);
    EXPECT_EQ(describe(badName.error()), QStringLiteral("invalidFilename"));

    auto empty = std::make_unique<QWidget>();
    // Zero height yields invalidSize, and no file is left under that name.
    empty->setFixedSize(200, 0);
    auto badSize = PreviewExporter::exportPreview(std::move(empty), "flat.png");
    ASSERT_FALSE(badSize);
    EXPECT_EQ(describe(badSize.error()), QStringLiteral("invalidSize"));
    EXPECT_FALSE(fs::exists(folder() / "flat.png"));
}

TEST_F(PreviewExportTest, WindowedTakesTheWindowSizeAndDarkItsBackground) {
    OrlinSnapshot::setLaunchArguments({"vimble", "--snapshot-editor", "--snapshot-dark"});
    auto view = std::make_unique<QWidget>();
    const auto path =
        PreviewExporter::exportPreview(std::move(view), "editor.png", true, QSize(1600, 640));
    ASSERT_TRUE(path);
    const QImage image(path.value());
    EXPECT_EQ(image.size(), QSize(1600, 640));
    EXPECT_EQ(image.pixelColor(800, 320), QColor(33, 33, 33));

    // Same input, same bytes.
    QFile first(path.value());
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray before = first.readAll();
    // A second export from a fresh widget with the same arguments must reproduce the file byte for
    // byte.
    ASSERT_TRUE(PreviewExporter::exportPreview(std::make_unique<QWidget>(), "editor.png", true,
                                               QSize(1600, 640)));
    QFile second(path.value());
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), before);
}

} // namespace
} // namespace vimble
