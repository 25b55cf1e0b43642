/*
 * Tests the step-by-step welcome pieces: the button label's contrast choice, the step dots,
 * WelcomeStepsLayout, WelcomeStepRow and the detail lines. The fixture's make builds a
 * WelcomeStepsPage for step 2 of 3, with skip, back and primary buttons whose actions count
 * presses. It passes a detail card of cardLines text lines and a callback that appends every
 * reported size to reports. Layout tests show the window and process events before checking,
 * because reports and geometry arrive only after the page is shown.
 */
#include "OrlinUI/WelcomeSteps.h"
#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/PreferencesRows.h"
#include "OrlinUI/RoleText.h"
#include "OrlinUI/ToggleSwitch.h"
#include "OrlinUI/WelcomeStepsLayout.h"

#include "KitFixture.h"
#include "support/NamedCase.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

namespace vimble {
namespace {

const OrlinBrand appBrand(QStringLiteral("Vimble"), QColor::fromRgbF(0.408f, 0.251f, 0.91f),
                          OrlinBrand::Connection::offline, QColor(132, 96, 245));

struct StepLabelCase {
    const char* name;
    QColor brand;
    QColor label;
};

class WelcomeLabel : public testing::TestWithParam<StepLabelCase> {};

// welcomeButtonLabel returns white or black for the brand colour; the table pins blue and the app
// brand to white, and red and middle grey to black.
TEST_P(WelcomeLabel, PicksTheStrongerContrastOnLinearComponents) {
    const OrlinBrand brand(QStringLiteral("Brand"), GetParam().brand,
                           OrlinBrand::Connection::offline);
    EXPECT_EQ(welcomeButtonLabel(brand), GetParam().label);
}

const StepLabelCase kLabels[] = {
    {"the app brand", QColor::fromRgbF(0.408f, 0.251f, 0.91f), Qt::white},
    {"blue", QColor::fromRgbF(0, 0, 1), Qt::white},
    {"red", QColor::fromRgbF(1, 0, 0), Qt::black},
    {"middle grey", QColor::fromRgbF(0.5f, 0.5f, 0.5f), Qt::black},
};

INSTANTIATE_TEST_SUITE_P(Cases, WelcomeLabel, testing::ValuesIn(kLabels), test::caseName);

struct DotsCase {
    const char* name;
    int step;
    int count;
    QList<bool> accented;
};

class WelcomeDots : public testing::TestWithParam<DotsCase> {};

TEST_P(WelcomeDots, AccentOnlyTheCurrentStep) {
    // Each dot's light-scheme colour must be the brand accent or the hover colour, and the list of
    // accented dots must match the case exactly.
    const WelcomeStepDots dots(GetParam().step, GetParam().count, appBrand);
    QList<bool> accented;
    for (int number = 1; number <= dots.count(); ++number) {
        const QColor color = dots.dotColor(number, ColorScheme::light);
        EXPECT_TRUE(color == appBrand.accent(ColorScheme::light) ||
                    color == BrandPalette::hover().in(ColorScheme::light));
        accented << (color == appBrand.accent(ColorScheme::light));
    }
    EXPECT_EQ(accented, GetParam().accented);
}

// A count of 0 still shows one dot, accented for step 1; a step beyond the count accents none.
const DotsCase kDots[] = {
    {"two of three", 2, 3, {false, true, false}},
    {"count zero shows one", 1, 0, {true}},
    {"step out of range", 5, 3, {false, false, false}},
};

INSTANTIATE_TEST_SUITE_P(Cases, WelcomeDots, testing::ValuesIn(kDots), test::caseName);

class WelcomeStepsTest : public test::KitTest {
protected:
    // primaryDisabled becomes the primary button's second field, which the disabled-button tests
    // rely on; the card lines are joined with newlines into one detail text.
    WelcomeStepsLayout* make(QWidget* parent, bool primaryDisabled = false, int cardLines = 2) {
        WelcomeStepsPage page;
        page.title = QStringLiteral("Your first capture starts here");
        page.lead = QStringLiteral("Small files.");
        page.step = 2;
        page.stepCount = 3;
        page.stepLabel = QStringLiteral("Step 2 of 3");
        page.stepTitle = QStringLiteral("Capture keys");
        page.skip =
            WelcomeStepsButton{QStringLiteral("Start without setup"), false, [this] { ++skipped; }};
        page.back = WelcomeStepsButton{QStringLiteral("Back"), false, [this] { ++backs; }};
        page.primary = WelcomeStepsButton{QStringLiteral("Continue"), primaryDisabled,
                                          [this] { ++primaries; }};
        QStringList lines;
        for (int i = 0; i < cardLines; ++i) {
            lines << QStringLiteral("Line %1 of the card").arg(i + 1);
        }
        auto* card = welcomeDetailText(lines.join(QLatin1Char('\n')));
        // Every size the page reports is appended to reports, so tests can tell when, how often
        // and at what size it reported.
        return new WelcomeStepsLayout(
            appBrand, page, card, [this](QSizeF size) { reports << size; }, parent);
    }

    QList<QSizeF> reports;
    int primaries = 0;
    int backs = 0;
    int skipped = 0;
};

TEST_F(WelcomeStepsTest, ReportsOnlyOnceBothBlocksAreMeasuredAndAlwaysAt560) {
    QWidget window;
    WelcomeStepsLayout* page = make(&window);
    EXPECT_TRUE(reports.isEmpty()) << "nothing before the page shows";
    // The window takes the page's own height at width 560 before showing, so the first report
    // comes from the page's measured layout.
    window.resize(560, page->heightForWidth(560));
    page->resize(window.size());
    window.show();
    QCoreApplication::processEvents();
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last().width(), 560);
    // The reported height is the measured step block plus the measured footer plus fixed gaps of
    // 80 and 32, and the width is always 560.
    EXPECT_EQ(reports.last().height(), page->stepHeight() + 80 + 32 + page->footerHeight());
    EXPECT_GT(page->stepHeight(), 0);
    EXPECT_GT(page->footerHeight(), 0);
    const qsizetype count = reports.size();
    // After this later resize the number of reports must stay the same.
    page->resize(560, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(reports.size(), count) << "a window resized by other means is not told again";
}

TEST_F(WelcomeStepsTest, ReturnPressesThePrimaryButtonWhereverTheFocusIs) {
    QWidget window;
    WelcomeStepsLayout* page = make(&window);
    page->resize(560, page->heightForWidth(560));
    window.resize(page->size());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Focus is on the back button, yet Return presses the primary action and back is never called;
    // Enter does the same.
    page->backButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page->backButton(), Qt::Key_Return);
    EXPECT_EQ(primaries, 1);
    EXPECT_EQ(backs, 0);
    QTest::keyClick(page->backButton(), Qt::Key_Enter);
    EXPECT_EQ(primaries, 2);
}

TEST_F(WelcomeStepsTest, ReturnDoesNothingWhileThePrimaryButtonIsDisabled) {
    QWidget window;
    WelcomeStepsLayout* page = make(&window, true);
    page->resize(560, page->heightForWidth(560));
    window.resize(page->size());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    page->backButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page->backButton(), Qt::Key_Return);
    EXPECT_EQ(primaries, 0);
    // A disabled primary button draws its fill at half alpha, and neither Return nor a direct
    // click calls its action.
    EXPECT_NEAR(page->primaryButton().fill()->alphaF(), 0.5, 0.01);
    page->primaryButton().click();
    EXPECT_EQ(primaries, 0);
}

TEST_F(WelcomeStepsTest, OnALowScreenTheStepBlockScrollsAndTheFooterStaysVisible) {
    QWidget window;
    // Twelve card lines make the page taller than the capped height, which the ASSERT below
    // confirms before the check.
    WelcomeStepsLayout* page = make(&window, false, 12);
    // A 600-point screen leaves 536 for the content.
    const int capped = 536;
    ASSERT_GT(page->heightForWidth(560), capped);
    page->resize(560, capped);
    window.resize(560, capped);
    window.show();
    QCoreApplication::processEvents();
    const QRect footer(page->footer().mapTo(page, QPoint()), page->footer().size());
    // The footer ends at least 32 above the capped bottom and stays visible, while the step area
    // is shorter than its content and scrolls.
    EXPECT_LE(footer.bottom(), capped - 32) << "the footer ends above the chrome's inset";
    EXPECT_GT(footer.height(), 0);
    EXPECT_LT(page->stepArea().height(), page->stepHeight());
    EXPECT_GT(page->stepArea().verticalScrollBar()->maximum(), 0);
    EXPECT_TRUE(page->loginRow().isVisible());
}

// One table entry: the row's state, whether a celebration text is given, and the expected symbol
// name, celebration and button presence.
struct StepRowCase {
    const char* name;
    WelcomeStepState state;
    bool celebration;
    const char* symbol;
    bool celebrates;
    bool hasButton;
};

class WelcomeRow : public test::KitTest, public testing::WithParamInterface<StepRowCase> {};

TEST_P(WelcomeRow, ShowsTheButtonUntilDoneAndTheCelebrationOnceDone) {
    // A celebration text is passed only for cases that ask for one; otherwise the row gets an
    // empty optional.
    std::optional<QString> celebration;
    if (GetParam().celebration) {
        celebration = QStringLiteral("All set!");
    }
    int pressed = 0;
    WelcomeStepRow row(
        GetParam().state, appBrand, celebration,
        WelcomeStepsButton{QStringLiteral("Allow capture…"), false, [&] { ++pressed; }},
        welcomeDetailText(QStringLiteral("Why")));
    EXPECT_EQ(row.symbol(), QString::fromLatin1(GetParam().symbol));
    EXPECT_EQ(row.celebration() != nullptr, GetParam().celebrates);
    EXPECT_EQ(row.actionButton() != nullptr, GetParam().hasButton);
    // A row with an action shows it as a plain, non-prominent button, and one click calls the
    // action once.
    if (row.actionButton() != nullptr) {
        EXPECT_FALSE(row.actionButton()->isProminent());
        row.actionButton()->click();
        EXPECT_EQ(pressed, 1);
    }
}

const StepRowCase kRows[] = {
    {"todo", WelcomeStepState::todo, true, "circle", false, true},
    {"done with celebration", WelcomeStepState::done, true, "checkmark.circle.fill", true, false},
    {"done without celebration", WelcomeStepState::done, false, "checkmark.circle.fill", false,
     false},
    {"attention", WelcomeStepState::attention, true, "exclamationmark.triangle", false, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, WelcomeRow, testing::ValuesIn(kRows), test::caseName);

TEST_F(WelcomeStepsTest, DisabledRowActionIgnoresPresses) {
    int pressed = 0;
    // The second field is true, so the button exists but is disabled, and clicking it does not run
    // the action.
    WelcomeStepRow row(
        WelcomeStepState::todo, appBrand, std::nullopt,
        WelcomeStepsButton{QStringLiteral("Choose folder…"), true, [&] { ++pressed; }},
        welcomeDetailText(QStringLiteral("Why")));
    ASSERT_NE(row.actionButton(), nullptr);
    EXPECT_FALSE(row.actionButton()->isEnabled());
    row.actionButton()->click();
    EXPECT_EQ(pressed, 0);
}

TEST_F(WelcomeStepsTest, DetailLinesStartLevelWithTheRowsText) {
    QWidget stage;
    auto* column = new QVBoxLayout(&stage);
    column->setContentsMargins(0, 0, 0, 0);
    // This row has no action at all, and the detail block is built with 0.
    auto* row = new WelcomeStepRow(WelcomeStepState::todo, appBrand, std::nullopt, std::nullopt,
                                   welcomeDetailText(QStringLiteral("Why")));
    auto* detail = new WelcomeStepDetail(0);
    auto* line = welcomeDetailText(QStringLiteral("Capture area"));
    detail->addLine(line);
    column->addWidget(row);
    column->addWidget(detail);
    stage.resize(464, 200);
    stage.show();
    QCoreApplication::processEvents();
    // The added detail line starts at the same x as the row's own detail text, 32 from the stage's
    // left in a 464-wide stage.
    EXPECT_EQ(line->mapTo(&stage, QPoint()).x(), row->detail()->mapTo(&stage, QPoint()).x());
    EXPECT_EQ(line->mapTo(&stage, QPoint()).x(), 32);
}

} // namespace
} // namespace vimble
