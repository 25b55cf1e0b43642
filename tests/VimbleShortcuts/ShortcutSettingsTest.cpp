/*
 * Exercises ShortcutSettings, which keeps the five capture actions' shortcuts in local user
 * defaults, mirrors each action and the on/off switch to per-key cloud values, drives a hot-key
 * backend built by a factory at start, and reports conflicts from refused registrations and from a
 * desktop reading. The stored-value cases build settings without a cloud. Machine pairs a
 * SyncMachine with FakeHotKeys, so two machines on one CloudServer can exchange values through
 * settle. The checks cover what is written where and what is never written back. They also check
 * that registered hot keys follow the merged bindings, including while an action is being edited.
 */
#include "VimbleShortcuts/ShortcutSettings.h"

#include "VimbleShortcuts/CaptureShortcuts.h"

#include "OrlinPreferences/FakeCloud.h"
#include "Platform/HotKeys/FakeHotKeys.h"
#include "support/NamedCase.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace vimble::test {
namespace {

using Actions = std::set<CaptureAction>;
using Bindings = CaptureShortcutMap::Bindings;

constexpr CaptureAction kScreen = CaptureAction::screen;
constexpr CaptureAction kArea = CaptureAction::area;
constexpr CaptureAction kWindow = CaptureAction::window;
constexpr CaptureAction kVideoScreen = CaptureAction::videoScreen;
constexpr CaptureAction kVideoArea = CaptureAction::videoArea;
const CaptureShortcut kNone = CaptureShortcut::none();

// The defaults with some actions changed.
CaptureShortcutMap
defaultsWith(std::initializer_list<std::pair<const CaptureAction, CaptureShortcut>> changes) {
    // Starts from the default map's bindings so only the listed actions differ; e.g. {{kScreen,
    // kNone}} gives the defaults with screen unbound.
    Bindings bindings = CaptureShortcutMap().bindings();
    for (const auto& [action, shortcut] : changes) {
        bindings[action] = shortcut;
    }
    return CaptureShortcutMap(bindings);
}

// Builds the per-action value the cloud carries, e.g. shortcutJson(20, 768) is
// {"keyCode":20,"modifiers":768}.
nlohmann::json shortcutJson(std::uint32_t keyCode, std::uint32_t modifiers) {
    return {{"keyCode", keyCode}, {"modifiers", modifiers}};
}

// A desktop reading that always succeeds with an empty set, so no system conflicts arise unless a
// test passes its own reading.
SystemShortcutReading noSystemShortcuts() {
    return [] { return Result<std::set<SystemShortcut>, SystemShortcutReadError>({}); };
}

// A machine of the user's with shortcut settings over its defaults and sync.
struct Machine {
    Machine(CloudServer& server, const QString& writer)
        : sync(server, writer, ShortcutSettings::cloudKeys()) {}

    // withCloud false passes a null sync, so the settings see only the local defaults; the backend
    // factory always registers on this machine's FakeHotKeys.
    std::unique_ptr<ShortcutSettings> makeSettings(bool withCloud = true) {
        return std::make_unique<ShortcutSettings>(
            sync.defaults, withCloud ? sync.sync.get() : nullptr, noSystemShortcuts(),
            CaptureShortcuts::factory(hotKeys));
    }
    // Collects the cloud keys that have a local record, whether written here or received; a fresh
    // machine gives an empty set.
    [[nodiscard]] std::set<QString> syncedKeysWritten() const {
        std::set<QString> written;
        for (const QString& key : ShortcutSettings::cloudKeys()) {
            if (sync.localRecord(key)) {
                written.insert(key);
            }
        }
        return written;
    }

    SyncMachine sync;
    FakeHotKeys hotKeys;
};

struct StoredCase {
    const char* name;
    std::optional<StoredValue> stored;
    CaptureShortcutMap expected;
};

class StoredBindings : public testing::TestWithParam<StoredCase> {};

// Construction alone must decode the stored value or fall back to the defaults. The second check
// compares the raw object, so the store must not be rewritten. The switch stays on when nothing
// says otherwise.
TEST_P(StoredBindings, ReadAsAWholeOrAsMissingAndAreNotRewritten) {
    InMemoryUserDefaults defaults;
    if (GetParam().stored) {
        defaults.setObject(ShortcutSettings::bindingsKey, *GetParam().stored);
    }
    FakeHotKeys keys;
    ShortcutSettings settings(defaults, nullptr, noSystemShortcuts(),
                              CaptureShortcuts::factory(keys));
    EXPECT_EQ(settings.bindings(), GetParam().expected);
    EXPECT_EQ(defaults.object(ShortcutSettings::bindingsKey), GetParam().stored);
    EXPECT_TRUE(settings.enabled());
}

// Passes the size explicitly so the array holds exactly the literal's bytes.
QByteArray operator""_b(const char* text, std::size_t size) {
    return QByteArray(text, static_cast<qsizetype>(size));
}

// Any malformed part rejects the whole value, so a bad pair gives the full defaults rather than a
// partial map. When two actions share a key the later keeps it and the other becomes unbound:
// stored videoScreen 20/768 equals the default screen shortcut 20/0x300, so screen ends up
// unbound. Stored modifiers are decimal and expected ones hex, e.g. 2304 is 0x900.
const StoredCase kStoredCases[] = {
    {"missing", std::nullopt, CaptureShortcutMap()},
    {"screen without shortcut", StoredValue(R"(["screen",{"keyCode":0,"modifiers":0}])"_b),
     defaultsWith({{kScreen, kNone}})},
    {"every action in another order",
     StoredValue(
         R"(["videoArea",{"keyCode":40,"modifiers":6144},"window",{"keyCode":13,"modifiers":256},"screen",{"keyCode":0,"modifiers":0},"area",{"keyCode":21,"modifiers":2304},"videoScreen",{"keyCode":0,"modifiers":0}])"_b),
     defaultsWith({{kScreen, kNone},
                   {kArea, CaptureShortcut(21, 0x900)},
                   {kWindow, CaptureShortcut(13, 0x100)},
                   {kVideoArea, CaptureShortcut(40, 0x1800)}})},
    {"a name twice keeps the later pair",
     StoredValue(
         R"(["area",{"keyCode":1,"modifiers":256},"area",{"keyCode":2,"modifiers":256}])"_b),
     defaultsWith({{kArea, CaptureShortcut(2, 0x100)}})},
    {"area with shift alone takes its default",
     StoredValue(R"(["area",{"keyCode":13,"modifiers":512}])"_b), CaptureShortcutMap()},
    {"the same key twice stays with the later action",
     StoredValue(R"(["videoScreen",{"keyCode":20,"modifiers":768}])"_b),
     defaultsWith({{kScreen, kNone}, {kVideoScreen, CaptureShortcut(20, 0x300)}})},
    {"unknown action name",
     StoredValue(
         R"(["screen",{"keyCode":0,"modifiers":0},"photo",{"keyCode":1,"modifiers":256}])"_b),
     CaptureShortcutMap()},
    {"odd length", StoredValue(R"(["screen",{"keyCode":0,"modifiers":0},"area"])"_b),
     CaptureShortcutMap()},
    {"not JSON", StoredValue("[\"screen\",{"_b), CaptureShortcutMap()},
    {"an object at the top", StoredValue(R"({"screen":{"keyCode":0,"modifiers":0}})"_b),
     CaptureShortcutMap()},
    {"number beyond 32 bits", StoredValue(R"(["screen",{"keyCode":4294967296,"modifiers":256}])"_b),
     CaptureShortcutMap()},
    {"negative number", StoredValue(R"(["screen",{"keyCode":-1,"modifiers":256}])"_b),
     CaptureShortcutMap()},
    {"fraction", StoredValue(R"(["screen",{"keyCode":1.5,"modifiers":256}])"_b),
     CaptureShortcutMap()},
    {"missing member", StoredValue(R"(["screen",{"keyCode":0}])"_b), CaptureShortcutMap()},
    {"name that is no string", StoredValue(R"([1,{"keyCode":0,"modifiers":0}])"_b),
     CaptureShortcutMap()},
    {"the JSON as a string",
     StoredValue(QStringLiteral(R"(["screen",{"keyCode":0,"modifiers":0}])")),
     CaptureShortcutMap()},
};

INSTANTIATE_TEST_SUITE_P(Cases, StoredBindings, testing::ValuesIn(kStoredCases), caseName);

// Encoding lists all five actions in declaration order, with unbound ones as 0/0, and decoding
// that text gives the default bindings back, so the round trip is exact.
TEST(ShortcutSettings, EncodedBindingsAreTheCompactFlatArrayOfAllFive) {
    const QByteArray json = ShortcutSettings::encodeBindings(CaptureShortcutMap());
    EXPECT_EQ(json,
              R"(["screen",{"keyCode":20,"modifiers":768},"area",{"keyCode":21,"modifiers":768},)"
              R"("window",{"keyCode":0,"modifiers":0},"videoScreen",{"keyCode":0,"modifiers":0},)"
              R"("videoArea",{"keyCode":23,"modifiers":768}])"_b);
    EXPECT_EQ(ShortcutSettings::decodeBindings(json), CaptureShortcutMap().bindings());
}

// Starting, then entering and leaving edit mode without recording, must leave the defaults store
// completely empty.
TEST(ShortcutSettings, FreshInstallationWritesNothingUntilAKeyIsRecorded) {
    InMemoryUserDefaults defaults;
    FakeHotKeys keys;
    ShortcutSettings settings(defaults, nullptr, noSystemShortcuts(),
                              CaptureShortcuts::factory(keys));
    settings.start([](CaptureAction) {});
    settings.setEditingAction(kArea);
    settings.setEditingAction(std::nullopt);
    EXPECT_EQ(settings.bindings(), CaptureShortcutMap());
    EXPECT_TRUE(settings.enabled());
    EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
}

// Recording 20/0x300, screen's default, for area moves the key: screen becomes unbound. So both
// actions' cloud keys are written and the other three are not, while the local value holds the
// whole map.
TEST(ShortcutSettings, AStealWritesBothSyncedKeysAndNoOther) {
    CloudServer server;
    Machine machine(server, QStringLiteral("A"));
    auto settings = machine.makeSettings();
    settings->start([](CaptureAction) {});
    settings->setEditingAction(kArea);

    settings->setShortcut(CaptureShortcut(20, 0x300), kArea);

    const CaptureShortcutMap expected =
        defaultsWith({{kScreen, kNone}, {kArea, CaptureShortcut(20, 0x300)}});
    EXPECT_EQ(settings->bindings(), expected);
    EXPECT_EQ(ShortcutSettings::decodeBindings(
                  *machine.sync.defaults.data(ShortcutSettings::bindingsKey)),
              expected.bindings());
    EXPECT_EQ(machine.syncedKeysWritten(),
              (std::set{QStringLiteral("shortcut.area"), QStringLiteral("shortcut.screen")}));
    EXPECT_EQ(machine.sync.sync->value<nlohmann::json>(QStringLiteral("shortcut.screen")),
              shortcutJson(0, 0));
    EXPECT_EQ(machine.sync.sync->value<nlohmann::json>(QStringLiteral("shortcut.area")),
              shortcutJson(20, 768));
    EXPECT_EQ(settings->editingAction(), std::nullopt);
    // Recording ends edit mode; hot-key ids are 1-based in action order, so id 2 is area.
    EXPECT_EQ(machine.hotKeys.keysOf(CaptureShortcuts::owner).at(2), CaptureShortcut(20, 0x300))
        << "the hot keys follow and are registered again";
}

// A key with the shift-only modifier 0x200 leaves the bindings at the defaults, yet the local
// store is written with the encoded defaults and no cloud key gets a record.
TEST(ShortcutSettings, AShiftOnlyKeyRewritesTheStoreButChangesAndSyncsNothing) {
    CloudServer server;
    Machine machine(server, QStringLiteral("A"));
    auto settings = machine.makeSettings();
    settings->setEditingAction(kArea);
    settings->setShortcut(CaptureShortcut(21, 0x200), kArea);
    EXPECT_EQ(settings->bindings(), CaptureShortcutMap());
    EXPECT_EQ(machine.sync.defaults.data(ShortcutSettings::bindingsKey),
              ShortcutSettings::encodeBindings(CaptureShortcutMap()));
    EXPECT_TRUE(machine.syncedKeysWritten().empty());
    EXPECT_EQ(settings->editingAction(), std::nullopt);
}

// What another machine does to one synced key.
struct CloudChange {
    const char* key;
    std::optional<nlohmann::json> value; // none removes the key
};

struct MergeCase {
    const char* name;
    std::optional<QByteArray> stored; // this machine's "captureShortcuts"
    std::vector<CloudChange> changes;
    CaptureShortcutMap expected;
};

class CloudMerge : public testing::TestWithParam<MergeCase> {
protected:
    // Applies the changes in order on the other machine, so a set followed by a removal of the
    // same key leaves the key absent.
    void change(Machine& other) {
        for (const CloudChange& c : GetParam().changes) {
            if (c.value) {
                other.sync.sync->set(QString::fromLatin1(c.key), *c.value);
            } else {
                other.sync.sync->remove(QString::fromLatin1(c.key));
            }
        }
    }
};

// On both paths this machine must not alter its stored value or write any cloud key itself: every
// local record must have B as writer.
TEST_P(CloudMerge, AppliesValidValuesOverTheStoredOnesAndWritesNothingBack) {
    // Once for values present at start-up, once for values arriving while running.
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "arriving" : "at start-up");
        CloudServer server;
        Machine here(server, QStringLiteral("A"));
        Machine other(server, QStringLiteral("B"));
        if (GetParam().stored) {
            here.sync.defaults.setData(ShortcutSettings::bindingsKey, *GetParam().stored);
        }
        std::unique_ptr<ShortcutSettings> settings;
        // In the live run the settings exist before the change and must pick it up through settle;
        // otherwise they read the settled values at construction.
        if (live) {
            settings = here.makeSettings();
            settings->start([](CaptureAction) {});
        }
        change(other);
        settle(here.sync, other.sync);
        if (!live) {
            settings = here.makeSettings();
            settings->start([](CaptureAction) {});
        }
        EXPECT_EQ(settings->bindings(), GetParam().expected);
        EXPECT_EQ(here.sync.defaults.data(ShortcutSettings::bindingsKey), GetParam().stored);
        for (const QString& key : ShortcutSettings::cloudKeys()) {
            const auto record = here.sync.localRecord(key);
            EXPECT_TRUE(!record || record->writer == QStringLiteral("B")) << key.toStdString();
        }
        // The backend follows the merged bindings.
        std::map<std::uint32_t, CaptureShortcut> expectedKeys;
        // Ids number the actions from 1 in allCases order, and only valid shortcuts are
        // registered; with the defaults that is ids 1, 2 and 5.
        std::uint32_t id = 0;
        for (const CaptureAction action : allCases<CaptureAction>()) {
            ++id;
            if (GetParam().expected.shortcut(action).isValid()) {
                expectedKeys[id] = GetParam().expected.shortcut(action);
            }
        }
        EXPECT_EQ(here.hotKeys.keysOf(CaptureShortcuts::owner), expectedKeys);
    }
}

const QByteArray kStoredAreaCtrlAltK = R"(["area",{"keyCode":40,"modifiers":6144}])"_b;

// Invalid cloud values are skipped per key, keeping the stored or default value. After a removal
// the default wins even over this machine's stored value. Two actions given one key keep it only
// on the later.
const MergeCase kMergeCases[] = {
    {"a valid window key",
     std::nullopt,
     {{"shortcut.window", shortcutJson(13, 0x1800)}},
     defaultsWith({{kWindow, CaptureShortcut(13, 0x1800)}})},
    {"no shortcut for screen",
     std::nullopt,
     {{"shortcut.screen", shortcutJson(0, 0)}},
     defaultsWith({{kScreen, kNone}})},
    {"shift alone is ignored",
     kStoredAreaCtrlAltK,
     {{"shortcut.area", shortcutJson(13, 0x200)}},
     defaultsWith({{kArea, CaptureShortcut(40, 0x1800)}})},
    {"not a shortcut is ignored",
     kStoredAreaCtrlAltK,
     {{"shortcut.area", nlohmann::json("x")}},
     defaultsWith({{kArea, CaptureShortcut(40, 0x1800)}})},
    {"a removal gives the default over the stored one",
     kStoredAreaCtrlAltK,
     {{"shortcut.area", shortcutJson(13, 0x1800)}, {"shortcut.area", std::nullopt}},
     CaptureShortcutMap()},
    {"one key for two actions stays with the later",
     std::nullopt,
     {{"shortcut.screen", shortcutJson(13, 0x1800)}, {"shortcut.window", shortcutJson(13, 0x1800)}},
     defaultsWith({{kScreen, kNone}, {kWindow, CaptureShortcut(13, 0x1800)}})},
};

INSTANTIATE_TEST_SUITE_P(Cases, CloudMerge, testing::ValuesIn(kMergeCases), caseName);

// A refused area key first gives a conflict. Once the other machine turns the switch off, this one
// unregisters everything and clears conflicts without storing the value locally or writing a
// record of its own.
TEST(ShortcutSettings, TheCloudsSwitchIsNeitherEchoedNorStored) {
    CloudServer server;
    Machine here(server, QStringLiteral("A"));
    Machine other(server, QStringLiteral("B"));
    auto settings = here.makeSettings();
    here.hotKeys.refused = {CaptureShortcut(21, 0x300)};
    settings->start([](CaptureAction) {});
    ASSERT_EQ(settings->conflicts(), Actions{kArea});

    other.sync.sync->set(ShortcutSettings::enabledKey, false);
    settle(here.sync, other.sync);

    EXPECT_FALSE(settings->enabled());
    EXPECT_TRUE(here.hotKeys.keysOf(CaptureShortcuts::owner).empty());
    EXPECT_TRUE(settings->conflicts().empty());
    EXPECT_EQ(here.sync.defaults.boolValue(ShortcutSettings::enabledKey), std::nullopt);
    EXPECT_EQ(here.sync.localRecord(ShortcutSettings::enabledKey)->writer, QStringLiteral("B"));

    // A new start on this machine takes the cloud's value over the local one.
    here.sync.defaults.setBool(ShortcutSettings::enabledKey, true);
    settings.reset();
    EXPECT_FALSE(here.makeSettings()->enabled());
}

// Setting the switch to its current value true stores it locally but neither syncs nor signals. A
// real change to false stores, syncs, signals once and unregisters the hot keys. Without a cloud,
// a new instance reads false from the local store.
TEST(ShortcutSettings, AssigningTheSwitchStoresLocallyAndSyncsOnlyAChange) {
    CloudServer server;
    Machine machine(server, QStringLiteral("A"));
    auto settings = machine.makeSettings();
    settings->start([](CaptureAction) {});
    int changes = 0;
    QObject::connect(settings.get(), &ShortcutSettings::enabledChanged, [&] { ++changes; });

    settings->setEnabled(true);
    EXPECT_EQ(machine.sync.defaults.boolValue(ShortcutSettings::enabledKey), true);
    EXPECT_FALSE(machine.sync.localRecord(ShortcutSettings::enabledKey));
    EXPECT_EQ(changes, 0);

    settings->setEnabled(false);
    EXPECT_EQ(machine.sync.defaults.boolValue(ShortcutSettings::enabledKey), false);
    EXPECT_EQ(machine.sync.sync->value<bool>(ShortcutSettings::enabledKey), false);
    EXPECT_TRUE(machine.hotKeys.keysOf(CaptureShortcuts::owner).empty());
    EXPECT_EQ(changes, 1);

    settings.reset();
    EXPECT_FALSE(machine.makeSettings(/*withCloud=*/false)->enabled());
}

// The reading marks screen's default 20/0x300 as taken by the desktop, and the backend refuses
// area's 21/0x300. System conflicts exist before start since they need no backend.
TEST(ShortcutSettings, EditingEmptiesConflictsUntilRecordingEnds) {
    InMemoryUserDefaults defaults;
    FakeHotKeys keys;
    keys.refused = {CaptureShortcut(21, 0x300)};
    ShortcutSettings settings(
        defaults, nullptr,
        [] {
            return Result<std::set<SystemShortcut>, SystemShortcutReadError>(
                std::set{SystemShortcut(20, 0x300)});
        },
        CaptureShortcuts::factory(keys));
    EXPECT_TRUE(settings.conflicts().empty()) << "no backend before start";
    EXPECT_EQ(settings.systemConflicts(), Actions{kScreen});
    settings.start([](CaptureAction) {});
    EXPECT_EQ(settings.allConflicts(), (Actions{kScreen, kArea}));

    // Editing unregisters every hot key and empties the backend conflicts, while system conflicts
    // remain.
    settings.setEditingAction(kArea);
    EXPECT_TRUE(settings.conflicts().empty());
    EXPECT_TRUE(keys.keysOf(CaptureShortcuts::owner).empty());
    EXPECT_EQ(settings.allConflicts(), Actions{kScreen});

    // Ending the edit registers again: three bound defaults minus the refused area key leaves 2.
    settings.setEditingAction(std::nullopt);
    EXPECT_EQ(settings.conflicts(), Actions{kArea});
    EXPECT_EQ(keys.keysOf(CaptureShortcuts::owner).size(), 2u);
}

TEST(ShortcutSettings, StartsOnceAndStopsCleanly) {
    InMemoryUserDefaults defaults;
    int backends = 0;
    FakeHotKeys keys;
    keys.refused = {CaptureShortcut(21, 0x300)};
    const auto factory = CaptureShortcuts::factory(keys);
    // Wraps the factory to count the backends it builds.
    ShortcutSettings settings(defaults, nullptr, noSystemShortcuts(),
                              [&](ShortcutRegistering::Perform perform) {
                                  ++backends;
                                  return factory(std::move(perform));
                              });
    // Stop before any start builds no backend.
    settings.stop();
    EXPECT_EQ(backends, 0);

    std::vector<CaptureAction> performed;
    settings.start([&](CaptureAction action) { performed.push_back(action); });
    // A second start neither builds another backend nor replaces the first callback.
    settings.start([](CaptureAction) { ADD_FAILURE() << "the second start's callback"; });
    EXPECT_EQ(backends, 1);
    // Hot key id 1 is screen, the first action, so a press performs kScreen.
    keys.deliver(CaptureShortcuts::owner, 1, true);
    EXPECT_EQ(performed, std::vector{kScreen});

    // Stopping clears conflicts, unregisters all keys and removes the owner's handler.
    settings.stop();
    EXPECT_TRUE(settings.conflicts().empty());
    EXPECT_TRUE(keys.keysOf(CaptureShortcuts::owner).empty());
    EXPECT_FALSE(keys.handlers.contains(CaptureShortcuts::owner));
}

// When the hot-key backend has no connection, every action with a valid shortcut counts as
// conflicting; unbinding screen drops it from the set.
TEST(ShortcutSettings, WithoutAnXConnectionTheMenuMarksEveryBoundAction) {
    InMemoryUserDefaults defaults;
    DisconnectedHotKeys keys;
    ShortcutSettings settings(defaults, nullptr, noSystemShortcuts(),
                              CaptureShortcuts::factory(keys));
    settings.start([](CaptureAction) {});
    EXPECT_EQ(settings.allConflicts(), (Actions{kScreen, kArea, kVideoArea}));
    settings.setShortcut(kNone, kScreen);
    EXPECT_EQ(settings.allConflicts(), (Actions{kArea, kVideoArea}));
}

// The reading runs again on each binding change. A failed reading keeps the previous conflicts and
// clears systemShortcutsKnown. The known signal fires only on a change: the initial true emits
// nothing, so the record is false then true.
TEST(ShortcutSettings, SystemConflictsFollowTheBindingsAndSurviveAFailedRead) {
    InMemoryUserDefaults defaults;
    FakeHotKeys keys;
    bool readable = true;
    ShortcutSettings settings(
        defaults, nullptr,
        [&]() -> Result<std::set<SystemShortcut>, SystemShortcutReadError> {
            if (!readable) {
                return SystemShortcutReadError::unreadable;
            }
            return std::set{SystemShortcut(13, 0x1800)};
        },
        CaptureShortcuts::factory(keys));
    std::vector<bool> knownChanges;
    QObject::connect(&settings, &ShortcutSettings::systemShortcutsKnownChanged, &settings,
                     [&](bool known) { knownChanges.push_back(known); });
    EXPECT_TRUE(settings.systemConflicts().empty());
    EXPECT_TRUE(settings.systemShortcutsKnown());
    settings.setShortcut(CaptureShortcut(13, 0x1800), kWindow);
    EXPECT_EQ(settings.systemConflicts(), Actions{kWindow});

    readable = false;
    // Area takes 13/0x1800 from window, leaving window unbound, yet the stale {window} stays until
    // a successful read.
    settings.setShortcut(CaptureShortcut(13, 0x1800), kArea);
    EXPECT_EQ(settings.systemConflicts(), Actions{kWindow}) << "an unreadable desktop is no news";
    EXPECT_FALSE(settings.systemShortcutsKnown());
    readable = true;
    settings.refreshSystemConflicts();
    EXPECT_EQ(settings.systemConflicts(), Actions{kArea});
    EXPECT_TRUE(settings.systemShortcutsKnown());
    EXPECT_EQ(knownChanges, (std::vector<bool>{false, true}));
}

// A first reading that fails gives no conflicts but known false, so an empty set is not taken to
// mean the desktop's keys are free.
TEST(ShortcutSettings, ADesktopNeverReadIsNotKnownToBeFree) {
    InMemoryUserDefaults defaults;
    FakeHotKeys keys;
    ShortcutSettings settings(
        defaults, nullptr,
        []() -> Result<std::set<SystemShortcut>, SystemShortcutReadError> {
            return SystemShortcutReadError::unreadable;
        },
        CaptureShortcuts::factory(keys));
    EXPECT_TRUE(settings.systemConflicts().empty());
    EXPECT_FALSE(settings.systemShortcutsKnown());
}

} // namespace
} // namespace vimble::test
