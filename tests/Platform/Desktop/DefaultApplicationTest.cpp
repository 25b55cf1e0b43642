// Whether a file's type has a program, with the installed programs replaced by one stand-in
// under the test's folder (the system's MIME database kept).

#include "Platform/Desktop/DefaultApplication.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vimble {
namespace {

class DefaultApplicationTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        const QDir root(m_dir.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("system")));
        ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/mime"),
                                root.filePath(QStringLiteral("system/mime"))));
        ASSERT_TRUE(root.mkpath(QStringLiteral("user/applications")));
        QFile viewer(root.filePath(QStringLiteral("user/applications/viewer.desktop")));
        ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
        viewer.write("[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\n"
                     "MimeType=image/png;\n");
        viewer.close();
        // GIO takes the types' programs from the index the desktop's tools keep beside them.
        QFile index(root.filePath(QStringLiteral("user/applications/mimeinfo.cache")));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write("[MIME Cache]\nimage/png=viewer.desktop;\n");
        index.close();
        // GIO reads these once per process: this test runs in its own.
        qputenv("XDG_DATA_DIRS", root.filePath(QStringLiteral("system")).toLocal8Bit());
        qputenv("XDG_DATA_HOME", root.filePath(QStringLiteral("user")).toLocal8Bit());
    }

    QTemporaryDir m_dir;
};

TEST_F(DefaultApplicationTest, OnlyATypeSomeProgramTakesHasOne) {
    EXPECT_TRUE(DefaultApplication::exists(
        QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("shot.png")))));
    EXPECT_FALSE(DefaultApplication::exists(
        QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("notes.txt")))));
}

} // namespace
} // namespace vimble
