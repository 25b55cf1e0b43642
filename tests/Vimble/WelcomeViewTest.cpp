/*
 * Tests the welcome view over the application model with fakes: how its page follows live state
 * (screen permission, desktop shortcut conflicts, the login item and the save folder), when it
 * refreshes, how present() reuses one shared window, and when an app launch brings the welcome.
 * WelcomeFixture wires the model to a real SaveLocation and PreferencesStore, and creates the view
 * only on the first call to view(), so a test can arrange the fakes first. The launch cases build
 * a VimbleApp from arguments and a stored seen flag, and count "welcome" entries in the fake log.
 */
#include "AppFakes.h"

#include "Vimble/AppLifecycle.h"
#include "Vimble/AppModel.h"
#include "Vimble/VimbleApp.h"
#include "Vimble/WelcomeView.h"

#include "OrlinUI/LoginItem.h"
#include "OrlinUI/OrlinPanel.h"
#include "OrlinUI/PanelFooter.h"
#include "OrlinUI/PreferencesRows.h"
#include "OrlinUI/ToggleSwitch.h"
#include "OrlinUI/WelcomeStepsLayout.h"
#include "OrlinUI/WelcomeStepsWindow.h"
#include "Platform/Login/FakeLoginItemService.h"
#include "VimbleFiles/SaveLocation.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace vimble {
namespace {

using test::FakeServices;

// The model over fakes with a real save location in the test's home, and a welcome view over it
// with a fake login item, folder dialog and settings app.
struct WelcomeFixture {
    // The default save folder is Pictures/Screenshots under the test's home, and the string
    // callback given last does nothing.
    WelcomeFixture()
        : location(services.defaults,
                   QUrl::fromLocalFile(QString::fromStdString(
                       (test::testHome() / "home/Pictures/Screenshots").string())),
                   [](const QString&) {})
        , login(loginService) {
        // The fake dependencies are kept, except that preferences go through a store over the real
        // save location, so folder choices in the view reach SaveLocation.
        AppDependencies made = services.dependencies();
        store = std::make_unique<PreferencesStore>(services.persistence, &location);
        made.preferences = store.get();
        // The model is emplaced after the store exists because its dependencies point at it. Being
        // declared after store and location, it is also destroyed before them.
        model.emplace(services.defaults, std::move(made));
    }

    // The view is built lazily and reused. Its lambdas capture this and read answer, settingsStart
    // and settingsFound at call time, so a test may change them between clicks.
    WelcomeView& view() {
        if (!made) {
            WelcomeViewServices options;
            // An empty answer stands for a cancelled folder dialog.
            options.chooseFolder = [this](QWidget*, const QUrl&) { return answer; };
            // Each open is counted, and settingsStart is reported as whether the settings app
            // started.
            options.openKeyboardSettings = [this] {
                ++settingsOpened;
                return settingsStart;
            };
            options.keyboardSettingsFound = [this] { return settingsFound; };
            options.finish = [this] { ++finished; };
            made = std::make_unique<WelcomeView>(*model, login, FixedWindowSizeReport(), options);
        }
        return *made;
    }
    GuidedWelcomeView& page() { return view().page(); }

    FakeServices services;
    SaveLocation location;
    // Kept as its own shared pointer so tests can read the fake's registers and statusReads
    // counters.
    std::shared_ptr<FakeLoginItemService> loginService = std::make_shared<FakeLoginItemService>();
    // Declared after loginService because the constructor initialises it from that pointer, and
    // members are initialised in declaration order.
    LoginItem login;
    std::unique_ptr<PreferencesStore> store;
    std::optional<AppModel> model;
    std::optional<QUrl> answer;
    bool settingsFound = true;
    bool settingsStart = true;
    int settingsOpened = 0;
    int finished = 0;
    // Declared last so the view is destroyed first, before the model and login item it refers to.
    std::unique_ptr<WelcomeView> made;
};

TEST(WelcomeView, PassesTheLiveStateAndFollowsIt) {
    WelcomeFixture f;
    // The permission and the desktop conflict are set before page() first builds the view, so the
    // view starts from this state at the screen step.
    f.services.session->permission = false;
    // This entry is one the model reports as a desktop conflict for the second shortcut row, as
    // checked below.
    f.services.systemShortcuts = {{21, 0x300}};
    f.model->shortcuts().refreshSystemConflicts();
    EXPECT_EQ(f.page().inputs().flow.step, WelcomeStep::screen);
    EXPECT_FALSE(f.page().inputs().screenAccess);

    f.services.session->permission = true;
    // change() only notifies. The shown page picks up the new permission without being rebuilt.
    f.services.session->change();
    EXPECT_EQ(f.page().stepRow().state(), WelcomeStepState::done);

    // The primary button moves on to the shortcuts step, which needs attention while the conflict
    // stands.
    f.page().page().primaryButton().click();
    EXPECT_EQ(f.view().flow().step, WelcomeStep::shortcuts);
    EXPECT_EQ(f.page().stepRow().state(), WelcomeStepState::attention);
    EXPECT_EQ(f.page().shortcutRows()[1]->stateText(), QStringLiteral("On in the desktop"));
    // The desktop lets the key go: the page follows while it shows.
    f.services.systemShortcuts.clear();
    // The refresh reaches the page while it shows, so the step turns done without any click.
    f.model->shortcuts().refreshSystemConflicts();
    EXPECT_EQ(f.page().stepRow().state(), WelcomeStepState::done);

    // A settings app that does not start: the step says so.
    f.services.systemShortcuts = {{21, 0x300}};
    f.model->shortcuts().refreshSystemConflicts();
    f.settingsStart = false;
    f.page().stepRow().actionButton()->click();
    EXPECT_EQ(f.settingsOpened, 1);
    EXPECT_FALSE(f.page().inputs().keyboardSettingsFound);
    EXPECT_EQ(f.page().stepRow().state(), WelcomeStepState::todo);

    // The switch writes through the login item at once, and follows it.
    f.page().page().loginRow().toggle().click();
    EXPECT_EQ(f.loginService->registers, 1);
    EXPECT_TRUE(f.login.enabled());
    f.login.setEnabled(false);
    EXPECT_FALSE(f.page().inputs().loginEnabled);
}

TEST(WelcomeView, FolderErrorGoesOnceAGoodFolderIsChosen) {
    WelcomeFixture f;
    f.view();
    // setFlow jumps straight to the folder step without going through the earlier steps.
    f.page().inputs().setFlow(WelcomeFlow{WelcomeStep::folder});
    EXPECT_TRUE(f.page().inputs().isDefaultFolder);
    // The default folder is shown relative to the home, as "Pictures › Screenshots".
    EXPECT_EQ(f.page().detailLines().first(), QStringLiteral("Pictures › Screenshots"));

    // A folder that does not exist cannot be kept, so the step needs attention and the last detail
    // line carries the keep-access failure text.
    f.answer = QUrl::fromLocalFile(QStringLiteral("/nonexistent/folder"));
    f.page().stepRow().actionButton()->click();
    EXPECT_EQ(f.page().stepRow().state(), WelcomeStepState::attention);
    EXPECT_EQ(f.page().detailLines().last(), SaveLocation::keepAccessFailedText());

    // A real temporary folder clears the error. The details then show its cleaned path, the
    // "Selected folder" label and the hint.
    const QString good = QString::fromStdString(test::makeTempDir("chosen").string());
    f.answer = QUrl::fromLocalFile(good);
    f.page().stepRow().actionButton()->click();
    EXPECT_EQ(f.page().stepRow().state(), WelcomeStepState::todo);
    EXPECT_EQ(f.page().detailLines(),
              (QStringList{QDir::cleanPath(good), QStringLiteral("Selected folder"),
                           QStringLiteral("You can change this later in Preferences.")}));

    // A cancelled dialog changes nothing.
    f.answer.reset();
    f.page().stepRow().actionButton()->click();
    // The cancelled dialog left the earlier choice in place, so the folder is still not the
    // default.
    EXPECT_FALSE(f.page().inputs().isDefaultFolder);
}

TEST(WelcomeView, RefreshesOnShowAndActivationButNeverInPreview) {
    // The same fixture setup runs twice, once normally and once in snapshot (preview) mode.
    for (const bool preview : {false, true}) {
        WelcomeFixture f;
        f.model->setSnapshot(preview);
        f.view().show();
        // The log is cleared after show, so only work caused by the activation below is counted.
        f.services.log->clear();
        const int reads = f.loginService->statusReads;
        // The application-active signal is emitted by hand, in place of a real focus change.
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        if (preview) {
            // In preview the activation neither touches the session nor reads the login status.
            EXPECT_TRUE(f.services.log->isEmpty());
            EXPECT_EQ(f.loginService->statusReads, reads);
            continue;
        }
        // Normally the activation refreshes the permission exactly once and reads the login status
        // again.
        EXPECT_EQ(*f.services.log, QStringList{"refresh permission"});
        EXPECT_GT(f.loginService->statusReads, reads);

        // Shown again: the desktop's keys are read too.
        f.view().hide();
        // This entry is one the model maps to the screen action, as the assertion below checks.
        // Showing the view again reads the desktop's keys.
        f.services.systemShortcuts = {{20, 0x300}};
        f.view().show();
        EXPECT_EQ(f.model->shortcuts().systemConflicts(),
                  (std::set<CaptureAction>{CaptureAction::screen}));
    }
}

TEST(WelcomeView, AllowCaptureAsksTheSession) {
    WelcomeFixture f;
    // With the permission refused and announced, the screen step's action button asks the session,
    // which the fake logs as "request permission".
    f.services.session->permission = false;
    f.services.session->change();
    f.services.log->clear();
    f.page().stepRow().actionButton()->click();
    EXPECT_EQ(*f.services.log, QStringList{"request permission"});
}

TEST(WelcomeView, PresentMarksSeenFirstAndKeepsTheStepForTheRun) {
    WelcomeFixture f;
    WelcomeView::present(*f.model, f.login);
    // present() stores the seen flag at once, before the user does anything in the window.
    EXPECT_EQ(f.model->welcomeDefaults().boolValue(AppModel::seenWelcomeKey), true);
    QWidget* window = WelcomeStepsWindow::shared().window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Welcome to Vimble"));
    auto* view = window->findChild<WelcomeView*>();
    ASSERT_NE(view, nullptr);
    view->page().inputs().setFlow(WelcomeFlow{WelcomeStep::folder});
    // The flow jumps to the last step, and its primary button closes the window.
    view->page().page().primaryButton().click();
    EXPECT_FALSE(window->isVisible()) << "Let’s go closes the window";

    // Presenting again shows the same shared window and the same view, and the step reached before
    // is kept.
    WelcomeView::present(*f.model, f.login);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->findChild<WelcomeView*>(), view);
    EXPECT_EQ(view->flow().step, WelcomeStep::folder);
}

// A launch case: seen is the stored value under the seen key (nullopt stores nothing), and shows
// is whether launch should present the welcome.
struct LaunchCase {
    const char* name;
    std::optional<StoredValue> seen;
    QStringList arguments;
    bool shows;
};

// "--welcome" only counts as an exact, case-sensitive match. A stored value that is not a bool is
// taken as unseen, and the "--snapshot-x" preview never shows the welcome, even on a first launch.
const LaunchCase launchCases[] = {
    {"FirstLaunch", std::nullopt, {}, true},
    {"Seen", StoredValue(true), {}, false},
    {"SeenWithWelcome", StoredValue(true), {"--welcome"}, true},
    {"SeenWithLongerArgument", StoredValue(true), {"--welcomex"}, false},
    {"SeenWithOtherCase", StoredValue(true), {"--Welcome"}, false},
    {"DamagedValue", StoredValue(QStringLiteral("yes")), {}, true},
    {"Preview", std::nullopt, {"--snapshot-x"}, false},
};

class WelcomeLaunch : public testing::TestWithParam<LaunchCase> {};

TEST_P(WelcomeLaunch, ShowsAfterTheModelStartedWhenUnseenOrAsked) {
    const LaunchCase& c = GetParam();
    FakeServices services;
    auto defaults = std::make_unique<InMemoryUserDefaults>();
    if (c.seen) {
        defaults->setObject(AppModel::seenWelcomeKey, *c.seen);
    }
    AppDependencies made = services.dependencies();
    // The real presenter is replaced by a log entry, so its count and its place in the log can be
    // checked.
    made.presentWelcome = [&services](AppModel&) {
        services.log->append(QStringLiteral("welcome"));
    };
    AppLifecycle lifecycle([](int) {}, nullptr);
    VimbleApp app(LaunchOptions::fromArguments(c.arguments), std::move(defaults), lifecycle,
                  std::move(made));
    app.launch();
    EXPECT_EQ(services.log->count(QStringLiteral("welcome")), c.shows ? 1 : 0);
    if (c.shows) {
        // The welcome is the last entry and "watch start" comes before it, so the welcome shows
        // only after the model started.
        EXPECT_EQ(services.log->last(), QStringLiteral("welcome"));
        EXPECT_TRUE(services.log->contains(QStringLiteral("watch start")));
    }

    // The footer part runs only when the app made a panel.
    if (app.panel() != nullptr) {
        // "Getting Started" ends shortcut editing and brings the welcome, seen or not.
        app.model().shortcuts().setEditingAction(CaptureAction::area);
        services.log->clear();
        for (PanelFooterButton* button : app.panel()->footer().buttons()) {
            if (button->title() == QStringLiteral("Getting Started")) {
                button->click();
            }
        }
        // The click logs exactly one welcome, whether or not it was seen before.
        EXPECT_EQ(*services.log, QStringList{"welcome"});
        EXPECT_EQ(app.model().shortcuts().editingAction(), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, WelcomeLaunch, testing::ValuesIn(launchCases), test::caseName);

} // namespace
} // namespace vimble
