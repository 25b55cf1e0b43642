/*
 * End-to-end tests that drive the real menu view through `MenuFixture`, whose fakes record each
 * outside effect as a line in a shared log. Most tests follow one order: set the fakes' inputs,
 * call `open()` (which shows the panel and clears the log), act on a control, then compare the log
 * or the widgets' state. `HideLogger` adds "panel closed" to the same log, so the log's order
 * shows whether the panel hid before the work began. Parameterised tables cover which elements
 * show, the rows' state, the pause button, the elapsed clock and the key hints, each over its
 * inputs.
 */
#include "MenuFixture.h"

#include "Vimble/CaptureShortcutButton.h"
#include "Vimble/MenuRecordingCard.h"
#include "Vimble/VimbleApp.h"

#include "OrlinUI/NoticeCard.h"
#include "OrlinUI/OrlinPanel.h"
#include "OrlinUI/PanelFooter.h"
#include "OrlinUI/PlainButton.h"
#include "Platform/Tray/TrayHost.h"
#include "VimbleShortcuts/ShortcutEditor.h"
#include "VimbleShortcuts/ShortcutEditorPopup.h"
#include "support/NamedCase.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>

namespace vimble {
namespace {

using namespace std::chrono_literals;
using test::MenuFixture;
using Kind = RecordingState::Kind;
using Row = MenuView::Row;

// Builds a desktop shortcut from the action's current binding, so the fake desktop claims exactly
// the keys the menu shows. Tests assign it to `services.systemShortcuts` and then call
// `refreshSystemConflicts()` so the model sees it, except where the opening itself is what they
// test.
SystemShortcut heldByDesktop(const ShortcutSettings& settings, CaptureAction action) {
    const CaptureShortcut shortcut = settings.bindings().shortcut(action);
    return {shortcut.keyCode(), shortcut.modifiers()};
}

// A null element counts as not shown. `isVisibleTo` judges against the view, so the answer does
// not depend on whether the panel window is on screen.
bool shows(const QWidget* element, const MenuView& view) {
    return element != nullptr && element->isVisibleTo(&view);
}

// Returns the text of every button under the parent, in `findChildren` order. Tests use it where
// several buttons share one title and a single match would hide the duplicates.
QStringList buttonTitles(const QWidget& parent) {
    QStringList titles;
    for (const QAbstractButton* button : parent.findChildren<QAbstractButton*>()) {
        titles << button->text();
    }
    return titles;
}

// Returns the first button whose text matches exactly, or nullptr when none does.
QAbstractButton* buttonTitled(const QWidget& parent, const QString& title) {
    for (QAbstractButton* button : parent.findChildren<QAbstractButton*>()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

// Opens the row's context menu as the menu key or a right click would, and picks an item.
void pickFromContextMenu(CaptureActionRow& row, const QString& item,
                         QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse) {
    // The event goes to the row's action button at local point (4, 4), with the matching global
    // point, as a real right click on it would arrive.
    QWidget* target = row.actionButton();
    QContextMenuEvent event(reason, QPoint(4, 4), target->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(target, &event);
    // The row builds its menu in answer to the event. It is read back here, and a row without
    // further actions leaves it null.
    QMenu* menu = row.contextMenu();
    // `ASSERT_NE` in a void function returns on failure, so nothing below runs without a menu.
    ASSERT_NE(menu, nullptr) << "no menu for " << row.title().toStdString();
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles << action->text();
        // Only an exact text match is triggered. The menu is then closed, since a triggered action
        // does not close a menu that was never run through `exec`.
        if (action->text() == item) {
            action->trigger();
            menu->close();
            return;
        }
    }
    // Reached only when no item matched. The message lists every title seen, so a renamed item
    // shows what the menu offered instead.
    FAIL() << "items: " << titles.join(", ").toStdString();
}

// The five elements over the inputs they follow.
struct ElementsCase {
    // The fields up to `folders` are inputs and the rest are the expected visibilities. The
    // table's designated initialisers must name fields in this declaration order.
    const char* name;
    bool permission = true;
    bool capturing = false;
    bool publishing = false;
    std::optional<Kind> recording = std::nullopt;
    bool shortcutsOn = true;
    // When set, the fake desktop claims the area row's current keys.
    bool desktopHoldsKeys = false;
    std::optional<QString> message = std::nullopt;
    // The count of fake recovery folders added, each under a distinct /tmp path.
    int folders = 0;
    bool card = false;
    bool permissionNotice = false;
    bool keysNotice = false;
    bool recoveryNotice = false;
};

class MenuElements : public testing::TestWithParam<ElementsCase> {};

// Each case builds its own fixture, so nothing carries over between cases.
TEST_P(MenuElements, ShowWhileTheirConditionHolds) {
    const ElementsCase& c = GetParam();
    MenuFixture menu;
    // The conflict is set up before the shortcuts are switched on or off, so a case with shortcuts
    // off shows whether being off hides the notice.
    if (c.desktopHoldsKeys) {
        menu.services.systemShortcuts = {
            heldByDesktop(menu.model->shortcuts(), CaptureAction::area)};
        menu.model->shortcuts().refreshSystemConflicts();
    }
    menu.model->shortcuts().setEnabled(c.shortcutsOn);
    // The recording goes first. The fixture's `machineChanged` handler writes `session->recording`
    // and calls `change()`, and the session flags below are set after it.
    if (c.recording) {
        menu.recordTo(*c.recording);
    }
    menu.recorder->setErrorMessage(c.message);
    for (int i = 0; i < c.folders; ++i) {
        menu.recorder->addRecoveryFolder(
            QUrl::fromLocalFile(QStringLiteral("/tmp/.part-%1").arg(i)));
    }
    // All three session flags are set before a single `change()`, so the model is told once with
    // the whole state.
    menu.services.session->permission = c.permission;
    menu.services.session->capturing = c.capturing;
    menu.services.session->publishing = c.publishing;
    menu.services.session->change();
    menu.open();

    const MenuView& view = *menu.view;
    EXPECT_EQ(shows(view.recordingCard(), view), c.card);
    EXPECT_EQ(shows(view.permissionNotice(), view), c.permissionNotice);
    EXPECT_EQ(shows(view.systemShortcutNotice(), view), c.keysNotice);
    EXPECT_EQ(shows(view.recoveryNotice(), view), c.recoveryNotice);
    // The row card is expected in every case, whatever else shows.
    EXPECT_TRUE(shows(view.actionCard(), view));

    // Top to bottom in this order, whichever show.
    int last = -1;
    // Hidden elements are skipped, and each shown one must sit lower than the one before. `last`
    // starts at -1, so an element at y = 0 still passes.
    for (const QWidget* element : std::initializer_list<const QWidget*>{
             view.recordingCard(), view.permissionNotice(), view.systemShortcutNotice(),
             view.recoveryNotice(), view.actionCard()}) {
        if (shows(element, view)) {
            EXPECT_GT(element->y(), last);
            last = element->y();
        }
    }
}

// Any field a case leaves out takes its default. For example, "no screen access while capturing
// waits" sets `permission` false but expects no permission notice, because `permissionNotice`
// stays false.
const ElementsCase elementsCases[] = {
    {.name = "idle shows the rows alone"},
    {.name = "no screen access", .permission = false, .permissionNotice = true},
    {.name = "no screen access while capturing waits", .permission = false, .capturing = true},
    {.name = "no screen access during a countdown waits",
     .permission = false,
     .recording = Kind::countingDown,
     .card = true},
    {.name = "desktop holds the keys", .desktopHoldsKeys = true, .keysNotice = true},
    {.name = "desktop holds the keys, shortcuts off",
     .shortcutsOn = false,
     .desktopHoldsKeys = true},
    {.name = "desktop holds the keys while publishing",
     .publishing = true,
     .desktopHoldsKeys = true},
    {.name = "recording", .recording = Kind::recording, .card = true},
    {.name = "paused", .recording = Kind::paused, .card = true},
    {.name = "finalizing", .recording = Kind::finalizing, .card = true},
    {.name = "finished shows no card", .recording = Kind::finished},
    {.name = "publishing shows no card", .publishing = true},
    {.name = "a failure's sentence", .message = "The recording stopped.", .recoveryNotice = true},
    {.name = "folders without a sentence", .folders = 2, .recoveryNotice = true},
    {.name = "recovery shows while busy", .capturing = true, .folders = 1, .recoveryNotice = true},
    {.name = "all at once",
     .permission = false,
     .desktopHoldsKeys = true,
     .message = "The recording stopped.",
     .folders = 1,
     .permissionNotice = true,
     .keysNotice = true,
     .recoveryNotice = true},
};
// Each case runs under the `Cases` prefix, named through `test::caseName`.
INSTANTIATE_TEST_SUITE_P(Cases, MenuElements, testing::ValuesIn(elementsCases), test::caseName);

// The rows' titles, symbols and enabling over the session's state.
struct RowsCase {
    // The cases are written positionally, so the table's columns follow this field order.
    const char* name;
    std::optional<Kind> recording;
    bool capturing = false;
    bool publishing = false;
    const char* recordTitle;
    const char* recordSymbol;
    // Covers the action buttons of the screen and area rows and the key buttons of all three rows.
    bool capturesEnabled;
    // Covers only the record row's action button.
    bool recordEnabled;
};

class MenuRows : public testing::TestWithParam<RowsCase> {};

// Only the recording state and two session flags vary; the permission stays granted.
TEST_P(MenuRows, FollowTheSession) {
    const RowsCase& c = GetParam();
    MenuFixture menu;
    if (c.recording) {
        menu.recordTo(*c.recording);
    }
    menu.services.session->capturing = c.capturing;
    menu.services.session->publishing = c.publishing;
    menu.services.session->change();
    menu.open();

    // The first two titles are the same in every case; only the record row's title and symbol
    // change.
    EXPECT_EQ(menu.row(Row::screen).title(), "Capture screen");
    EXPECT_EQ(menu.row(Row::area).title(), "Capture area");
    EXPECT_EQ(menu.row(Row::record).title(), c.recordTitle);
    EXPECT_EQ(menu.row(Row::record).symbol(), c.recordSymbol);
    for (const Row row : {Row::screen, Row::area}) {
        EXPECT_EQ(menu.row(row).actionButton()->isEnabled(), c.capturesEnabled);
        EXPECT_EQ(menu.keys(row).isEnabled(), c.capturesEnabled);
    }
    EXPECT_EQ(menu.row(Row::record).actionButton()->isEnabled(), c.recordEnabled);
    // The record row's keys follow `capturesEnabled`, not `recordEnabled`. While counting down,
    // the record action is enabled because it now stops, yet its keys are off like the other rows'
    // keys.
    EXPECT_EQ(menu.keys(Row::record).isEnabled(), c.capturesEnabled) << "the keys never stop";
    // The keys take the record row's current title as their accessible name, so it reads "Stop
    // recording" during a recording.
    EXPECT_EQ(menu.keys(Row::record).accessibleName(), c.recordTitle);
    EXPECT_EQ(menu.row(Row::record).objectName(), "vb.menu.row.record");
}

// Only idle enables everything. A recording in progress enables only the record action, which then
// reads as stop; capturing or publishing disables all of them.
const RowsCase rowsCases[] = {
    {"idle", std::nullopt, false, false, "Record area", "record.circle", true, true},
    {"capturing", std::nullopt, true, false, "Record area", "record.circle", false, false},
    {"counting down", Kind::countingDown, false, false, "Stop recording", "stop.circle", false,
     true},
    {"paused", Kind::paused, false, false, "Stop recording", "stop.circle", false, true},
    {"publishing", std::nullopt, false, true, "Record area", "record.circle", false, false},
};
INSTANTIATE_TEST_SUITE_P(Cases, MenuRows, testing::ValuesIn(rowsCases), test::caseName);

// Every click that hands work off hides the panel, so `open()` is called again before each next
// action. That call also clears the log, so `last()` reads this click's entry.
TEST(MenuRows, RunTheirActionsAndTheirMenusWorkWhileBusy) {
    MenuFixture menu;
    test::HideLogger closing(menu.panel, menu.services.log);
    menu.open();
    EXPECT_EQ(menu.row(Row::screen).objectName(), "vb.menu.row.screen");
    EXPECT_EQ(menu.row(Row::area).objectName(), "vb.menu.row.area");
    menu.action(Row::area).click();
    EXPECT_EQ(menu.services.log->last(), "perform area");
    menu.open();
    menu.action(Row::record).click();
    // The record row's plain click performs `videoArea`; the screen variant is offered only
    // through its menu.
    EXPECT_EQ(menu.services.log->last(), "perform videoArea") << "row 3 records an area";

    menu.open();
    pickFromContextMenu(menu.row(Row::record), "Record screen");
    EXPECT_EQ(menu.services.log->last(), "perform videoScreen");
    // Choosing a menu item also closes the panel.
    EXPECT_FALSE(menu.panel.isVisible());

    // Disabled rows keep their menus: the session decides.
    menu.services.session->capturing = true;
    menu.services.session->change();
    menu.open();
    ASSERT_FALSE(menu.row(Row::area).actionButton()->isEnabled());
    pickFromContextMenu(menu.row(Row::area), "Capture window", QContextMenuEvent::Keyboard);
    // The log must hold exactly these two entries in this order, which shows the panel hid before
    // the action ran.
    EXPECT_EQ(*menu.services.log, (QStringList{"panel closed", "perform window"}));

    menu.open();
    // The global point is passed unmapped here. That does not matter, because the screen row
    // offers no menu.
    QContextMenuEvent plain(QContextMenuEvent::Mouse, QPoint(4, 4), QPoint(4, 4));
    QApplication::sendEvent(menu.row(Row::screen).actionButton(), &plain);
    EXPECT_EQ(menu.row(Row::screen).contextMenu(), nullptr) << "row 1 has no further actions";
}

// During a recording the record row's keys keep the `videoArea` shortcut and its text, and only
// the accessible name switches to the stop title.
TEST(MenuRows, KeepTheRecordKeysDuringARecording) {
    MenuFixture menu;
    test::HideLogger closing(menu.panel, menu.services.log);
    menu.recordTo(Kind::recording);
    menu.open();
    const auto& keys = static_cast<const CaptureShortcutButton&>(menu.keys(Row::record));
    EXPECT_EQ(keys.shortcut(), defaultShortcut(CaptureAction::videoArea));
    EXPECT_EQ(keys.keysText(), "Ctrl Shift 5");
    EXPECT_EQ(keys.accessibleName(), "Stop recording");
    // The click still performs `videoArea`, after the panel has closed.
    menu.action(Row::record).click();
    EXPECT_EQ(*menu.services.log, (QStringList{"panel closed", "perform videoArea"}));
}

// Each case gives the expected symbol, label and enabling of the pause button for one state. The
// label is checked as both tooltip and accessible name.
struct PauseCase {
    const char* name;
    Kind state;
    const char* symbol;
    const char* label;
    bool enabled;
};

class MenuPauseButton : public testing::TestWithParam<PauseCase> {};

TEST_P(MenuPauseButton, FollowsTheRecordingState) {
    const PauseCase& c = GetParam();
    MenuFixture menu;
    // `recordTo` asserts that the fake reached the state, so a wrong event path fails here before
    // any widget is checked.
    menu.recordTo(c.state);
    menu.open();
    const MenuRecordingCard& card = *menu.view->recordingCard();
    EXPECT_EQ(card.pauseSymbol(), c.symbol);
    EXPECT_EQ(card.pauseButton()->toolTip(), c.label);
    EXPECT_EQ(card.pauseButton()->accessibleName(), c.label);
    EXPECT_EQ(card.pauseButton()->isEnabled(), c.enabled);
    // Stop stays enabled in every state of the table.
    EXPECT_TRUE(card.stopButton()->isEnabled());
}

// Only `recording` and `paused` enable the button. `paused` alone swaps it to the resume symbol
// and label; the passing states keep the pause look but disabled.
const PauseCase pauseCases[] = {
    {"counting down", Kind::countingDown, "pause.fill", "Pause recording", false},
    {"preparing", Kind::preparing, "pause.fill", "Pause recording", false},
    {"recording", Kind::recording, "pause.fill", "Pause recording", true},
    {"pausing", Kind::pausing, "pause.fill", "Pause recording", false},
    {"paused", Kind::paused, "play.fill", "Resume recording", true},
    {"resuming", Kind::resuming, "pause.fill", "Pause recording", false},
    {"finalizing", Kind::finalizing, "pause.fill", "Pause recording", false},
};
INSTANTIATE_TEST_SUITE_P(Cases, MenuPauseButton, testing::ValuesIn(pauseCases), test::caseName);

// Pause and resume act in place, while stop hides the panel before the recorder moves on.
TEST(MenuRecordingCard, PauseKeepsThePanelOpenAndStopClosesItFirst) {
    MenuFixture menu;
    test::HideLogger closing(menu.panel, menu.services.log);
    menu.recordTo(Kind::recording);
    // The elapsed time is set before opening, so the card shows it when first drawn: 7 s reads
    // "0:07".
    menu.recorder->setElapsed(7s);
    menu.open();
    MenuRecordingCard& card = *menu.view->recordingCard();
    EXPECT_EQ(card.shownElapsed(), "0:07");

    // One click pauses and a second resumes. The counters show each reached the recorder exactly
    // once.
    card.pauseButton()->click();
    EXPECT_TRUE(menu.panel.isVisible());
    EXPECT_EQ(menu.recorder->machine().state().kind(), Kind::paused);
    EXPECT_EQ(card.pauseSymbol(), "play.fill");
    card.pauseButton()->click();
    EXPECT_EQ(menu.recorder->machine().state().kind(), Kind::recording);
    EXPECT_EQ(menu.recorder->pauses, 1);
    EXPECT_EQ(menu.recorder->resumes, 1);
    // An empty log proves the panel never hid, since `HideLogger` would have written "panel
    // closed".
    EXPECT_TRUE(menu.services.log->isEmpty()) << menu.services.log->join(", ").toStdString();

    // The handler is tied to the panel's lifetime and logs "stopping" once the machine reaches
    // finalizing. The log's order then shows the hide came first.
    QObject::connect(menu.recorder.get(), &RecordingControlling::machineChanged, &menu.panel,
                     [&menu](const RecordingMachine& machine) {
                         if (machine.state().kind() == Kind::finalizing) {
                             menu.services.log->append(QStringLiteral("stopping"));
                         }
                     });
    card.stopButton()->click();
    EXPECT_EQ(*menu.services.log, (QStringList{"panel closed", "stopping"}));
    // The stop reached the recorder once, and the card leaves the view once the recording is
    // finalizing.
    EXPECT_EQ(menu.recorder->stops, 1);
    EXPECT_FALSE(menu.view->recordingCard()->isVisibleTo(menu.view));
}

// Pairs a duration with the text the card's clock must show for it.
struct ElapsedCase {
    const char* name;
    ContinuousDuration elapsed;
    const char* text;
};

class MenuElapsed : public testing::TestWithParam<ElapsedCase> {};

TEST_P(MenuElapsed, ReadsMinutesAndSeconds) {
    // Calls the static formatter directly, with no fixture or window.
    EXPECT_EQ(MenuRecordingCard::elapsedText(GetParam().elapsed), GetParam().text);
}

// Seconds are cut off, not rounded: 59 999 ms reads "0:59". Minutes never roll into hours, so 75
// min reads "75:00", and a negative time is shown as "0:00".
const ElapsedCase elapsedCases[] = {
    {"start", 0s, "0:00"},
    {"seven seconds", 7s, "0:07"},
    {"just short of a minute", 59999ms, "0:59"},
    {"ten minutes", 10min + 1s, "10:01"},
    {"no hours", 75min, "75:00"},
    {"a clock that went back", -3s, "0:00"},
};
INSTANTIATE_TEST_SUITE_P(Cases, MenuElapsed, testing::ValuesIn(elapsedCases), test::caseName);

// Every control that hands work elsewhere closes the panel before the work starts.
struct DismissCase {
    // `setUp` may be empty and is then skipped. `act` runs with the panel open, and `log` is the
    // complete log expected afterwards.
    const char* name;
    std::function<void(MenuFixture&)> setUp;
    std::function<void(MenuFixture&)> act;
    QStringList log;
};

class MenuDismissal : public testing::TestWithParam<DismissCase> {};

// Each case also checks that acting ends a shortcut edit and leaves the panel hidden.
TEST_P(MenuDismissal, ClosesThePanelBeforeActing) {
    const DismissCase& c = GetParam();
    MenuFixture menu;
    test::HideLogger closing(menu.panel, menu.services.log);
    if (c.setUp) {
        // `setUp` runs before `open()`, so the state it creates is in place when the panel is
        // first shown, and any log entries it makes are cleared by the opening.
        c.setUp(menu);
    }
    menu.open();
    // The edit is started after opening, so the opening cannot end it before the action does.
    menu.model->shortcuts().setEditingAction(CaptureAction::area);
    c.act(menu);
    EXPECT_EQ(*menu.services.log, c.log);
    EXPECT_FALSE(menu.panel.isVisible());
    EXPECT_EQ(menu.model->shortcuts().editingAction(), std::nullopt);
}

const DismissCase dismissCases[] = {
    {"capture screen",
     {},
     [](MenuFixture& m) { m.action(Row::screen).click(); },
     {"panel closed", "perform screen"}},
    {"capture window from the menu",
     {},
     [](MenuFixture& m) { pickFromContextMenu(m.row(Row::area), "Capture window"); },
     {"panel closed", "perform window"}},
    {"screen access",
     [](MenuFixture& m) {
         // Removing screen access makes the permission notice show with its "Continue" button.
         m.services.session->permission = false;
         m.services.session->change();
     },
     [](MenuFixture& m) { buttonTitled(*m.view->permissionNotice(), "Continue")->click(); },
     {"panel closed", "request permission"}},
    {"keyboard settings",
     [](MenuFixture& m) {
         // The desktop takes the screen row's keys, which brings up the shortcut notice.
         // `settingsFound` stays true, so its button is enabled.
         m.services.systemShortcuts = {heldByDesktop(m.model->shortcuts(), CaptureAction::screen)};
         m.model->shortcuts().refreshSystemConflicts();
     },
     [](MenuFixture& m) {
         buttonTitled(*m.view->systemShortcutNotice(), "Open Settings")->click();
     },
     {"panel closed", "keyboard settings"}},
    {"recover a recording",
     [](MenuFixture& m) { m.recorder->addRecoveryFolder(QUrl::fromLocalFile(QDir::tempPath())); },
     [](MenuFixture& m) { buttonTitled(*m.view->recoveryNotice(), "Recover recording")->click(); },
     {"panel closed", "open " + QDir::tempPath()}},
    {"getting started", {}, [](MenuFixture& m) { m.view->showGuide(); }, {"panel closed", "guide"}},
    {"preferences",
     {},
     [](MenuFixture& m) { m.view->showPreferences(); },
     {"panel closed", "preferences window"}},
};
INSTANTIATE_TEST_SUITE_P(Cases, MenuDismissal, testing::ValuesIn(dismissCases), test::caseName);

// The desktop's settings app is looked up at each opening: without one the notice says so, its
// button is off and a click on it leaves the panel as it was; once it is there a click starts it.
TEST(MenuKeysNotice, OpenSettingsFollowsTheSettingsAppFoundAtEachOpening) {
    // The sentence expected at the end of the notice's description when no settings app is found.
    const QString noSettingsApp = QStringLiteral("No Settings app was found on this computer.");
    MenuFixture menu;
    test::HideLogger closing(menu.panel, menu.services.log);
    menu.services.systemShortcuts = {heldByDesktop(menu.model->shortcuts(), CaptureAction::area)};
    menu.model->shortcuts().refreshSystemConflicts();
    // Set before opening, because the lookup happens when the panel opens.
    menu.settingsFound = false;
    menu.open();
    NoticeCard* notice = menu.view->systemShortcutNotice();
    ASSERT_TRUE(shows(notice, *menu.view));
    QAbstractButton* button = buttonTitled(*notice, "Open Settings");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(notice->accessibleDescription().endsWith(noSettingsApp))
        << notice->accessibleDescription().toStdString();
    // Neither the click on the disabled button nor a direct call to `openKeyboardSettings()` may
    // log anything or close the panel.
    QTest::mouseClick(button, Qt::LeftButton);
    menu.view->openKeyboardSettings();
    EXPECT_TRUE(menu.panel.isVisible());
    EXPECT_EQ(*menu.services.log, QStringList());

    // The panel is hidden and reopened with the lookup now succeeding, so the second opening must
    // look the app up again.
    menu.panel.hide();
    menu.settingsFound = true;
    menu.open();
    // The notice and its button are fetched again rather than reused from the first opening.
    notice = menu.view->systemShortcutNotice();
    ASSERT_TRUE(shows(notice, *menu.view));
    button = buttonTitled(*notice, "Open Settings");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(notice->accessibleDescription().contains(noSettingsApp));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(*menu.services.log, (QStringList{"panel closed", "keyboard settings"}));
}

// The notices' buttons are the kit's own, drawn as its other buttons are, not the platform's.
TEST(MenuNotices, TheirButtonsAreTheKits) {
    // All three notices are made to show at once: a desktop conflict, no screen access and one
    // recovery folder.
    MenuFixture menu;
    menu.services.systemShortcuts = {heldByDesktop(menu.model->shortcuts(), CaptureAction::area)};
    menu.model->shortcuts().refreshSystemConflicts();
    menu.services.session->permission = false;
    menu.services.session->change();
    menu.recorder->addRecoveryFolder(QUrl::fromLocalFile(QDir::tempPath()));
    menu.open();
    for (const NoticeCard* notice :
         {menu.view->permissionNotice(), menu.view->systemShortcutNotice(),
          menu.view->recoveryNotice()}) {
        ASSERT_TRUE(shows(notice, *menu.view));
        const QList<QAbstractButton*> buttons = notice->findChildren<QAbstractButton*>();
        // Each notice must hold exactly one button. Its accessible name marks which notice failed.
        ASSERT_EQ(buttons.size(), 1) << notice->accessibleName().toStdString();
        // `qobject_cast` gives null for any other class, and the message then names the class
        // actually found.
        EXPECT_NE(qobject_cast<PlainButton*>(buttons[0]), nullptr)
            << buttons[0]->metaObject()->className();
    }
}

// The view is built from the model alone and never placed in a shown window. The action must still
// run and still end the edit in progress.
TEST(MenuDismissal, WithoutAWindowNothingIsClosedAndTheActionRuns) {
    MenuFixture menu;
    MenuView alone(*menu.model);
    menu.model->shortcuts().setEditingAction(CaptureAction::screen);
    alone.runAction(CaptureAction::area);
    // The log holds only the action, with no entry for a closing.
    EXPECT_EQ(*menu.services.log, (QStringList{"perform area"}));
    EXPECT_EQ(menu.model->shortcuts().editingAction(), std::nullopt);
}

TEST(MenuRecovery, ShowsTheSentenceAsItIsAndOneButtonPerFolder) {
    MenuFixture menu;
    // The temporary folder exists for the whole test. The second path is never created and carries
    // markup characters, which must come back literally.
    QTemporaryDir kept;
    const QString gone = kept.path() + QStringLiteral("/gone <b>folder</b>");
    menu.recorder->addRecoveryFolder(QUrl::fromLocalFile(kept.path()));
    menu.recorder->addRecoveryFolder(QUrl::fromLocalFile(gone));
    menu.open();
    NoticeCard* notice = menu.view->recoveryNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->accessibleName(), "Recording needs attention");
    EXPECT_EQ(notice->accessibleDescription(), "Your recording parts are safe in the save folder.");
    const QList<QAbstractButton*> buttons = notice->findChildren<QAbstractButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // Both buttons share one title, so the folders are told apart only by their accessible
    // descriptions.
    EXPECT_EQ(buttonTitles(*notice), (QStringList{"Recover recording", "Recover recording"}));
    // The description is the folder's path exactly as given, markup characters included.
    EXPECT_EQ(buttons[1]->accessibleDescription(), gone);

    // A folder that has gone since opens nothing, and nothing else breaks.
    buttons[1]->click();
    // Clicking the missing folder logs nothing and does not stop the other button from working
    // afterwards.
    EXPECT_EQ(*menu.services.log, (QStringList{}));
    // Reopening clears nothing that matters here, since the log is already empty, and the buttons
    // are fetched again from the notice.
    menu.open();
    menu.view->recoveryNotice()->findChildren<QAbstractButton*>().at(0)->click();
    EXPECT_EQ(*menu.services.log, (QStringList{"open " + kept.path()}));

    // An error sentence containing HTML must reach the notice unchanged instead of being rendered
    // or escaped.
    const QString markup = QStringLiteral("<b>Stopped</b> &amp; <a href='x'>kept</a>");
    menu.recorder->setErrorMessage(markup);
    menu.open();
    ASSERT_NE(menu.view->recoveryNotice(), nullptr);
    EXPECT_EQ(menu.view->recoveryNotice()->accessibleDescription(), markup)
        << "the sentence is shown unchanged, as plain text";
}

// A failure with no recovery folders still shows its sentence, but with no button.
TEST(MenuRecovery, ASentenceWithoutFoldersHasNoButton) {
    MenuFixture menu;
    menu.recordTo(Kind::recording);
    // The failure's sentence is read back from the recorder, so the test does not depend on its
    // wording.
    menu.recorder->fail(RecordingError::outputFailure);
    menu.open();
    NoticeCard* notice = menu.view->recoveryNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->accessibleDescription(), menu.recorder->errorMessage().value());
    EXPECT_TRUE(notice->findChildren<QAbstractButton*>().isEmpty());
}

// Hint and tooltip of the key caps over conflict and editing.
struct HintCase {
    // `hint` is the expected accessible description of the key caps and `help` the expected
    // tooltip.
    const char* name;
    bool conflict;
    bool editing;
    const char* hint;
    const char* help;
};

class MenuKeyHints : public testing::TestWithParam<HintCase> {};

TEST_P(MenuKeyHints, SayWhatAClickDoesOrWhyTheKeysFail) {
    const HintCase& c = GetParam();
    MenuFixture menu;
    // The model is started before the keys are used for editing, as in the other tests that start
    // an edit.
    menu.model->start();
    if (c.conflict) {
        menu.services.systemShortcuts = {
            heldByDesktop(menu.model->shortcuts(), CaptureAction::area)};
        menu.model->shortcuts().refreshSystemConflicts();
    }
    menu.open();
    if (c.editing) {
        // The edit starts after opening, through the view's own toggle.
        menu.view->toggleEditing(CaptureAction::area);
    }
    const auto& keys = static_cast<const CaptureShortcutButton&>(menu.keys(Row::area));
    EXPECT_EQ(keys.isEditing(), c.editing);
    EXPECT_EQ(keys.hasConflict(), c.conflict);
    EXPECT_EQ(keys.accessibleDescription(), c.hint);
    EXPECT_EQ(keys.toolTip(), c.help);
    // A conflict's symbol wins over the editing pencil; with neither, no symbol is shown.
    EXPECT_EQ(keys.stateSymbol(), c.conflict  ? std::optional<QString>("exclamationmark.circle")
                                  : c.editing ? std::optional<QString>("pencil")
                                              : std::nullopt);
}

// Editing changes only the description, to "Type shortcut", and keeps the tooltip. A conflict
// replaces both texts, whether editing or not.
const HintCase hintCases[] = {
    {"plain", false, false, "Click to change the shortcut", "Click to change the shortcut"},
    {"editing", false, true, "Type shortcut", "Click to change the shortcut"},
    {"conflict", true, false, "Another app is already using this shortcut",
     "Another app is already using this shortcut"},
    {"conflict while editing", true, true, "Another app is already using this shortcut",
     "Another app is already using this shortcut"},
};
INSTANTIATE_TEST_SUITE_P(Cases, MenuKeyHints, testing::ValuesIn(hintCases), test::caseName);

TEST(MenuKeys, AnActionWithoutAShortcutReadsNoShortcut) {
    MenuFixture menu;
    // Clearing the screen row's binding must not disable its keys.
    menu.model->shortcuts().setShortcut(CaptureShortcut::none(), CaptureAction::screen);
    menu.open();
    QAbstractButton& keys = menu.keys(Row::screen);
    EXPECT_TRUE(keys.isEnabled());
    // Accessibility is read through Qt's interface: the value carries the keys, or "No shortcut",
    // and the name carries the row's title.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&keys);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Value), "No shortcut");
    EXPECT_EQ(element->text(QAccessible::Name), "Capture screen");
    // The area row keeps its default keys and reads them as "Ctrl Shift 4".
    EXPECT_EQ(
        QAccessible::queryAccessibleInterface(&menu.keys(Row::area))->text(QAccessible::Value),
        "Ctrl Shift 4");
    // Clicking keys that have no shortcut still starts an edit for that row.
    keys.click();
    EXPECT_EQ(menu.model->shortcuts().editingAction(), CaptureAction::screen);
}

TEST(MenuKeys, OneEditorAtATimeAndTheSameKeysEndIt) {
    MenuFixture menu;
    menu.model->start();
    menu.open();
    // A second row's keys, clicked while the first row is being edited, move the edit there
    // instead of opening a second editor.
    menu.keys(Row::screen).click();
    menu.keys(Row::area).click();
    EXPECT_EQ(menu.model->shortcuts().editingAction(), CaptureAction::area);
    ASSERT_NE(menu.view->popover(), nullptr);
    EXPECT_EQ(menu.view->popover()->editor()->action(), CaptureAction::area);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(menu.view->popover()));
    int open = 0;
    // Counts the visible editor popups under the view; exactly one may show.
    for (const ShortcutEditorPopup* popup : menu.view->findChildren<ShortcutEditorPopup*>()) {
        open += popup->isVisible() ? 1 : 0;
    }
    EXPECT_EQ(open, 1);
    // The hot keys are switched off while an edit is in progress, and come back on once it ends.
    EXPECT_FALSE(menu.services.backend->isEnabled()) << "no hot keys while one is recorded";

    // The popover hangs under the keys it edits.
    const QAbstractButton& keys = menu.keys(Row::area);
    // The anchor is the keys' rectangle in global coordinates. `QRect::bottom()` is top + height -
    // 1, hence the + 1: keys at y = 100 and 24 high end at 123, so the popover starts at 124 +
    // `gap`.
    const QRect anchor(keys.mapToGlobal(QPoint(0, 0)), keys.size());
    const QRect popover = menu.view->popover()->geometry();
    EXPECT_EQ(popover.top(), anchor.bottom() + 1 + ShortcutEditorPopup::gap);
    // Centres may differ by one pixel, allowing for integer halving of odd widths.
    EXPECT_LE(std::abs(popover.center().x() - anchor.center().x()), 1);

    // Clicking the same keys a second time ends the edit and removes the popover.
    menu.keys(Row::area).click();
    EXPECT_EQ(menu.model->shortcuts().editingAction(), std::nullopt);
    EXPECT_EQ(menu.view->popover(), nullptr);
    EXPECT_TRUE(menu.services.backend->isEnabled());
}

TEST(MenuKeys, APopoverClosedFromOutsideOrWithThePanelEndsEditing) {
    MenuFixture menu;
    menu.model->start();
    menu.open();
    menu.keys(Row::record).click();
    ShortcutEditorPopup* popover = menu.view->popover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    // A press outside the popover, as the window system delivers it.
    QTest::mouseClick(popover, Qt::LeftButton, {}, QPoint(-20, -20));
    // The edit ends through the event loop, so the test waits for it instead of checking at once.
    EXPECT_TRUE(test::waitUntil([&] { return !menu.model->shortcuts().editingAction(); }));
    EXPECT_TRUE(menu.services.backend->isEnabled());
    // Closing the editor from outside leaves the panel open.
    EXPECT_TRUE(menu.panel.isVisible());

    menu.keys(Row::screen).click();
    ASSERT_NE(menu.view->popover(), nullptr);
    // Hiding the panel ends an edit at once, with no waiting.
    menu.panel.hide();
    EXPECT_EQ(menu.model->shortcuts().editingAction(), std::nullopt);
    EXPECT_EQ(menu.view->popover(), nullptr);
    EXPECT_TRUE(menu.services.backend->isEnabled()) << "the hot keys are in force again";
    // Reopening must not bring the editor back. A leftover popup child is allowed only if it stays
    // hidden.
    menu.open();
    EXPECT_EQ(menu.view->popover(), nullptr);
    EXPECT_TRUE(menu.view->findChildren<ShortcutEditorPopup*>().isEmpty() ||
                !menu.view->findChildren<ShortcutEditorPopup*>().front()->isVisible());
}

TEST(MenuKeys, TheKeyboardStaysOnTheKeysWhenTheirRowIsRebuilt) {
    MenuFixture menu;
    menu.open();
    // The window is activated first, so that `focusWidget()` reports the focus set on the keys.
    menu.panel.activateWindow();
    menu.keys(Row::area).setFocus(Qt::TabFocusReason);
    menu.services.systemShortcuts = {heldByDesktop(menu.model->shortcuts(), CaptureAction::area)};
    // The refreshed conflict rebuilds the area row, and focus must stay on its keys.
    menu.model->shortcuts().refreshSystemConflicts();
    EXPECT_EQ(menu.panel.focusWidget(), &menu.keys(Row::area));
    // Tab still reads top to bottom: from the area keys to row 3.
    EXPECT_EQ(menu.keys(Row::area).nextInFocusChain(), menu.row(Row::record).actionButton());
    EXPECT_EQ(menu.row(Row::screen).trailing()->nextInFocusChain(),
              menu.row(Row::area).actionButton());
}

TEST(MenuOpening, RefreshesThePermissionAndTheDesktopKeysButNotInAPreview) {
    // Runs the same check with and without the snapshot mode.
    for (const bool snapshot : {false, true}) {
        MenuFixture menu(snapshot);
        menu.services.systemShortcuts = {
            heldByDesktop(menu.model->shortcuts(), CaptureAction::screen)};
        // The panel is shown directly instead of through `open()`, so the log is not cleared and
        // the opening's own "refresh permission" entry can be seen.
        menu.panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu.panel));
        EXPECT_EQ(menu.services.log->contains("refresh permission"), !snapshot) << snapshot;
        // With no explicit refresh, the conflict set can only come from the opening. It is
        // expected in both modes, and the notice shows in both.
        EXPECT_EQ(menu.model->shortcuts().systemConflicts(),
                  (std::set<CaptureAction>{CaptureAction::screen}))
            << snapshot;
        EXPECT_TRUE(menu.view->systemShortcutNotice()->isVisible()) << snapshot;
        // Only outside snapshot mode is the permission refreshed and the settings app looked up.
        EXPECT_EQ(menu.settingsLookups > 0, !snapshot) << "the settings app looked up";
    }
}

TEST(MenuPanel, FooterActionsCloseThePanelAndPreferencesAreNotOpenedInAPreview) {
    for (const bool snapshot : {false, true}) {
        MenuFixture menu(snapshot);
        auto log = menu.services.log;
        // Builds the app's real panel over the fixture's model, with callbacks that log the guide
        // and preferences.
        std::unique_ptr<OrlinPanel> panel(VimbleApp::makePanel(
            *menu.model, [log] { log->append("guide"); }, [log] { log->append("preferences"); }));
        test::HideLogger closing(*panel, log);
        for (const QString& title :
             {QStringLiteral("Getting Started"), QStringLiteral("Preferences")}) {
            panel->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
            log->clear();
            QAbstractButton* button = nullptr;
            // The last footer button whose accessible name matches is the one kept.
            for (QAbstractButton* candidate : panel->footer().findChildren<QAbstractButton*>()) {
                if (candidate->accessibleName() == title) {
                    button = candidate;
                }
            }
            ASSERT_NE(button, nullptr) << title.toStdString();
            button->click();
            const QString opened = title == "Preferences" ? "preferences" : "guide";
            // In snapshot mode, "Preferences" only closes the panel and opens nothing, while
            // "Getting Started" opens the guide in both modes.
            const QStringList expected = snapshot && title == "Preferences"
                                             ? QStringList{"panel closed"}
                                             : QStringList{"panel closed", opened};
            EXPECT_EQ(*log, expected) << title.toStdString() << " snapshot " << snapshot;
        }
        // The header follows the status.
        menu.services.session->permission = false;
        menu.services.session->change();
        EXPECT_EQ(panel->dotColor(),
                  PanelStatuses::color(PanelStatus::attention, ColorScheme::light));
    }
}

// In the tray's own popup, with the clicks the window system delivers: the open editor takes the
// press, closes and lets it through to the keys under it.
TEST(MenuKeys, InTheTrayPopupClicksMoveTheEditorOrEndIt) {
    MenuFixture menu;
    menu.model->start();
    TrayPopup popup;
    // The view is taken out of the fixture's layout before the tray popup takes it, so the old
    // layout no longer manages it.
    menu.panel.layout()->removeWidget(menu.view);
    // The fixture holds the view through a `QPointer`. If the popup deletes the view when it is
    // destroyed, the pointer reads null and the fixture's `delete` does nothing.
    popup.setContent(menu.view);
    popup.openAt(std::nullopt, QPoint(200, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&popup));
    // Clicks the row's keys at their centre, lets pending events run so that popup closing and
    // redelivery can happen, then reports which action is being edited.
    const auto click = [&menu](Row row) {
        QAbstractButton& keys = menu.keys(row);
        QTest::mouseClick(&keys, Qt::LeftButton, {}, keys.rect().center());
        test::spinBriefly();
        return menu.model->shortcuts().editingAction();
    };
    EXPECT_EQ(click(Row::screen), CaptureAction::screen);
    // The open editor is the active popup, so the next press anywhere goes to it first.
    EXPECT_EQ(QApplication::activePopupWidget(), menu.view->popover());
    EXPECT_EQ(click(Row::area), CaptureAction::area);
    ASSERT_NE(menu.view->popover(), nullptr);
    EXPECT_EQ(menu.view->popover()->editor()->action(), CaptureAction::area);
    // A second click on the same keys ends the edit instead of moving it. The tray popup stays
    // open.
    EXPECT_EQ(click(Row::area), std::nullopt);
    EXPECT_EQ(menu.view->popover(), nullptr);
    EXPECT_TRUE(popup.isVisible());

    // The record row's keys edit `videoArea`.
    EXPECT_EQ(click(Row::record), CaptureAction::videoArea);
    // Hiding the tray popup ends the edit and switches the hot keys back on.
    popup.hide();
    EXPECT_EQ(menu.model->shortcuts().editingAction(), std::nullopt);
    EXPECT_TRUE(menu.services.backend->isEnabled());
}

TEST(MenuPanel, AWindowDestroyedDuringAnEditEndsIt) {
    MenuFixture menu;
    menu.model->start();
    // A panel made the app's way, whose content is a `MenuView`.
    auto panel = std::unique_ptr<OrlinPanel>(VimbleApp::makePanel(
        *menu.model, [] {}, [] {}));
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    auto* view = qobject_cast<MenuView*>(panel->content());
    ASSERT_NE(view, nullptr);
    // Starts an edit on the area keys of the panel's own view, not the fixture's.
    static_cast<QAbstractButton*>(view->row(Row::area)->trailing())->click();
    ASSERT_EQ(menu.model->shortcuts().editingAction(), CaptureAction::area);
    // Hidden by its own destruction, the menu must not build rows into a window that is going.
    panel.reset();
    EXPECT_EQ(menu.model->shortcuts().editingAction(), std::nullopt);
    EXPECT_TRUE(menu.services.backend->isEnabled());
}

} // namespace
} // namespace vimble
