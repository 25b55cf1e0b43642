#pragma once

// The preferences store over this machine's defaults (XDG_CONFIG_HOME) and the sync folder
// (VIMBLE_SYNC_DIR), wired as the application wires it; with the save location when asked.

#include "OrlinPreferences/PreferenceSync.h"
#include "Platform/Storage/FileUserDefaults.h"
#include "Platform/Storage/FolderKeyValueStore.h"
#include "VimbleFiles/SaveLocation.h"
#include "VimblePreferences/CloudPreferencesPersistence.h"
#include "VimblePreferences/PreferencesStore.h"
#include "VimblePreferences/UserDefaultsPreferencesPersistence.h"
#include "VimbleShortcuts/ShortcutSettings.h"

#include <functional>
#include <memory>

namespace vimble::devtool {

inline std::set<QString> syncedKeysWithShortcuts() {
    std::set<QString> keys = CloudPreferencesPersistence::syncedKeys();
    keys.merge(ShortcutSettings::cloudKeys());
    return keys;
}

struct PreferencesStack {
    using NotifyError = std::function<void(const QString&)>;

    // Without a notify callback there is no save location.
    explicit PreferencesStack(std::unique_ptr<FileUserDefaults> openedDefaults,
                              NotifyError notifyError = nullptr)
        : defaults(std::move(openedDefaults))
        , store(FolderKeyValueStore::Options::fromEnvironment())
        , sync(PreferenceSync::create(*defaults, store, syncedKeysWithShortcuts()))
        , plain(*defaults)
        , cloud(plain, *sync)
        , location(notifyError
                       ? std::make_unique<SaveLocation>(*defaults, SaveLocation::defaultFolder(),
                                                        std::move(notifyError))
                       : nullptr)
        , preferences(cloud, location.get()) {}

    std::unique_ptr<FileUserDefaults> defaults;
    FolderKeyValueStore store;
    std::unique_ptr<PreferenceSync> sync;
    UserDefaultsPreferencesPersistence plain;
    CloudPreferencesPersistence cloud;
    std::unique_ptr<SaveLocation> location;
    PreferencesStore preferences;
};

} // namespace vimble::devtool
