/*
 * Guards the hand-written captureActions table against entry mistakes. Each action's raw value and
 * title must be non-empty and unique, and each raw value must parse back to its action. Default
 * shortcuts must be valid and distinct, every action must be reachable from the menu, and
 * recording actions must not target a single window.
 */
#include "VimbleCore/CaptureAction.h"

#include <gtest/gtest.h>

#include <set>

namespace vimble {
namespace {

// The table is written by hand: these are the mistakes a new entry can make that nothing else
// would notice until a stored key, a hot key or a menu item went astray.

TEST(CaptureActionTableTest, EachEntryIsFoundByItsRawValueAndTitle) {
    std::set<QString> rawValues;
    std::set<QString> titles;
    for (const CaptureActionInfo& info : captureActions) {
        const QString raw = rawValue(info.action);
        SCOPED_TRACE(raw.toStdString());
        EXPECT_FALSE(raw.isEmpty());
        EXPECT_EQ(fromRawValue<CaptureAction>(raw), info.action);
        // std::set::insert returns false in second when the value is already present, which is how
        // duplicates are caught here and below.
        EXPECT_TRUE(rawValues.insert(raw).second) << "raw value used twice";
        EXPECT_FALSE(actionTitle(info.action).isEmpty());
        EXPECT_TRUE(titles.insert(actionTitle(info.action)).second) << "title used twice";
    }
}

TEST(CaptureActionTableTest, DefaultShortcutsCanAllBeBoundAtOnce) {
    std::set<std::pair<std::uint32_t, std::uint32_t>> taken;
    for (const CaptureActionInfo& info : captureActions) {
        SCOPED_TRACE(rawValue(info.action).toStdString());
        const CaptureShortcut shortcut = defaultShortcut(info.action);
        // Actions with no default shortcut are skipped; only bound defaults must be valid and
        // distinct by key code and modifiers together.
        if (shortcut.isNone()) {
            continue;
        }
        EXPECT_TRUE(shortcut.isValid());
        // The shortcut map would leave the later one unbound.
        EXPECT_TRUE(taken.insert({shortcut.keyCode(), shortcut.modifiers()}).second)
            << "default shortcut used twice";
    }
}

TEST(CaptureActionTableTest, EachActionIsReachableFromTheMenu) {
    std::set<std::string_view> rowNames;
    for (const CaptureActionInfo& info : captureActions) {
        SCOPED_TRACE(rawValue(info.action).toStdString());
        const CaptureActionMenuPlace& place = info.menu;
        // An entry is either its own row, with a symbol and a unique row name, or an item under
        // another action that owns a row.
        if (place.rowName != nullptr) {
            EXPECT_FALSE(place.itemOf.has_value()) << "a row and an item at once";
            EXPECT_NE(place.symbol, nullptr);
            EXPECT_TRUE(rowNames.insert(place.rowName).second) << "row name used twice";
            continue;
        }
        // ASSERT stops the test here, so itemOf is never dereferenced on the next line when it is
        // empty.
        ASSERT_TRUE(place.itemOf.has_value()) << "neither a row nor an item";
        EXPECT_NE(captureActionInfo(*place.itemOf).menu.rowName, nullptr)
            << "an item of an action without a row";
    }
}

TEST(CaptureActionTableTest, RecordingsTargetWhatTheRecordingPickerOffers) {
    for (const CaptureActionInfo& info : captureActions) {
        SCOPED_TRACE(rawValue(info.action).toStdString());
        if (info.records) {
            EXPECT_NE(info.target, CaptureActionTarget::window);
        }
    }
}

} // namespace
} // namespace vimble
