/*
 * Tests SystemShortcutCache. A reading answers at once from the last desktop answer, or unreadable
 * before any, and asks the desktop again. The changed signal is emitted only when an answer
 * differs. FakeDesktop queues each ask's callback so a test delivers answers one at a time, oldest
 * first.
 */
#include "VimbleShortcuts/SystemShortcutCache.h"

#include "VimbleShortcuts/CaptureShortcuts.h"
#include "VimbleShortcuts/ShortcutSettings.h"

#include "Platform/HotKeys/FakeHotKeys.h"
#include "Platform/Storage/InMemoryUserDefaults.h"

#include <gtest/gtest.h>

#include <deque>

namespace vimble::test {
namespace {

using Answer = SystemShortcutCache::Answer;

// The desktop's answers, given by the test one at a time.
struct FakeDesktop {
    SystemShortcutCache::Asking asking() {
        return [this](QObject*, std::function<void(Answer)> answer) {
            pending.push_back(std::move(answer));
        };
    }
    // Answers the oldest pending ask and fails the test if none is waiting.
    void answer(Answer answer) {
        ASSERT_FALSE(pending.empty());
        auto next = std::move(pending.front());
        pending.pop_front();
        next(std::move(answer));
    }

    std::deque<std::function<void(Answer)>> pending;
};

const std::set<SystemShortcut> shiftCommand4 = {SystemShortcut(21, 0x300)};

TEST(SystemShortcutCache, AnswersAtOnceAndAsksTheDesktopAgainForEachReading) {
    FakeDesktop desktop;
    SystemShortcutCache cache(desktop.asking());
    const SystemShortcutReading read = cache.reading();
    std::vector<Answer> readDuringChange;
    QObject::connect(&cache, &SystemShortcutCache::changed,
                     [&] { readDuringChange.push_back(read()); });

    // The first read answers unreadable and queues one ask.
    EXPECT_EQ(read(), Answer(SystemShortcutReadError::unreadable)) << "nothing known yet";
    desktop.answer(shiftCommand4);
    EXPECT_EQ(readDuringChange, std::vector<Answer>{shiftCommand4});
    // The read made inside the changed handler gets the new answer without queuing another ask.
    EXPECT_TRUE(desktop.pending.empty()) << "the reading prompted by an answer asks nothing";

    EXPECT_EQ(read(), Answer(shiftCommand4));
    ASSERT_EQ(desktop.pending.size(), 1U);
    desktop.answer(shiftCommand4);
    EXPECT_EQ(readDuringChange.size(), 1U) << "the same answer is no change";

    static_cast<void>(read());
    desktop.answer(SystemShortcutReadError::unreadable);
    EXPECT_EQ(readDuringChange.back(), Answer(SystemShortcutReadError::unreadable));
}

TEST(SystemShortcutCache, AReadingWhileTheDesktopIsAskedAsksOnceMoreAfterIt) {
    FakeDesktop desktop;
    SystemShortcutCache cache(desktop.asking());
    const SystemShortcutReading read = cache.reading();
    // Three reads while an ask is outstanding start only one; after its answer one more ask
    // follows, since that answer may be older than the later reads.
    for (int i = 0; i < 3; ++i) {
        static_cast<void>(read());
    }
    ASSERT_EQ(desktop.pending.size(), 1U);
    desktop.answer(std::set<SystemShortcut>{});
    ASSERT_EQ(desktop.pending.size(), 1U) << "the answer may predate the later readings";
    desktop.answer(shiftCommand4);
    EXPECT_TRUE(desktop.pending.empty());
    EXPECT_EQ(read(), Answer(shiftCommand4));
}

TEST(SystemShortcutCache, TheSettingsLearnTheDesktopsKeysWhenItAnswers) {
    FakeDesktop desktop;
    SystemShortcutCache cache(desktop.asking());
    InMemoryUserDefaults defaults;
    FakeHotKeys keys;
    ShortcutSettings settings(defaults, nullptr, cache.reading(), CaptureShortcuts::factory(keys));
    QObject::connect(&cache, &SystemShortcutCache::changed, &settings,
                     &ShortcutSettings::refreshSystemConflicts);
    EXPECT_FALSE(settings.systemShortcutsKnown());

    // The settings' construction read is the pending ask; its answer, through the changed
    // connection, makes area's default 21/0x300 a system conflict.
    desktop.answer(shiftCommand4);
    EXPECT_TRUE(settings.systemShortcutsKnown());
    EXPECT_EQ(settings.systemConflicts(), std::set<CaptureAction>{CaptureAction::area});
    EXPECT_TRUE(desktop.pending.empty());

    // The desktop's key moved while the menu was closed: the next opening reads the old answer
    // and shows the new one when it comes.
    settings.refreshSystemConflicts();
    desktop.answer(std::set<SystemShortcut>{});
    EXPECT_TRUE(settings.systemConflicts().empty());
}

} // namespace
} // namespace vimble::test
