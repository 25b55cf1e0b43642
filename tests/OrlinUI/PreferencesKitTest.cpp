/*
 * Tests the preferences kit. The chrome frames content and counts keyboard use for each window
 * activation, and that count decides when brand focus rings show. Rows pad their controls, stack
 * them and name them for accessibility. The file also covers a choice menu, a login toggle row and
 * a pane layout with a selectable list. ChromeTest puts two fields inside a chrome in a window of
 * its own. Tests call showActive before checking the monitor, because the monitor follows
 * appearance and activation. PanesTest adds build, which records every pane id its content factory
 * is asked for.
 */
#include "OrlinUI/BrandFocus.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/KeyboardUseMonitor.h"
#include "OrlinUI/LoginItem.h"
#include "OrlinUI/PreferencesChrome.h"
#include "OrlinUI/PreferencesControls.h"
#include "OrlinUI/PreferencesPanes.h"
#include "OrlinUI/PreferencesRows.h"
#include "OrlinUI/ToggleSwitch.h"
#include "Platform/Login/FakeLoginItemService.h"

#include "KitFixture.h"
#include "support/NamedCase.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

namespace vimble {
namespace {

// Shared brand: later checks expect its first colour as the light tint and the second, 132/96/245,
// as the dark tint.
const OrlinBrand kitBrand(QStringLiteral("Vimble"), QColor::fromRgbF(0.408f, 0.251f, 0.91f),
                          OrlinBrand::Connection::offline, QColor(132, 96, 245));

// A control of a fixed size standing in for any other.
QWidget* block(QSize size) {
    // Returned without a parent, so the row or layout it is handed to must take it.
    auto* widget = new QWidget;
    widget->setFixedSize(size);
    return widget;
}

BrandFocusRing* ringOf(QWidget* control) {
    // Rings are looked for among the children of the control's whole window, not of the control;
    // the first ring whose control() matches wins, and nullptr means the control got none.
    for (auto* ring : control->window()->findChildren<BrandFocusRing*>()) {
        if (ring->control() == control) {
            return ring;
        }
    }
    return nullptr;
}

// A chrome around two fields in a window of its own.
class ChromeTest : public test::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // Fields are 176 wide in a column; the chrome is 560 wide and parented to window, so the
        // fixture's window owns everything built here.
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        first = new PreferencesField(176);
        second = new PreferencesField(176);
        column->addWidget(first);
        column->addWidget(second);
        chrome = new PreferencesChrome(kitBrand, 560, content, &window);
        window.resize(560, 200);
    }

    void showActive(QWidget& which) {
        // Waiting for real activation matters: the monitor is installed and the keyboard flag
        // cleared on activation, so checks made earlier would race the window system.
        which.show();
        which.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&which));
    }

    QWidget window;
    PreferencesChrome* chrome = nullptr;
    PreferencesField* first = nullptr;
    PreferencesField* second = nullptr;
};

// Sequence: a click gives focus but no ring; a key sets the flag, lights the ring and still
// reaches the field; leaving removes the monitor but keeps the flag; returning clears both.
TEST_F(ChromeTest, RingsShowOnlyAfterAKeyPressSinceTheWindowBecameActive) {
    showActive(window);
    BrandFocusRing* ring = ringOf(first);
    ASSERT_NE(ring, nullptr);
    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_FALSE(ring->isOn()) << "a click is no keyboard use";

    QTest::keyClick(first, Qt::Key_A);
    EXPECT_TRUE(chrome->session().keyboardUsed);
    EXPECT_TRUE(ring->isOn());
    EXPECT_EQ(first->text(), QStringLiteral("a")) << "the field still gets the key";

    QWidget other;
    showActive(other);
    EXPECT_TRUE(chrome->session().keyboardUsed) << "leaving keeps the flag";
    EXPECT_FALSE(chrome->monitor().isInstalled());
    // Typed while the monitor is removed, so it must not count; the return below would clear the
    // flag anyway.
    QTest::keyClick(&other, Qt::Key_B);
    showActive(window);
    EXPECT_FALSE(chrome->session().keyboardUsed) << "coming back clears it";
    EXPECT_FALSE(ring->isOn());
}

TEST_F(ChromeTest, OneMonitorThroughAppearAndActivationRemovedByOneDeactivation) {
    showActive(window);
    EXPECT_TRUE(chrome->monitor().isInstalled());
    // A second WindowActivate while already active must not stack another monitor, which the
    // single deactivation and the following key press prove.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&window, &activate);
    EXPECT_TRUE(chrome->monitor().isInstalled());
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&window, &deactivate);
    EXPECT_FALSE(chrome->monitor().isInstalled());
    QTest::keyClick(first, Qt::Key_A);
    EXPECT_FALSE(chrome->session().keyboardUsed) << "no second monitor is left behind";

    QCoreApplication::sendEvent(&window, &activate);
    EXPECT_TRUE(chrome->monitor().isInstalled());
    // Hiding the chrome alone removes the monitor, with no deactivation sent.
    chrome->hide();
    EXPECT_FALSE(chrome->monitor().isInstalled()) << "disappearing removes it";
}

// counts is the expected keyboardUsed after one press and release of key; name feeds the generated
// test name.
struct KitKeyCase {
    const char* name;
    Qt::Key key;
    bool counts;
};

class ChromeKeys : public ChromeTest, public testing::WithParamInterface<KitKeyCase> {};

TEST_P(ChromeKeys, ModifiersAloneDoNotCount) {
    showActive(window);
    first->setFocus();
    // Sent as the window system would: testlib has no text for every one of these keys.
    QKeyEvent press(QEvent::KeyPress, GetParam().key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, GetParam().key, Qt::NoModifier);
    QApplication::sendEvent(first, &press);
    QApplication::sendEvent(first, &release);
    // Modifiers and caps lock leave the flag false, while tab, escape and a letter set it.
    EXPECT_EQ(chrome->session().keyboardUsed, GetParam().counts);
}

const KitKeyCase kKeys[] = {
    {"shift", Qt::Key_Shift, false},
    {"control", Qt::Key_Control, false},
    {"alt", Qt::Key_Alt, false},
    {"alt gr", Qt::Key_AltGr, false},
    {"super", Qt::Key_Super_L, false},
    {"meta", Qt::Key_Meta, false},
    {"caps lock", Qt::Key_CapsLock, false},
    {"tab", Qt::Key_Tab, true},
    {"escape", Qt::Key_Escape, true},
    {"letter", Qt::Key_Q, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChromeKeys, testing::ValuesIn(kKeys), test::caseName);

TEST_F(ChromeTest, FramesTheContentAndSwitchesTheStyleFocusOff) {
    EXPECT_EQ(chrome->width(), 560);
    // The chrome also sets the environment on its content, with kit-only focus and a tint built
    // from the brand's two colours.
    EXPECT_TRUE(Environment::kitFocusOnly(first));
    EXPECT_EQ(Environment::tint(first)->in(ColorScheme::dark), QColor(132, 96, 245));
    EXPECT_EQ(Environment::tint(first)->in(ColorScheme::light), kitBrand.color());
    // Sized to its own heightForWidth and laid out at once, so content geometry is final before it
    // is read.
    chrome->resize(560, chrome->heightForWidth(560));
    window.show();
    chrome->layout()->activate();
    // Worked inset: x 32, y 48, width 560 − 2·32 = 496, height = chrome height − 80, which is 48
    // above plus 32 below.
    EXPECT_EQ(chrome->content()->geometry(), QRect(32, 48, 496, chrome->height() - 80));
}

TEST_F(ChromeTest, HeaderIsFortyEightHighWithOrWithoutTheIconAndWrapsLongTitles) {
    const PreferencesHeader withIcon(QStringLiteral("Preferences"), true);
    const PreferencesHeader without(QStringLiteral("Preferences"), false);
    // At the 496 content width both headers are 48 high, so the icon adds no height.
    EXPECT_EQ(withIcon.heightForWidth(496), 48);
    EXPECT_EQ(without.heightForWidth(496), 48);
    const PreferencesHeader long_(QStringLiteral("Preferences of a rather long name that will "
                                                 "never fit on one line"),
                                  true);
    // The long title wraps at 496, so the height grows past 48.
    EXPECT_GT(long_.heightForWidth(496), 48);
}

TEST_F(ChromeTest, LayoutPutsNarrowContentAtTheColumnsLeadingEdge) {
    PreferencesLayout page(kitBrand, QStringLiteral("Preferences"));
    QWidget* narrow = block(QSize(100, 40));
    page.addContent(narrow);
    page.resize(560, page.heightForWidth(560));
    page.show();
    EXPECT_EQ(page.width(), 560);
    const QPoint at = narrow->mapTo(&page, QPoint(0, 0));
    // A 100-wide block sits at the column's leading edge x = 32 and is not centred in the 496
    // column.
    EXPECT_EQ(at.x(), 32);
    EXPECT_EQ(at.y(), 48 + 48 + 32) << "below the 48-point header, 32 apart";
}

struct PaddingCase {
    const char* name;
    bool note;
    // controlHeight is the test block's height; height is the expected row height at width 464.
    int controlHeight;
    int height;
};

class RowPadding : public test::KitTest, public testing::WithParamInterface<PaddingCase> {};

TEST_P(RowPadding, PadsFourOrEightAndIsAtLeastFortyFour) {
    std::optional<QString> note;
    if (GetParam().note) {
        note = QStringLiteral("A note");
    }
    PreferencesRow row(QStringLiteral("Title"), note, true,
                       block(QSize(60, GetParam().controlHeight)));
    // Worked: a 28 control still gives the 44 minimum; a 60 control without a note gives 60 + 2·4
    // = 68; with a note it gives 60 + 2·8 = 76.
    EXPECT_EQ(row.heightForWidth(464), GetParam().height);
}

const PaddingCase kPaddings[] = {
    {"small control without note", false, 28, 44},
    {"tall control without note", false, 60, 68},
    {"tall control with note", true, 60, 76},
};

INSTANTIATE_TEST_SUITE_P(Cases, RowPadding, testing::ValuesIn(kPaddings), test::caseName);

TEST_F(ChromeTest, RowStacksAtAccessibilitySizesOnly) {
    QWidget stage;
    QWidget* control = block(QSize(100, 28));
    // The third argument is true here, and at normal text size the row keeps its title and control
    // side by side.
    auto* row = new PreferencesRow(QStringLiteral("Save folder"),
                                   QStringLiteral("Where captures go"), true, control, &stage);
    row->resize(464, row->heightForWidth(464));
    // Looks a part up by name; a missing part gives an empty QRectF, so the distance checks below
    // would fail rather than crash.
    const auto part = [&](const QString& name) {
        for (const LayoutPart& p : row->layoutParts()) {
            if (p.name == name) {
                return p.rect;
            }
        }
        return QRectF();
    };
    // Side by side, the control starts 12 after the title ends and is flush with the trailing edge
    // at 464.
    EXPECT_EQ(part(QStringLiteral("control")).left() - part(QStringLiteral("title")).right(), 12);
    EXPECT_EQ(part(QStringLiteral("control")).right(), 464);

    // Set on the row's parent stage, so the row inherits accessibility1, re-lays out stacked and
    // grows its support font past the default.
    Environment::setTextSize(&stage, TextSize::accessibility1);
    row->resize(464, row->heightForWidth(464));
    const QRectF note = part(QStringLiteral("note"));
    const QRectF placed = part(QStringLiteral("control"));
    EXPECT_TRUE(row->isStacked());
    EXPECT_EQ(placed.right(), 464) << "at the trailing edge";
    EXPECT_NEAR(placed.top() - note.bottom(), 8, 1);
    EXPECT_GT(OrlinFonts::font(OrlinFont::support, row).pixelSize(),
              OrlinFonts::font(OrlinFont::support).pixelSize());
}

// With the third argument true, the title and note name and describe the control and the row stays
// unnamed. With it false, the row carries the title and the control gets no name. A toggle row
// names its own switch.
TEST_F(ChromeTest, NamedControlCarriesTheTitleAndTheNote) {
    QWidget* named = block(QSize(40, 20));
    PreferencesRow row(QStringLiteral("Show clicks"), QStringLiteral("Rings in recordings"), true,
                       named);
    EXPECT_EQ(named->accessibleName(), QStringLiteral("Show clicks"));
    EXPECT_EQ(named->accessibleDescription(), QStringLiteral("Rings in recordings"));
    EXPECT_TRUE(row.accessibleName().isEmpty());

    QWidget* plain = block(QSize(40, 20));
    PreferencesRow read(QStringLiteral("Version"), std::nullopt, false, plain);
    EXPECT_EQ(read.accessibleName(), QStringLiteral("Version"));
    EXPECT_TRUE(plain->accessibleName().isEmpty());

    PreferencesToggleRow toggle(QStringLiteral("Show clicks"), std::nullopt, true);
    EXPECT_EQ(toggle.toggle().accessibleName(), QStringLiteral("Show clicks"));
}

TEST_F(ChromeTest, ChoiceMenuShowsASelectionOutsideItsOptions) {
    // The initial value 7 is not among the options 0, 3, 5 and 10, yet the formatter still shows
    // "7 s" and no action is checked. Triggering action 1, value 3, selects it and updates the
    // description.
    PreferencesChoiceMenu menu(
        QStringLiteral("Countdown"), {0, 3, 5, 10}, 7,
        [](const QVariant& v) { return QStringLiteral("%1 s").arg(v.toInt()); });
    EXPECT_EQ(menu.accessibleName(), QStringLiteral("Countdown"));
    EXPECT_EQ(menu.accessibleDescription(), QStringLiteral("7 s"));
    EXPECT_EQ(menu.text(), QStringLiteral("7 s"));
    for (QAction* action : menu.menu()->actions()) {
        EXPECT_FALSE(action->isChecked()) << action->text().toStdString();
    }
    menu.menu()->actions().at(1)->trigger();
    EXPECT_EQ(menu.selection(), QVariant(3));
    EXPECT_EQ(menu.accessibleDescription(), QStringLiteral("3 s"));
}

TEST_F(ChromeTest, LoginRowShowsWhatTheDesktopKeepsWhenItRefuses) {
    // While failWith is set the fake refuses, and the toggle falls back unchecked to the service's
    // state. Once reset, the same click turns it on.
    auto service = std::make_shared<FakeLoginItemService>();
    service->failWith = QStringLiteral("refused");
    LoginItem item(service);
    PreferencesLoginRow row(item);
    EXPECT_FALSE(row.toggle().isChecked());
    row.toggle().click();
    EXPECT_FALSE(row.toggle().isChecked());
    service->failWith.reset();
    row.toggle().click();
    EXPECT_TRUE(row.toggle().isChecked());
}

class PanesTest : public ChromeTest {
protected:
    void build(const QString& selection) {
        // Two panes, general and files. The initial selection is passed through. The factory
        // records each id it is asked for and returns a fresh empty widget.
        panes = new PreferencesPaneLayout(
            kitBrand,
            {{QStringLiteral("general"), QStringLiteral("General"), QStringLiteral("gearshape"),
              std::nullopt, std::nullopt},
             {QStringLiteral("files"), QStringLiteral("Files"), QStringLiteral("folder"),
              QStringLiteral("Capture"), std::nullopt}},
            selection,
            [this](const QString& id) {
                asked << id;
                return new QWidget;
            },
            &window);
        window.resize(panes->sizeHint());
    }

    PreferencesPaneLayout* panes = nullptr;
    QStringList asked;
};

// Tab focus alone changes nothing. Space on the focused row selects files, clears general,
// retitles the header, builds files' content after general's, and lights the ring because a key
// was used.
TEST_F(PanesTest, OnlyActivatingAFocusedRowSelectsItsPane) {
    build(QStringLiteral("general"));
    showActive(window);
    PreferencesPaneRow* files = panes->list().rows().at(1);
    files->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(panes->selection(), QStringLiteral("general")) << "focus alone selects nothing";
    EXPECT_FALSE(files->isSelected());
    QTest::keyClick(files, Qt::Key_Space);
    EXPECT_EQ(panes->selection(), QStringLiteral("files"));
    EXPECT_TRUE(files->isSelected());
    EXPECT_FALSE(panes->list().rows().at(0)->isSelected());
    EXPECT_EQ(panes->header().title(), QStringLiteral("Files"));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("general"), QStringLiteral("files")}));
    EXPECT_TRUE(ringOf(files)->isOn()) << "a key was pressed";
}

// An id that matches no pane still reaches the factory, leaves the header title empty and selects
// no row.
TEST_F(PanesTest, SelectionOfNoPaneShowsAnEmptyTitleAndStillAsksForContent) {
    build(QStringLiteral("gone"));
    EXPECT_EQ(panes->header().title(), QString());
    EXPECT_EQ(asked, QStringList{QStringLiteral("gone")});
    for (PreferencesPaneRow* row : panes->list().rows()) {
        EXPECT_FALSE(row->isSelected());
    }
}

} // namespace
} // namespace vimble
