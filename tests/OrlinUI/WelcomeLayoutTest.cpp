/*
 * Tests the permission row and the welcome page. A table of RowCase values drives PermissionRow
 * through granted, optional and large-number combinations, checking its mark's colour and name,
 * its optional tag, its button and its callback. The WelcomeLayoutTest fixture builds a page
 * holding one permission row, wired to a LoginItem backed by a FakeLoginItemService and to a start
 * callback that counts calls into started. The fake's status is read again when the page is shown,
 * so the tests set it before showing the window.
 */
#include "OrlinUI/WelcomeLayout.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/LoginItem.h"
#include "OrlinUI/PermissionRow.h"
#include "OrlinUI/RoleText.h"
#include "OrlinUI/ToggleSwitch.h"
#include "OrlinUI/WelcomeSteps.h"
#include "Platform/Login/FakeLoginItemService.h"
#include "support/NamedCase.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vimble {
namespace {

const OrlinBrand welcomeBrand(QStringLiteral("Vimble"), QColor::fromRgbF(0.408f, 0.251f, 0.91f),
                              OrlinBrand::Connection::offline);
const QColor orange(255, 149, 0);

// One table entry: the gtest instance name, the row number shown, whether the permission is
// granted, and whether the row is marked optional.
struct RowCase {
    const char* name;
    int number;
    bool granted;
    bool optional;
};

const RowCase rowCases[] = {
    {"Granted", 1, true, false},
    {"NotGranted", 2, false, false},
    {"GrantedOptional", 3, true, true},
    // Numbers without a symbol of their own are drawn all the same.
    {"LargeNumberOptional", 51, false, true},
};

class PermissionRows : public testing::TestWithParam<RowCase> {};

// The callback counts how many times the row's button calls it, so the test can show that one
// click runs it once.
TEST_P(PermissionRows, AGrantedRowHasTheGreenMarkAndNoButton) {
    const RowCase& c = GetParam();
    int performed = 0;
    PermissionRow row(c.number, c.granted, c.optional, QStringLiteral("Screen Recording"),
                      QStringLiteral("Needed to capture the screen."), QStringLiteral("Allow…"),
                      orange, [&performed] { ++performed; });
    EXPECT_EQ(row.mark().isGranted(), c.granted);
    EXPECT_EQ(row.mark().accessibleName(),
              c.granted ? QStringLiteral("Allowed") : QStringLiteral("Not allowed yet"));
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // In both light and dark schemes a granted mark uses PrivacyGreen, and an ungranted one
        // uses the orange passed in.
        EXPECT_EQ(row.mark().markColor(scheme), c.granted ? PrivacyGreen::color(scheme) : orange);
    }
    EXPECT_EQ(row.optionalTag() != nullptr, c.optional);
    // ASSERT rather than EXPECT, because the branch below dereferences the button.
    ASSERT_EQ(row.button() != nullptr, !c.granted);
    if (!c.granted) {
        EXPECT_EQ(row.button()->text(), QStringLiteral("Allow…"));
        row.button()->click();
        EXPECT_EQ(performed, 1);
    }
    // The mark draws something either way.
    row.resize(400, row.heightForWidth(400));
    const QImage image = row.mark().grab().toImage();
    bool inked = false;
    // Both loops stop at the first pixel with any alpha; one such pixel is enough.
    for (int y = 0; y < image.height() && !inked; ++y) {
        for (int x = 0; x < image.width() && !inked; ++x) {
            inked = qAlpha(image.pixel(x, y)) > 0;
        }
    }
    EXPECT_TRUE(inked);
}

INSTANTIATE_TEST_SUITE_P(Cases, PermissionRows, testing::ValuesIn(rowCases), test::caseName);

class WelcomeLayoutTest : public testing::Test {
protected:
    // Each call builds a new page inside parent, filling it through a zero-margin layout; the
    // start callback adds one to started, and extra may be null.
    WelcomeLayout* make(QWidget* parent, QWidget* extra) {
        auto* rows = new QWidget;
        auto* column = new QVBoxLayout(rows);
        column->addWidget(new PermissionRow(1, false, false, QStringLiteral("Screen"),
                                            QStringLiteral("Why."), QStringLiteral("Allow"), orange,
                                            [] {}));
        auto* page = new WelcomeLayout(
            welcomeBrand, QStringLiteral("Welcome"),
            QStringLiteral("A subtitle that is long enough to wrap onto "
                           "a second line of the page, and a third."),
            QStringLiteral("Captures stay here"), QStringLiteral("folder"), [this] { ++started; },
            extra, rows, login, parent);
        auto* layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
        return page;
    }

    // Held by shared_ptr so the test can change current and read unregisters while LoginItem holds
    // its own reference; declared before login, so it is constructed before login.
    std::shared_ptr<FakeLoginItemService> service = std::make_shared<FakeLoginItemService>();
    LoginItem login{service};
    int started = 0;
};

TEST_F(WelcomeLayoutTest, ReturnStartsAndTheSwitchFollowsTheLoginItem) {
    QWidget window;
    WelcomeLayout* page = make(&window, nullptr);
    EXPECT_EQ(page->extra(), nullptr);
    EXPECT_EQ(page->sizeHint().width(), WelcomeLayout::pageWidth);
    // Set after the page is built but before it shows, so a checked switch proves the status was
    // read when the page appeared.
    service->current = LoginItemStatus::enabled;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(page->loginSwitch().isChecked()) << "read again when the page shows";

    // Return on the focused switch starts, and so does Enter sent to the window, so both keys
    // reach the start callback whatever has focus.
    page->loginSwitch().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&page->loginSwitch(), Qt::Key_Return);
    EXPECT_EQ(started, 1);
    QTest::keyClick(&window, Qt::Key_Enter);
    EXPECT_EQ(started, 2);

    // Turning the switch off unregisters once through the fake and leaves both the login item and
    // the switch off.
    page->loginSwitch().click();
    EXPECT_EQ(service->unregisters, 1);
    EXPECT_FALSE(login.enabled());
    EXPECT_FALSE(page->loginSwitch().isChecked());
}

TEST_F(WelcomeLayoutTest, ExtraContentStandsBetweenHeaderAndCard) {
    QWidget window;
    auto* extra = new QWidget;
    extra->setFixedHeight(40);
    WelcomeLayout* page = make(&window, extra);
    // The bare page has its own parent, so it is measured without the extra widget; both heights
    // are taken at pageWidth.
    QWidget bare;
    WelcomeLayout* without = make(&bare, nullptr);
    EXPECT_EQ(page->extra(), extra);
    // 40 points of extra and one more spacing of 24.
    EXPECT_EQ(page->heightForWidth(WelcomeLayout::pageWidth) -
                  without->heightForWidth(WelcomeLayout::pageWidth),
              64);
}

} // namespace
} // namespace vimble
