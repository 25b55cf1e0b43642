/*
 * Tests SaveLocation, which chooses the folder that screenshots are saved into. That folder is
 * either the default, Screenshots inside the desktop's pictures folder under HOME, or a folder the
 * user chose, stored as a bookmark in user defaults. A SaveLocation reads the stored bookmark when
 * it is constructed, so tests store a bookmark before calling makeLocation. A folder that is
 * missing or replaced at the bookmarked path makes it fall back to the default. Access to a folder
 * comes through a lease that keeps the folder's descriptor open. Problems reach the user as a
 * sentence passed to the report callback and through errorMessage.
 */
#include "VimbleFiles/SaveLocation.h"

#include "Platform/Storage/InMemoryUserDefaults.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <fstream>
#include <vector>

#include <fcntl.h>

namespace vimble {
namespace {

namespace fs = std::filesystem;
using test::caseName;

// Turns a filesystem path into a file URL, the form that useChosenFolder takes.
QUrl urlOf(const fs::path& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

// cleanPath lets two URLs for the same folder compare equal even when they are spelled
// differently.
QString pathOf(const QUrl& url) {
    return QDir::cleanPath(url.toLocalFile());
}

// A fresh account: a home without any folder in it, and empty defaults.
class SaveLocationTest : public testing::Test {
protected:
    // Each call builds a new SaveLocation over the same defaults, standing for a new launch. Every
    // reported sentence is appended to m_reported, so tests can count how many times a problem was
    // reported.
    std::unique_ptr<SaveLocation> makeLocation() {
        return std::make_unique<SaveLocation>(
            m_defaults, m_defaultURL,
            [this](const QString& sentence) { m_reported.append(sentence); });
    }

    // Stores a bookmark for the folder as an earlier choice would have. A failing ASSERT here
    // returns only from this helper.
    void storeBookmarkOf(const fs::path& folder) {
        auto bookmark = FolderBookmark::make(QString::fromStdString(folder.string()));
        ASSERT_TRUE(bookmark);
        m_defaults.setData(SaveLocation::bookmarkKey, bookmark.value());
    }

    // A fresh home for each test, with no Pictures folder in it.
    const fs::path m_home = test::makeTempDir("home");
    const QUrl m_defaultURL = SaveLocation::defaultFolder(QString::fromStdString(m_home.string()));
    // The folder that the default URL points to. It is not created until access is acquired.
    const fs::path m_defaultPath = m_home / "Pictures" / "Screenshots";
    InMemoryUserDefaults m_defaults;
    QStringList m_reported;
};

TEST(DefaultFolder, IsPicturesScreenshotsInTheGivenHome) {
    EXPECT_EQ(pathOf(SaveLocation::defaultFolder(QStringLiteral("/home/ann/"))),
              QStringLiteral("/home/ann/Pictures/Screenshots"));
}

// The process's HOME and config folder for one test, put back afterwards.
class ScopedVariable {
public:
    // The earlier value and whether the variable was set at all are recorded before it is
    // overwritten. The destructor uses them to restore the variable or unset it.
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name)
        , m_old(qgetenv(name))
        , m_had(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }
    // Copying is deleted so that each variable is put back exactly once.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    QByteArray m_old;
    bool m_had;
};

struct PicturesCase {
    const char* name;
    // The line in user-dirs.dirs, if any; "$HOME" as the desktop writes it.
    const char* userDirsLine;
    // The expected folder below HOME, or an absolute one.
    const char* expected;
};

class DefaultFolderTest : public testing::TestWithParam<PicturesCase> {};

// The file gets a comment line first, as the desktop writes it, so only the XDG line counts. HOME
// and XDG_CONFIG_HOME are pointed at the temporary folders before defaultFolder() is called
// without an argument. Asking for the default must not create the pictures folder.
TEST_P(DefaultFolderTest, IsScreenshotsInTheDesktopsPicturesFolder) {
    const PicturesCase& c = GetParam();
    const fs::path home = test::makeTempDir("home");
    const fs::path config = home / "config";
    fs::create_directories(config);
    if (c.userDirsLine != nullptr) {
        std::ofstream(config / "user-dirs.dirs") << "# written by the desktop\n"
                                                 << c.userDirsLine << "\n";
    }
    const ScopedVariable homeVariable("HOME", QByteArray::fromStdString(home.string()));
    const ScopedVariable configVariable("XDG_CONFIG_HOME",
                                        QByteArray::fromStdString(config.string()));

    // An expected value that starts with a slash is used as it is. Any other value is joined below
    // the temporary home.
    const QString expected = QString::fromUtf8(c.expected).startsWith(QLatin1Char('/'))
                                 ? QString::fromUtf8(c.expected)
                                 : QString::fromStdString(home.string()) + QLatin1Char('/') +
                                       QString::fromUtf8(c.expected);
    EXPECT_EQ(pathOf(SaveLocation::defaultFolder()), expected);
    EXPECT_FALSE(fs::exists(home / "Pictures"));
}

// The cases cover $HOME being expanded, a name with spaces and non-ASCII letters, an absolute
// pictures folder, and a file whose lines name other folders only, which falls back to Pictures.
const PicturesCase picturesCases[] = {
    {"no user dirs file", nullptr, "Pictures/Screenshots"},
    {"a localised name", R"(XDG_PICTURES_DIR="$HOME/Bilder und Fotos ü")",
     "Bilder und Fotos ü/Screenshots"},
    {"an absolute folder", R"(XDG_PICTURES_DIR="/srv/pictures")", "/srv/pictures/Screenshots"},
    {"other folders only", R"(XDG_MUSIC_DIR="$HOME/Musik")", "Pictures/Screenshots"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DefaultFolderTest, testing::ValuesIn(picturesCases), caseName);

// Until access is acquired, a fresh location reports the default and holds no access. The display
// name is the folder's last part. Acquiring creates the folder and gives unscoped access. The
// defaults stay empty because the default is never stored.
TEST_F(SaveLocationTest, AFreshAccountUsesTheDefaultAndCreatesItOnlyOnAcquire) {
    const auto location = makeLocation();
    EXPECT_TRUE(location->isDefault());
    EXPECT_EQ(location->folderURL(), m_defaultURL);
    EXPECT_EQ(location->displayName(), QStringLiteral("Screenshots"));
    EXPECT_EQ(location->currentAccess(), nullptr);
    EXPECT_FALSE(fs::exists(m_home / "Pictures"));

    const auto lease = location->acquireAccess();
    ASSERT_TRUE(lease.hasValue());
    const auto& access = lease.value();
    EXPECT_FALSE(access->isScoped());
    EXPECT_EQ(pathOf(access->url()), QString::fromStdString(m_defaultPath.string()));
    EXPECT_TRUE(fs::is_directory(m_defaultPath));
    EXPECT_NE(location->currentAccess(), nullptr);
    EXPECT_TRUE(m_defaults.dictionaryRepresentation().empty());
}

// The choice made by one instance is read by the next one. Its lease is scoped and holds an open
// folder descriptor, and nothing is reported.
TEST_F(SaveLocationTest, AChosenFolderIsRememberedAcrossLaunches) {
    const fs::path chosen = test::makeTempDir("chosen");
    makeLocation()->useChosenFolder(urlOf(chosen));
    ASSERT_TRUE(m_defaults.data(SaveLocation::bookmarkKey).has_value());

    const auto location = makeLocation();
    EXPECT_FALSE(location->isDefault());
    EXPECT_EQ(pathOf(location->folderURL()), QString::fromStdString(chosen.string()));
    const auto lease = location->acquireAccess();
    ASSERT_TRUE(lease.hasValue());
    const auto& access = lease.value();
    EXPECT_TRUE(access->isScoped());
    EXPECT_GE(access->folderFd(), 0);
    EXPECT_TRUE(m_reported.isEmpty());
}

// A stored folder that is missing at construction falls back without a report or an error message,
// and the key is removed.
TEST_F(SaveLocationTest, AStoredFolderThatWasDeletedFallsBackAndForgetsTheKey) {
    const fs::path chosen = test::makeTempDir("gone");
    storeBookmarkOf(chosen);
    fs::remove(chosen);

    const auto location = makeLocation();
    EXPECT_TRUE(location->isDefault());
    EXPECT_EQ(location->folderURL(), m_defaultURL);
    EXPECT_FALSE(m_defaults.object(SaveLocation::bookmarkKey).has_value());
    EXPECT_TRUE(m_reported.isEmpty());
    EXPECT_EQ(location->errorMessage(), std::nullopt);
}

// A folder deleted after construction is noticed on acquireAccess, which switches to the default
// once (a single folderURLChanged), forgets the key and creates the default folder.
TEST_F(SaveLocationTest, AFolderDeletedWhileRunningFallsBackOnAcquire) {
    const fs::path chosen = test::makeTempDir("later-gone");
    storeBookmarkOf(chosen);
    const auto location = makeLocation();
    ASSERT_FALSE(location->isDefault());
    fs::remove(chosen);
    int folderChanges = 0;
    QObject::connect(location.get(), &SaveLocation::folderURLChanged, [&] { ++folderChanges; });

    const auto lease = location->acquireAccess();
    ASSERT_TRUE(lease.hasValue());
    EXPECT_EQ(lease.value()->url(), m_defaultURL);
    EXPECT_TRUE(location->isDefault());
    EXPECT_EQ(folderChanges, 1);
    EXPECT_FALSE(m_defaults.object(SaveLocation::bookmarkKey).has_value());
    EXPECT_TRUE(fs::is_directory(m_defaultPath));
}

// Ways the path of a chosen folder comes to hold another folder than the one recorded.
struct ImpostorCase {
    const char* name;
    // Given the chosen folder (its bookmark already stored), puts another in its place; returns
    // the bookmark to store, or none to keep the stored one.
    std::function<std::optional<QByteArray>(const fs::path& chosen)> replace;
};

// The folder at the path swapped for another.
const ImpostorCase swaps[] = {
    {"replaced by a new folder",
     [](const fs::path& chosen) -> std::optional<QByteArray> {
         // Kept aside so that the new folder cannot reuse its inode.
         fs::rename(chosen, chosen.string() + ".old");
         fs::create_directory(chosen);
         return std::nullopt;
     }},
    {"swapped for a link",
     [](const fs::path& chosen) -> std::optional<QByteArray> {
         // The path becomes a symbolic link to a different fresh folder.
         const fs::path elsewhere = test::makeTempDir("elsewhere");
         fs::rename(chosen, chosen.string() + ".old");
         fs::create_directory_symlink(elsewhere, chosen);
         return std::nullopt;
     }},
};

// The swaps, plus a hand-written record that names an existing folder with device and inode values
// that are not that folder's.
const ImpostorCase impostors[] = {
    swaps[0],
    swaps[1],
    {"a made-up record naming another folder",
     [](const fs::path&) -> std::optional<QByteArray> {
         const fs::path system = test::makeTempDir("system");
         return QByteArray(R"({"path":")") + QByteArray::fromStdString(system.string()) +
                R"(","device":"1","inode":"2"})";
     }},
};

class ImpostorTest : public SaveLocationTest, public testing::WithParamInterface<ImpostorCase> {
protected:
    // After a fallback that is reported, the location is on the default with the key removed. The
    // sentence was passed to the callback exactly once and is kept as the error message.
    void expectFallBackReported(const SaveLocation& location) {
        EXPECT_TRUE(location.isDefault());
        EXPECT_EQ(location.folderURL(), m_defaultURL);
        EXPECT_FALSE(m_defaults.object(SaveLocation::bookmarkKey).has_value());
        EXPECT_EQ(m_reported, QStringList{SaveLocation::keepAccessFailedText()});
        EXPECT_EQ(location.errorMessage(), SaveLocation::keepAccessFailedText());
    }

    // Each test gets its own chosen folder, created before the test body runs.
    const fs::path m_chosen = test::makeTempDir("chosen");
};

TEST_P(ImpostorTest, AtLaunchIsNotTrustedAndTheUserIsAskedToChooseAgain) {
    storeBookmarkOf(m_chosen);
    // A forged record replaces the bookmark stored just before it.
    if (auto forged = GetParam().replace(m_chosen)) {
        m_defaults.setData(SaveLocation::bookmarkKey, *forged);
    }
    const auto location = makeLocation();
    expectFallBackReported(*location);
    EXPECT_EQ(location->currentAccess(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImpostorTest, testing::ValuesIn(impostors), caseName);

// Only the swaps are run here, since a forged record could not reach a location that has already
// read its defaults; the assertion below checks that replace returns none.
class SwappedWhileRunningTest : public ImpostorTest {};

TEST_P(SwappedWhileRunningTest, GetsNoCaptureAndTheUserIsAskedToChooseAgain) {
    storeBookmarkOf(m_chosen);
    const auto location = makeLocation();
    ASSERT_FALSE(location->isDefault());
    ASSERT_EQ(GetParam().replace(m_chosen), std::nullopt);
    // The location is not on the default but holds no access yet, since access is taken only by
    // acquireAccess.
    EXPECT_EQ(location->currentAccess(), nullptr);

    // Acquiring after the swap yields an unscoped lease on the default rather than on the swapped
    // folder.
    const auto lease = location->acquireAccess();
    ASSERT_TRUE(lease.hasValue());
    EXPECT_EQ(lease.value()->url(), m_defaultURL);
    EXPECT_FALSE(lease.value()->isScoped());
    expectFallBackReported(*location);
}

INSTANTIATE_TEST_SUITE_P(Cases, SwappedWhileRunningTest, testing::ValuesIn(swaps), caseName);

struct SpellingCase {
    const char* name;
    const char* suffix; // appended to the home
};

class DefaultSpellingTest : public SaveLocationTest,
                            public testing::WithParamInterface<SpellingCase> {};

// A default folder that exists and an earlier choice of another folder make the location start off
// the default. Choosing the default under any spelling must then count as the default and remove
// the key.
TEST_P(DefaultSpellingTest, ChoosingTheDefaultStoresNoKey) {
    fs::create_directories(m_defaultPath);
    const fs::path other = test::makeTempDir("other");
    storeBookmarkOf(other);
    const auto location = makeLocation();
    ASSERT_FALSE(location->isDefault());

    location->useChosenFolder(
        QUrl::fromLocalFile(QString::fromStdString(m_home.string()) + GetParam().suffix));
    EXPECT_TRUE(location->isDefault());
    EXPECT_EQ(location->folderURL(), m_defaultURL);
    EXPECT_FALSE(m_defaults.object(SaveLocation::bookmarkKey).has_value());
}

// Each spelling names the same folder once cleaned: a trailing slash, dot parts, a dot-dot part or
// doubled slashes.
const SpellingCase spellings[] = {
    {"plain", "/Pictures/Screenshots"},
    {"trailing slash", "/Pictures/Screenshots/"},
    {"dot parts", "/./Pictures/./Screenshots"},
    {"dot dot parts", "/Pictures/../Pictures/Screenshots"},
    {"doubled slashes", "//Pictures//Screenshots"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DefaultSpellingTest, testing::ValuesIn(spellings), caseName);

// A missing folder and a plain file are each reported, giving two sentences. errorMessageChanged
// fires only once because the second failure leaves the message unchanged. The previously chosen
// folder and its stored bookmark are kept.
TEST_F(SaveLocationTest, AFolderThatCannotBeKeptIsReportedEachTimeButObservedOnce) {
    const fs::path chosen = test::makeTempDir("kept");
    storeBookmarkOf(chosen);
    const QByteArray stored = *m_defaults.data(SaveLocation::bookmarkKey);
    const auto location = makeLocation();
    int errorChanges = 0;
    QObject::connect(location.get(), &SaveLocation::errorMessageChanged, [&] { ++errorChanges; });
    const fs::path file = test::makeTempDir() / "file";
    std::ofstream(file) << "x";

    location->useChosenFolder(urlOf(test::makeTempDir() / "missing"));
    location->useChosenFolder(urlOf(file));

    EXPECT_EQ(m_reported, QStringList(2, SaveLocation::keepAccessFailedText()));
    EXPECT_EQ(SaveLocation::keepAccessFailedText(),
              QStringLiteral("Could not keep access to this folder. Choose it again."));
    EXPECT_EQ(errorChanges, 1);
    EXPECT_EQ(pathOf(location->folderURL()), QString::fromStdString(chosen.string()));
    EXPECT_EQ(m_defaults.data(SaveLocation::bookmarkKey), stored);
}

struct RecoveryCase {
    const char* name;
    // What the user does after a failed choice; it succeeds.
    std::function<void(SaveLocation&, const QUrl& good)> act;
};

class ErrorRecoveryTest : public SaveLocationTest,
                          public testing::WithParamInterface<RecoveryCase> {};

// The opener is stubbed to succeed, so openFolder launches nothing. After a failed choice, each
// recovery clears the message and emits exactly one change, carrying nullopt.
TEST_P(ErrorRecoveryTest, ASuccessAfterAFailureClearsTheSentence) {
    const auto location = makeLocation();
    location->setUrlOpener([](const QUrl&) { return true; });
    location->useChosenFolder(urlOf(test::makeTempDir() / "missing"));
    ASSERT_EQ(location->errorMessage(), SaveLocation::keepAccessFailedText());
    QList<std::optional<QString>> told;
    QObject::connect(location.get(), &SaveLocation::errorMessageChanged,
                     [&](const std::optional<QString>& message) { told.append(message); });
    GetParam().act(*location, urlOf(test::makeTempDir("good")));
    EXPECT_EQ(location->errorMessage(), std::nullopt);
    EXPECT_EQ(told, QList<std::optional<QString>>{std::nullopt});
}

const RecoveryCase recoveries[] = {
    {"good choice", [](SaveLocation& l, const QUrl& good) { l.useChosenFolder(good); }},
    {"reset", [](SaveLocation& l, const QUrl&) { l.resetToDefault(); }},
    {"open", [](SaveLocation& l, const QUrl&) { l.openFolder(); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ErrorRecoveryTest, testing::ValuesIn(recoveries), caseName);

TEST_F(SaveLocationTest, OpenFolderShowsTheFallbackOrReportsWhenNoneCanBeMade) {
    const fs::path chosen = test::makeTempDir("open");
    storeBookmarkOf(chosen);
    const auto location = makeLocation();
    QList<QUrl> opened;
    // Records every URL passed to the opener instead of opening it.
    location->setUrlOpener([&opened](const QUrl& url) {
        opened.append(url);
        return true;
    });
    location->openFolder();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(pathOf(opened[0]), QString::fromStdString(chosen.string()));

    // Once the chosen folder is gone, openFolder shows the default without reporting anything.
    fs::remove(chosen);
    location->openFolder();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], m_defaultURL);
    EXPECT_TRUE(m_reported.isEmpty());

    // A file where "Pictures" should be: the default cannot be made.
    fs::remove_all(m_home / "Pictures");
    std::ofstream(m_home / "Pictures") << "x";
    // With a file where Pictures should be, nothing is opened and a different sentence is
    // reported. After that, acquiring access fails as well.
    location->openFolder();
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(m_reported,
              QStringList{QStringLiteral("Could not open the save folder. Choose it again.")});
    EXPECT_FALSE(location->acquireAccess().hasValue());
}

// Reset drops the stored choice, and the key with it.
TEST_F(SaveLocationTest, ResetGoesBackToTheDefault) {
    storeBookmarkOf(test::makeTempDir("reset"));
    const auto location = makeLocation();
    location->resetToDefault();
    EXPECT_TRUE(location->isDefault());
    EXPECT_EQ(location->folderURL(), m_defaultURL);
    EXPECT_FALSE(m_defaults.object(SaveLocation::bookmarkKey).has_value());
}

// F_GETFD returns -1 for a descriptor that is not open.
bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

// Every copy of the shared pointer shares one FolderAccess. The descriptor closes only when the
// last copy is released.
TEST(FolderAccess, TheFolderStaysOpenUntilTheLastHolderLetsGo) {
    const fs::path folder = test::makeTempDir();
    const auto bookmark = FolderBookmark::make(QString::fromStdString(folder.string()));
    auto lease = FolderAccess::fromBookmark(bookmark.value());
    ASSERT_TRUE(lease);
    std::shared_ptr<FolderAccess> first = lease.value();
    // Assigning an error to the result releases the reference it held, so first and second remain
    // the only holders.
    lease = BookmarkError::notFound;
    std::shared_ptr<const FileAccessLease> second = first;
    const int fd = first->folderFd();
    ASSERT_TRUE(isOpen(fd));
    first.reset();
    EXPECT_TRUE(isOpen(fd));
    second.reset();
    EXPECT_FALSE(isOpen(fd));
}

struct LeaseFailureCase {
    const char* name;
    std::function<QByteArray()> bookmark;
    // Two where the file system decides: a file made where a folder was removed may take the
    // folder's inode (then it is no folder) or another (then it is not the bookmarked one).
    std::vector<FolderAccessError> expected;
};

class LeaseFailureTest : public testing::TestWithParam<LeaseFailureCase> {};

// The error must be one of the expected values. On failure, its variant index is printed.
TEST_P(LeaseFailureTest, GivesNoLease) {
    const auto lease = FolderAccess::fromBookmark(GetParam().bookmark());
    ASSERT_FALSE(lease);
    const std::vector<FolderAccessError>& expected = GetParam().expected;
    EXPECT_NE(std::find(expected.begin(), expected.end(), lease.error()), expected.end())
        << "error index " << lease.error().index();
}

// The cases are junk bytes, a record with a relative path, a removed folder, a file in a removed
// folder's place, and a new folder at the old path. In the last case the old folder is kept under
// another name, so its inode cannot be reused.
const LeaseFailureCase leaseFailures[] = {
    {"not a record", [] { return QByteArray("junk"); }, {BookmarkError::malformed}},
    {"relative path",
     [] { return QByteArray(R"({"path":"a","device":"1","inode":"2"})"); },
     {BookmarkError::malformed}},
    {"folder gone",
     [] {
         const fs::path folder = test::makeTempDir();
         const auto data = FolderBookmark::make(QString::fromStdString(folder.string()));
         fs::remove(folder);
         return data.value();
     },
     {BookmarkError::notFound}},
    {"a file now",
     [] {
         const fs::path folder = test::makeTempDir();
         const auto data = FolderBookmark::make(QString::fromStdString(folder.string()));
         fs::remove(folder);
         std::ofstream(folder) << "x";
         return data.value();
     },
     {FolderFailure::access, BookmarkError::mismatch}},
    {"another folder at the path",
     [] {
         const fs::path folder = test::makeTempDir();
         const auto data = FolderBookmark::make(QString::fromStdString(folder.string()));
         fs::rename(folder, folder.string() + ".old");
         fs::create_directory(folder);
         return data.value();
     },
     {BookmarkError::mismatch}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LeaseFailureTest, testing::ValuesIn(leaseFailures), caseName);

} // namespace
} // namespace vimble
