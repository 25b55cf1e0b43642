/*
 * Tests for VimbleApp's launch on fake services: which services start and in what order, how the
 * tray, panel and update card follow the model, and how a snapshot launch leaves everything off.
 * Launched builds an app with in-memory defaults from given arguments, sets the version feed's
 * answer and launches it, so each test starts from a launched app whose fakes log what they were
 * asked. The contrast helpers paint a status icon over a coloured bar and measure how much of it
 * stands out, to check the tray icon for every status on dark and light bars. Tests that look at
 * the update card first wait for the running check to finish.
 */
#include "AppFakes.h"
#include "support/EventLoopWait.h"

#include "Vimble/AppLifecycle.h"
#include "Vimble/AppModel.h"
#include "Vimble/VimbleApp.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/OrlinPanel.h"
#include "OrlinUI/OrlinSnapshot.h"
#include "OrlinUI/PanelFooter.h"
#include "OrlinUI/PanelHeader.h"
#include "OrlinUI/ToggleSwitch.h"
#include "OrlinUI/UpdateCard.h"
#include "Platform/Async/BlockingWait.h"
#include "Platform/Tray/TrayHost.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>

#include <cmath>

#include <gtest/gtest.h>

namespace vimble {
namespace {

using test::FakeServices;

// The process's arguments as main would hand them to the snapshot kit.
QStringList useArguments(const QStringList& arguments) {
    // The program name comes first, as in a real argument list; the options follow as UTF-8.
    QList<QByteArray> raw{QByteArrayLiteral("vimble")};
    for (const QString& argument : arguments) {
        raw.append(argument.toUtf8());
    }
    OrlinSnapshot::setLaunchArguments(raw);
    // Returning the arguments unchanged lets the launch options be built from them in the same
    // expression, after the kit already holds them.
    return arguments;
}

// Builds and launches one app for a test. Members are initialised in declaration order, so
// services and lifecycle exist before app takes services.dependencies() and a reference to
// lifecycle; declaring app above them would hand it unbuilt objects.
struct Launched {
    // `feed`: what the version feed answers the launch's update check.
    explicit Launched(const QStringList& arguments, const QByteArray& feed = {})
        : lifecycle([](int) {}, nullptr)
        , app(LaunchOptions::fromArguments(useArguments(arguments)),
              std::make_unique<InMemoryUserDefaults>(), lifecycle, services.dependencies()) {
        // Set before launch(), because the launch already starts the update check that reads the
        // feed.
        services.updateFeed->document = feed;
        app.launch();
    }
    // Clears the launch arguments so the next test starts without this one's.
    ~Launched() { OrlinSnapshot::setLaunchArguments({}); }

    FakeServices services;
    AppLifecycle lifecycle;
    VimbleApp app;
};

QColor dot(PanelStatus status) {
    return PanelStatuses::color(status, ColorScheme::light);
}

// Relative luminance as the web's contrast guidelines define it.
double luminance(QRgb rgb) {
    // Converts an sRGB channel to linear light: 255 gives 1.0 and 0 gives 0, so white has
    // luminance 1 and black 0.
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

// The share of the icon's square, drawn over the bar, that stands at 3:1 or more against it.
double legibleShare(const QIcon& icon, int side, const QColor& bar) {
    QImage shown(side, side, QImage::Format_RGB32);
    shown.fill(bar);
    QPainter painter(&shown);
    icon.paint(&painter, shown.rect());
    painter.end();
    const double behind = luminance(bar.rgb());
    int legible = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double own = luminance(shown.pixel(x, y));
            // The ratio adds 0.05 to each side: white on black gives 1.05 / 0.05 = 21, while a
            // pixel left in the bar's own colour gives 1 and never counts.
            const double ratio = (std::max(own, behind) + 0.05) / (std::min(own, behind) + 0.05);
            legible += ratio >= 3.0 ? 1 : 0;
        }
    }
    // At 22 px the square holds 484 pixels, so the 0.15 threshold used below needs at least 73 of
    // them legible.
    return double(legible) / (side * side);
}

TEST(VimbleApp, NormalLaunchStartsTheModelAndTheTrayFollowsItsStatus) {
    Launched launched({});
    VimbleApp& app = launched.app;
    EXPECT_EQ(launched.lifecycle.activeModel(), &app.model());
    EXPECT_EQ(*launched.services.log, (QStringList{"session start", "keys made", "watch start",
                                                   "notifier made", "update fetch"}))
        << "the update check once the model has started";
    ASSERT_NE(app.tray(), nullptr);
    ASSERT_NE(app.panel(), nullptr);
    EXPECT_EQ(app.panel()->dotColor(), dot(PanelStatus::working));

    // Withdrawing screen access and signalling the change moves the model to screenAccessRequired,
    // which the panel shows as attention.
    launched.services.session->permission = false;
    launched.services.session->change();
    EXPECT_EQ(app.model().status(), AppStatus::screenAccessRequired);
    EXPECT_EQ(app.panel()->dotColor(), dot(PanelStatus::attention));

    // The header's switch and the shortcut settings hold one value.
    app.panel()->header().toggle().click();
    // Clicking the header's switch turns the shortcuts off, and the off dot then shows even though
    // access is still missing.
    EXPECT_FALSE(app.model().shortcuts().enabled());
    EXPECT_EQ(app.panel()->dotColor(), dot(PanelStatus::off));
    app.model().shortcuts().setEnabled(true);
    // Turning shortcuts on through the model flips the panel's switch back.
    EXPECT_TRUE(app.panel()->isOn());
    EXPECT_FALSE(app.model().welcomeDefaults().object(AppModel::seenWelcomeKey).has_value())
        << "only the welcome itself marks it seen, and these services show none";
}

TEST(VimbleApp, TheTrayIconReadsOnDarkAndLightBarsInEitherSchemeAndEveryStatus) {
    Launched launched({});
    // The palette is global, so it is saved here and restored after the loops.
    const QPalette before = QApplication::palette();
    const struct {
        const char* name;
        QColor bar;
    } bars[] = {
        {"black", QColor(0, 0, 0)},
        {"dark grey", QColor(48, 48, 48)},
        {"light grey", QColor(246, 245, 244)},
        {"white", QColor(255, 255, 255)},
    };
    // The window text of either scheme must not decide: the bar is not the window.
    for (const QColor text : {QColor(26, 26, 28), QColor(240, 240, 242)}) {
        // Each pass changes only the window text colour, one dark and one light, while the bars
        // stay the same.
        QPalette palette = before;
        palette.setColor(QPalette::WindowText, text);
        QApplication::setPalette(palette);
        for (const AppStatus status :
             {AppStatus::publishing, AppStatus::recording, AppStatus::capturing, AppStatus::off,
              AppStatus::screenAccessRequired, AppStatus::keysHeldByMacOS, AppStatus::on}) {
            const QIcon icon = launched.app.statusIcon(status);
            for (const auto& bar : bars) {
                // Each status is drawn at two square sizes on every bar, for 2 × 7 × 4 × 2 = 112
                // checks in all.
                for (const int side : {22, 44}) {
                    EXPECT_GE(legibleShare(icon, side, bar.bar), 0.15)
                        << "status " << int(status) << " on a " << bar.name << " bar at " << side
                        << " px, window text " << qPrintable(text.name());
                }
            }
        }
    }
    QApplication::setPalette(before);
}

TEST(VimbleApp, ThePanelsFooterNamesThisBuildsVersion) {
    Launched launched({});
    ASSERT_NE(launched.app.panel(), nullptr);
    // The version macro joins the literal at compile time, so the expected text is this build's
    // own version.
    EXPECT_EQ(launched.app.panel()->footer().versionText(),
              QStringLiteral("Orlin (" VIMBLE_PROJECT_VERSION ")"));
}

TEST(VimbleApp, ThePanelIsBuiltOnItsFirstOpeningFromTheModelAsItIsThen) {
    // The feed offers 1.3.0, which the launch's check turns into the card seen once the panel
    // exists.
    Launched launched({}, R"({"format": 1, "apps": {"vimble": "1.3.0"}})");
    VimbleApp& app = launched.app;
    ASSERT_NE(app.tray(), nullptr);
    EXPECT_EQ(app.tray()->popup().findChild<OrlinPanel*>(), nullptr)
        << "an icon that was never clicked keeps no panel";

    // What changes before the first opening shows in it: status, switch, the launch's offer.
    launched.services.session->permission = false;
    launched.services.session->change();
    app.model().shortcuts().setEnabled(false);
    UpdateChecker& checker = *launched.services.madeChecker;
    // The check may still be running; waiting for it to finish keeps the card's presence from
    // depending on timing.
    if (checker.isChecking()) {
        waitBlocking(checker.runningCheck().finished());
    }
    // Activating builds the panel from the model's state at that moment: access missing and
    // shortcuts off give the off dot.
    app.activate();
    auto* panel = app.tray()->popup().findChild<OrlinPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel, app.panel());
    EXPECT_TRUE(app.tray()->popup().isVisible());
    EXPECT_EQ(panel->dotColor(), dot(PanelStatus::off));
    EXPECT_FALSE(panel->isOn());
    ASSERT_NE(panel->updateCard(), nullptr);
    EXPECT_EQ(panel->updateCard()->title(), QStringLiteral("Version 1.3.0 is here"));

    // And it follows the model from then on.
    app.model().shortcuts().setEnabled(true);
    EXPECT_TRUE(panel->isOn());
    // With shortcuts back on, the missing access now shows as attention.
    EXPECT_EQ(panel->dotColor(), dot(PanelStatus::attention));
    app.tray()->hide();
}

TEST(VimbleApp, PreviewLaunchStartsNothingAndLeavesNoActiveModel) {
    // A snapshot argument turns the launch into a preview, in which the lifecycle gets no active
    // model and the session is marked preview.
    Launched launched({"--snapshot-x"});
    EXPECT_EQ(launched.lifecycle.activeModel(), nullptr);
    EXPECT_TRUE(launched.app.model().snapshot());
    EXPECT_TRUE(launched.services.session->preview);
    EXPECT_TRUE(launched.services.log->isEmpty()) << "no update notifier, so no check either";
    EXPECT_EQ(launched.app.updateNotifier(), nullptr);
    EXPECT_EQ(launched.app.tray(), nullptr);
}

TEST(VimbleApp, PreferencesGetABusyTestThatHoldsTheModelWeakly) {
    Launched launched({});
    ASSERT_NE(launched.app.panel(), nullptr);
    // The key event goes to a bare widget outside any panel, yet it still opens preferences once.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Comma, Qt::ControlModifier);
    QWidget elsewhere;
    QCoreApplication::sendEvent(&elsewhere, &press);
    ASSERT_EQ(launched.services.log->count(QStringLiteral("preferences")), 1)
        << "Ctrl+, from any of our windows";
    ASSERT_TRUE(launched.services.busyQuery);
    // The query reads the session's capturing flag on each call, so it turns true as soon as the
    // fake starts capturing.
    EXPECT_FALSE(launched.services.busyQuery());
    launched.services.session->capturing = true;
    EXPECT_TRUE(launched.services.busyQuery());
}

TEST(VimbleApp, ThePanelShowsTheLaunchChecksOfferFromItsOneNotifier) {
    // The feed also lists another app, whose version is not the one the card offers.
    Launched launched({}, R"({"format": 1, "apps": {"vimble": "1.3.0", "other": "9"}})");
    VimbleApp& app = launched.app;
    ASSERT_NE(app.updateNotifier(), nullptr);
    EXPECT_EQ(app.updateNotifier(), launched.services.madeChecker);
    ASSERT_NE(app.panel(), nullptr);
    // The panel reaches the notifier through its environment, and it must be the one the launch
    // made.
    EXPECT_EQ(Environment::updateNotifier(app.panel()), app.updateNotifier());
    UpdateChecker& checker = *launched.services.madeChecker;
    if (checker.isChecking()) {
        waitBlocking(checker.runningCheck().finished());
    }
    ASSERT_NE(app.panel()->updateCard(), nullptr);
    EXPECT_EQ(app.panel()->updateCard()->title(), QStringLiteral("Version 1.3.0 is here"));

    // Showing the panel asks the same notifier, which has just answered: no second fetch.
    app.panel()->show();
    app.panel()->hide();
    EXPECT_EQ(launched.services.log->count(QStringLiteral("update fetch")), 1);
    EXPECT_EQ(launched.services.log->count(QStringLiteral("notifier made")), 1);

    // Not now removes the card only after the event loop has run.
    app.panel()->updateCard()->notNowButton()->click();
    test::spinBriefly();
    EXPECT_EQ(app.panel()->updateCard(), nullptr);
}

} // namespace
} // namespace vimble
