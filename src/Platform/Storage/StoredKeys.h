#pragma once

#include <QString>

#include <array>

namespace vimble {

// The kind of value kept under a key: one of StoredValue's, or a synced record (PreferenceSync
// keeps it as data under its record prefix in the defaults and in the shared store).
enum class StoredKind { boolean, integer, real, string, data, array, syncedRecord };

// One key of the user defaults kept outside the preferences store. The name is the one in users'
// files: it never changes, even where it does not follow the style new keys take.
struct StoredKey {
    const char* name;
    StoredKind kind;
    // What a missing or unreadable value stands for.
    const char* fallback;
    // The module that reads and writes it.
    const char* owner;
    // The name is a prefix: one key per suffix.
    bool prefix = false;

    [[nodiscard]] QString key() const { return QString::fromLatin1(name); }
};

// Every key outside the preferences store (PreferencesStore keeps its own), by owner.
namespace storedKeys {

inline constexpr StoredKey seenWelcome{"seenWelcome", StoredKind::boolean, "false", "Vimble"};

inline constexpr StoredKey captureShortcuts{
    "captureShortcuts", StoredKind::data,
    "each action's default shortcut (a flat JSON array of action names and shortcuts)",
    "VimbleShortcuts"};
// Also the synced name of the switch.
inline constexpr StoredKey shortcutsEnabled{"enabled", StoredKind::boolean, "true",
                                            "VimbleShortcuts"};
// The synced name of each action's shortcut: the prefix and the action's raw value.
inline constexpr StoredKey shortcutSyncPrefix{"shortcut.", StoredKind::syncedRecord,
                                              "the local binding", "VimbleShortcuts", true};

inline constexpr StoredKey recordingRecoveryFolders{
    "recordingRecoveryFolders", StoredKind::array,
    "none: no recording left to recover (an array of absolute folder paths as data)",
    "VimbleRecording"};
inline constexpr StoredKey recordingControlOffset{
    "recordingControlOffset", StoredKind::array,
    "the bar's first place (an array of two reals: its offset on the screen)", "VimbleRecording"};

inline constexpr StoredKey captureFolderBookmark{"captureFolderBookmark.v1", StoredKind::data,
                                                 "the default save folder", "VimbleFiles"};

inline constexpr StoredKey editorArrowHead{"editor.arrowHead", StoredKind::string,
                                           "\"start\" (\"end\" the other way)", "VimbleEditor"};

inline constexpr StoredKey updateLastAnswer{
    "OrlinUpdateLastAnswer", StoredKind::real,
    "never answered (seconds since 1970 of the feed's last answer)", "OrlinCommerceUpdates"};
inline constexpr StoredKey updatePublished{"OrlinUpdatePublished", StoredKind::string,
                                           "none offered (a version text)", "OrlinCommerceUpdates"};
inline constexpr StoredKey updateSetAside{"OrlinUpdateSetAside", StoredKind::string,
                                          "none set aside (a version text)",
                                          "OrlinCommerceUpdates"};

inline constexpr StoredKey syncRecordPrefix{"syncedPreference.v1.", StoredKind::syncedRecord,
                                            "no record: the key was never synced",
                                            "OrlinPreferences", true};
inline constexpr StoredKey syncWriter{"syncedPreference.writer", StoredKind::string,
                                      "a new identifier, written on first use", "OrlinPreferences"};
inline constexpr StoredKey syncAccount{"syncedPreference.account", StoredKind::data,
                                       "no account seen (the marker the records were made under)",
                                       "OrlinPreferences"};
inline constexpr StoredKey syncAccountToken{"syncedPreference.archivedAccountToken",
                                            StoredKind::data, "no token remembered",
                                            "OrlinPreferences"};
inline constexpr StoredKey syncAccountMarker{"syncedPreference.accountMarker", StoredKind::data,
                                             "a new marker, written with the token",
                                             "OrlinPreferences"};

inline constexpr std::array all{
    seenWelcome,
    captureShortcuts,
    shortcutsEnabled,
    shortcutSyncPrefix,
    recordingRecoveryFolders,
    recordingControlOffset,
    captureFolderBookmark,
    editorArrowHead,
    updateLastAnswer,
    updatePublished,
    updateSetAside,
    syncRecordPrefix,
    syncWriter,
    syncAccount,
    syncAccountToken,
    syncAccountMarker,
};

} // namespace storedKeys
} // namespace vimble
