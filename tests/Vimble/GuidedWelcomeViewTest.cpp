/*
 * Tests the guided welcome view by building it from a GuidedWelcomeInputs set to one step, then
 * reading back its step row, shortcut rows, step marker, detail lines and footer buttons. Each
 * callback in the inputs is a lambda that counts its calls or records its argument, so a button
 * click is checked through that counter. Calling setInputs with changed inputs on the same view
 * checks that the view follows them in place, without being rebuilt. Parameterised suites cover
 * the shortcut clash states and the folder step variants, and a separate test checks how a long
 * folder path is shortened.
 */
#include "Vimble/GuidedWelcomeView.h"

#include "OrlinUI/RoleText.h"
#include "OrlinUI/WelcomeStepsLayout.h"
#include "support/NamedCase.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace vimble {
namespace {

using Held = WelcomeShortcutRow::Held;

// Expected first detail line of an unfinished shortcuts step, but only when the desktop's
// shortcuts could be read; in the unreadable case the first line is something else.
const QString oneStepLeft = QStringLiteral(
    "One step left: in the pane that opens, click Keyboard Shortcuts and turn off Screenshots. "
    "This window tells you as soon as you do.");
// Expected second detail line in every shortcuts case that is not done.
const QString settingsPath =
    QStringLiteral("Settings › Keyboard › Keyboard Shortcuts › Screenshots");

// Default inputs at the given step with a fixed folder path; the folder tests compare the tooltip
// against exactly this path.
GuidedWelcomeInputs inputsAt(WelcomeStep step) {
    GuidedWelcomeInputs inputs;
    inputs.flow.step = step;
    inputs.folderPath = QStringLiteral("/home/ada/Pictures/Screenshots");
    return inputs;
}

WelcomeStepMarker& marker(const GuidedWelcomeView& view) {
    // Dereferences the first marker child, so a page without one crashes the test instead of
    // failing it.
    return *view.page().findChild<WelcomeStepMarker*>();
}

// conflicts lists the actions the desktop still holds, known says whether reading the desktop's
// shortcuts succeeded, and held gives the expected state of each row in the order screen, area,
// record area.
struct RowsCase {
    const char* name;
    std::set<CaptureAction> conflicts;
    bool known;
    WelcomeStepState state;
    std::vector<Held> held;
};

// In OneFreed, area is missing from the conflicts, so only the middle row is free, and the step
// stays in attention because two keys are still taken.
const RowsCase rowsCases[] = {
    {"AllHeldByTheDesktop",
     {CaptureAction::screen, CaptureAction::area, CaptureAction::videoArea},
     true,
     WelcomeStepState::attention,
     {Held::byDesktop, Held::byDesktop, Held::byDesktop}},
    {"OneFreed",
     {CaptureAction::screen, CaptureAction::videoArea},
     true,
     WelcomeStepState::attention,
     {Held::byDesktop, Held::free, Held::byDesktop}},
    {"AllFree", {}, true, WelcomeStepState::done, {Held::free, Held::free, Held::free}},
    // A failed read is not "no clash": nothing is celebrated and no row says where it stands.
    {"Unreadable",
     {},
     false,
     WelcomeStepState::todo,
     {Held::unknown, Held::unknown, Held::unknown}},
};

class ShortcutRows : public testing::TestWithParam<RowsCase> {};

TEST_P(ShortcutRows, FollowTheDesktopsKeys) {
    const RowsCase& c = GetParam();
    GuidedWelcomeInputs inputs = inputsAt(WelcomeStep::shortcuts);
    inputs.systemConflicts = c.conflicts;
    inputs.systemShortcutsKnown = c.known;
    int opened = 0;
    // Counts clicks on Open Settings; the count is checked after the action button is clicked
    // below.
    inputs.openKeyboardSettings = [&opened] { ++opened; };
    GuidedWelcomeView view(inputs, {});

    const auto rows = view.shortcutRows();
    ASSERT_EQ(rows.size(), 3);
    const QStringList titles{"Capture screen", "Capture area", "Record area"};
    const QStringList keys{"Ctrl Shift 3", "Ctrl Shift 4", "Ctrl Shift 5"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[i]->title(), titles[i]);
        EXPECT_EQ(rows[i]->keys().join(' '), keys[i]);
        EXPECT_EQ(rows[i]->held(), c.held[i]) << titles[i].toStdString();
        // Maps each expected held state to its row label: byDesktop gives "On in the desktop",
        // free gives "Free", and unknown gives an empty text.
        const QString state = c.held[i] == Held::byDesktop ? QStringLiteral("On in the desktop")
                              : c.held[i] == Held::free    ? QStringLiteral("Free")
                                                           : QString();
        EXPECT_EQ(rows[i]->stateText(), state);
    }

    WelcomeStepRow& row = view.stepRow();
    EXPECT_EQ(row.state(), c.state);
    // A done step shows a celebration and no action button; any other state shows the button and
    // no celebration. The ASSERT guards the dereference of the button further down.
    const bool done = c.state == WelcomeStepState::done;
    EXPECT_EQ(marker(view).isDone(), done);
    EXPECT_EQ(row.celebration() != nullptr, done);
    ASSERT_EQ(row.actionButton() != nullptr, !done);
    if (done) {
        EXPECT_TRUE(view.detailLines().isEmpty());
        return;
    }
    EXPECT_EQ(row.actionButton()->button().title, QStringLiteral("Open Settings"));
    row.actionButton()->click();
    EXPECT_EQ(opened, 1);
    const QStringList lines = view.detailLines();
    ASSERT_EQ(lines.size(), 2);
    // The first line equals the one-step-left text exactly when the shortcuts were read, so the
    // Unreadable case is shown to give a different sentence.
    EXPECT_EQ(lines[0] == oneStepLeft, c.known) << lines[0].toStdString();
    EXPECT_EQ(lines[1], settingsPath);
}

// caseName names each instance after the case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, ShortcutRows, testing::ValuesIn(rowsCases), test::caseName);

TEST(GuidedWelcomeView, AWindowShortcutStandsBetweenAreaAndRecordArea) {
    GuidedWelcomeInputs inputs = inputsAt(WelcomeStep::shortcuts);
    // Ctrl+Shift+6; and an action left without keys shows no row.
    inputs.shortcutMap.assign(CaptureShortcut(22, 0x300), CaptureAction::window);
    inputs.shortcutMap.assign(CaptureShortcut::none(), CaptureAction::screen);
    GuidedWelcomeView view(inputs, {});
    // Collects the row actions in display order. With screen given no keys its row is gone, so
    // only three rows remain, with window placed between area and record area.
    QList<CaptureAction> actions;
    for (const WelcomeShortcutRow* row : view.shortcutRows()) {
        actions << row->action();
    }
    EXPECT_EQ(actions, (QList<CaptureAction>{CaptureAction::area, CaptureAction::window,
                                             CaptureAction::videoArea}));
}

TEST(GuidedWelcomeView, WithoutASettingsAppTheStepSaysSoAndItsButtonIsOff) {
    GuidedWelcomeInputs inputs = inputsAt(WelcomeStep::shortcuts);
    inputs.systemConflicts = {CaptureAction::area};
    inputs.keyboardSettingsFound = false;
    GuidedWelcomeView view(inputs, {});
    EXPECT_EQ(view.stepRow().state(), WelcomeStepState::todo);
    ASSERT_NE(view.stepRow().actionButton(), nullptr);
    EXPECT_FALSE(view.stepRow().actionButton()->isEnabled());
    EXPECT_EQ(view.detailLines().last(),
              QStringLiteral("No Settings app was found on this computer."));

    // Once the keys are free nothing needs the settings app.
    inputs.systemConflicts.clear();
    // With the clash gone the step is done, even though the settings app is still missing.
    view.setInputs(inputs);
    EXPECT_EQ(view.stepRow().state(), WelcomeStepState::done);
}

TEST(GuidedWelcomeView, ScreenStepFollowsThePermission) {
    GuidedWelcomeInputs inputs = inputsAt(WelcomeStep::screen);
    int requests = 0;
    // Counts clicks on the Allow capture button.
    inputs.requestScreenAccess = [&requests] { ++requests; };
    GuidedWelcomeView view(inputs, {});
    EXPECT_EQ(view.stepRow().state(), WelcomeStepState::todo);
    EXPECT_FALSE(marker(view).isDone());
    ASSERT_NE(view.stepRow().actionButton(), nullptr);
    EXPECT_EQ(view.stepRow().actionButton()->button().title, QStringLiteral("Allow capture…"));
    view.stepRow().actionButton()->click();
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(view.detailLines(),
              QStringList{QStringLiteral("The desktop asks for your permission.\nYour screen is "
                                         "processed only on this computer.")});
    // Searches every RoleText child for the microphone note. The note is checked both before and
    // after access is granted, so it stays on the page in both states.
    auto microphone = [&view] {
        for (const RoleText* text : view.findChildren<RoleText*>()) {
            if (text->text() ==
                QStringLiteral("Microphone optional. Choose it before recording.")) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(microphone());

    // Granting access through the inputs alone turns the step done, with a marker and a
    // celebration and no button.
    inputs.screenAccess = true;
    view.setInputs(inputs);
    EXPECT_EQ(view.stepRow().state(), WelcomeStepState::done);
    EXPECT_TRUE(marker(view).isDone());
    ASSERT_NE(view.stepRow().celebration(), nullptr);
    EXPECT_EQ(view.stepRow().celebration()->text(),
              QStringLiteral("All set! Your screen is ready for its first capture."));
    EXPECT_EQ(view.stepRow().actionButton(), nullptr);
    // Nothing asks any more: the celebration is the one sentence of the row.
    EXPECT_TRUE(view.detailLines().isEmpty()) << view.detailLines().join('|').toStdString();
    EXPECT_TRUE(microphone());
}

TEST(GuidedWelcomeView, FooterMovesTheFlowAndEndsOnTheLastStep) {
    GuidedWelcomeInputs inputs = inputsAt(WelcomeStep::screen);
    // written holds the last flow passed to setFlow, and finished counts calls to finish.
    std::optional<WelcomeFlow> written;
    int finished = 0;
    inputs.setFlow = [&written](WelcomeFlow flow) { written = flow; };
    inputs.finish = [&finished] { ++finished; };
    GuidedWelcomeView view(inputs, {});

    // Step 1: no Back; Continue moves on from an unfinished step.
    EXPECT_EQ(view.page().backButton(), nullptr);
    EXPECT_EQ(view.page().primaryButton().button().title, QStringLiteral("Continue"));
    view.page().primaryButton().click();
    // ASSERT, because written is dereferenced next and stays empty if Continue did not write a
    // flow.
    ASSERT_TRUE(written);
    EXPECT_EQ(written->step, WelcomeStep::shortcuts);

    // The view does not change its own step: Continue only writes the next flow through setFlow,
    // so the test moves the view to the folder step by feeding new inputs.
    inputs.flow.step = WelcomeStep::folder;
    view.setInputs(inputs);
    ASSERT_NE(view.page().backButton(), nullptr);
    view.page().backButton()->click();
    // On the folder step, Back writes shortcuts as the flow; Let’s go and Skip both call finish,
    // which makes two calls in total.
    EXPECT_EQ(written->step, WelcomeStep::shortcuts);
    EXPECT_EQ(view.page().primaryButton().button().title, QStringLiteral("Let’s go"));
    view.page().primaryButton().click();
    ASSERT_NE(view.page().skipButton(), nullptr);
    view.page().skipButton()->click();
    EXPECT_EQ(finished, 2);
}

// shown and kind are the expected first and second detail lines; error, when set, is expected as
// the last line, exactly as given.
struct FolderCase {
    const char* name;
    bool isDefault;
    std::optional<QString> error;
    QString shown;
    QString kind;
    WelcomeStepState state;
};

// The default folder is shown as a short form rather than as its path, while a chosen folder is
// shown as its full path; only a folder error raises the step to attention.
const FolderCase folderCases[] = {
    {"Default", true, std::nullopt, QStringLiteral("Pictures › Screenshots"),
     QStringLiteral("Default folder"), WelcomeStepState::todo},
    {"Chosen", false, std::nullopt, QStringLiteral("/home/ada/Pictures/Screenshots"),
     QStringLiteral("Selected folder"), WelcomeStepState::todo},
    {"Error", false, QStringLiteral("<b>Vimble</b> can't keep access to that folder."),
     QStringLiteral("/home/ada/Pictures/Screenshots"), QStringLiteral("Selected folder"),
     WelcomeStepState::attention},
};

class FolderStep : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderStep, ShowsTheFolderItsKindAndAnyErrorLast) {
    const FolderCase& c = GetParam();
    GuidedWelcomeInputs inputs = inputsAt(WelcomeStep::folder);
    inputs.isDefaultFolder = c.isDefault;
    inputs.folderError = c.error;
    int chosen = 0;
    inputs.chooseFolder = [&chosen] { ++chosen; };
    GuidedWelcomeView view(inputs, {});
    view.resize(view.sizeHint());

    EXPECT_EQ(view.stepRow().state(), c.state);
    // None of the folder cases marks the step done or shows a celebration.
    EXPECT_FALSE(marker(view).isDone());
    EXPECT_EQ(view.stepRow().celebration(), nullptr);
    QStringList expected{c.shown, c.kind,
                         QStringLiteral("You can change this later in Preferences.")};
    // The error text is appended after the Preferences note, markup included, so an error always
    // comes last.
    if (c.error) {
        expected << *c.error;
    }
    EXPECT_EQ(view.detailLines(), expected);
    ASSERT_NE(view.folderText(), nullptr);
    // The tooltip carries the full path even when the shown text is the short default form.
    EXPECT_EQ(view.folderText()->toolTip(), QStringLiteral("/home/ada/Pictures/Screenshots"));
    // Dereferenced without a check: every folder case is expected to have an action button.
    view.stepRow().actionButton()->click();
    EXPECT_EQ(chosen, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderStep, testing::ValuesIn(folderCases), test::caseName);

TEST(WelcomeFolderText, ALongPathKeepsBothEndsInTwoLines) {
    // The path is 225 characters long: 10, plus 17 repeated 12 times, plus 11, far wider than 300
    // pixels on one line.
    const QString path = QStringLiteral("/home/ada/") +
                         QStringLiteral("very-long-folder/").repeated(12) +
                         QStringLiteral("Screenshots");
    WelcomeFolderText text(path);
    const int width = 300;
    const QString shown = text.shownText(width);
    ASSERT_NE(shown, path);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/ada/very"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/Screenshots"))) << shown.toStdString();
    // An ellipsis character shows where the middle of the path was cut.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    const qreal line = QFontMetricsF(text.font()).lineSpacing();
    // The height must be more than one line and no more than two, so the shortened path wraps onto
    // exactly two lines.
    EXPECT_LE(text.heightForWidth(width), qCeil(line * 2));
    EXPECT_GT(text.heightForWidth(width), qCeil(line));
    // The tooltip shows markup-like paths as they are.
    WelcomeFolderText markup(QStringLiteral("/tmp/<b>bold</b>"));
    EXPECT_EQ(markup.shownText(width), QStringLiteral("/tmp/<b>bold</b>"));
    // The escaped angle bracket proves the tooltip text is escaped, so the path shows as literal
    // text and is not rendered as bold.
    EXPECT_TRUE(markup.toolTip().contains(QStringLiteral("&lt;b&gt;")));
}

} // namespace
} // namespace vimble
