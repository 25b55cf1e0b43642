/*
 * Pins every declared storage key to the exact text that users' files hold, and checks the
 * declaration list against that table. A parameterised test compares each row's key string with
 * its stored text. It also checks the row's prefix flag, which follows from whether the stored
 * text ends in a dot, and requires an owner and a fallback. A second test walks storedKeys::all,
 * so a key declared twice or added without a row fails. A third keeps plain keys out from under
 * the sync record prefix.
 */
#include "Platform/Storage/StoredKeys.h"

#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace vimble::test {
namespace {

// The names as users' files hold them: a declaration that drifts from these loses what they kept.
struct KeyCase {
    const char* name;
    StoredKey key;
    const char* stored;
};

const KeyCase kKeys[] = {
    {"welcome seen", storedKeys::seenWelcome, "seenWelcome"},
    {"shortcut bindings", storedKeys::captureShortcuts, "captureShortcuts"},
    {"shortcut switch", storedKeys::shortcutsEnabled, "enabled"},
    {"synced shortcut", storedKeys::shortcutSyncPrefix, "shortcut."},
    {"recovery folders", storedKeys::recordingRecoveryFolders, "recordingRecoveryFolders"},
    {"controls offset", storedKeys::recordingControlOffset, "recordingControlOffset"},
    {"save folder bookmark", storedKeys::captureFolderBookmark, "captureFolderBookmark.v1"},
    {"arrow head", storedKeys::editorArrowHead, "editor.arrowHead"},
    {"update answered", storedKeys::updateLastAnswer, "OrlinUpdateLastAnswer"},
    {"update published", storedKeys::updatePublished, "OrlinUpdatePublished"},
    {"update set aside", storedKeys::updateSetAside, "OrlinUpdateSetAside"},
    {"sync records", storedKeys::syncRecordPrefix, "syncedPreference.v1."},
    {"sync writer", storedKeys::syncWriter, "syncedPreference.writer"},
    {"sync account", storedKeys::syncAccount, "syncedPreference.account"},
    {"sync account token", storedKeys::syncAccountToken, "syncedPreference.archivedAccountToken"},
    {"sync account marker", storedKeys::syncAccountMarker, "syncedPreference.accountMarker"},
};

class StoredKeyName : public testing::TestWithParam<KeyCase> {};

TEST_P(StoredKeyName, IsTheNameUsersFilesHold) {
    const StoredKey& key = GetParam().key;
    EXPECT_EQ(key.key(), QString::fromLatin1(GetParam().stored));
    // A key is a prefix exactly when its stored text ends in '.', as with "shortcut." and
    // "syncedPreference.v1."; every other row must report false.
    EXPECT_EQ(key.prefix, std::string_view(GetParam().stored).ends_with('.'));
    // Only emptiness is checked here; the actual owner and fallback texts are not compared.
    EXPECT_NE(std::string_view(key.owner), "");
    EXPECT_NE(std::string_view(key.fallback), "");
}

INSTANTIATE_TEST_SUITE_P(Keys, StoredKeyName, testing::ValuesIn(kKeys), caseName);

TEST(StoredKeys, EveryDeclaredKeyIsNamedAboveOnce) {
    std::set<std::string_view> listed;
    for (const KeyCase& each : kKeys) {
        listed.insert(each.key.name);
    }
    std::set<std::string_view> declared;
    for (const StoredKey& key : storedKeys::all) {
        // insert answers false when the name is already present, which is how a duplicate
        // declaration is caught.
        EXPECT_TRUE(declared.insert(key.name).second) << key.name << " is declared twice";
        EXPECT_TRUE(listed.contains(key.name)) << key.name << " has no row above";
    }
    // With the loop, this proves rows and declarations are the same keys, one row each. A row for
    // an undeclared key, or two rows for one key, would leave fewer declared names than rows.
    EXPECT_EQ(declared.size(), std::size(kKeys));
}

// A plain key under the sync records' prefix would be read as a record of another machine.
TEST(StoredKeys, NoPlainKeyFallsUnderTheRecordPrefix) {
    const std::string_view records = storedKeys::syncRecordPrefix.name;
    for (const StoredKey& key : storedKeys::all) {
        // The record prefix itself is skipped, since it always starts with itself;
        // "syncedPreference.writer" and the other sync keys pass because they do not start with
        // "syncedPreference.v1.".
        if (std::string_view(key.name) != records) {
            EXPECT_FALSE(std::string_view(key.name).starts_with(records)) << key.name;
        }
    }
}

} // namespace
} // namespace vimble::test
