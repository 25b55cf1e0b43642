/*
 * Tests the panel widgets. For the action row it covers the fill, clicks, part reports and title
 * wrapping next to its shortcut keys. For the shortcut keys it covers state marks, the placeholder
 * and the editor button. It also covers status dot colours; the panel's appearing sequence,
 * shortcuts, footer order, Preferences focus reports, update card and launch-argument sample; and
 * the login item with its switch row. Shared helpers render a widget offscreen in a chosen scheme,
 * find a named layout part and compare colours within a tolerance. The logging fakes write reads
 * and checks into the fixture's one log, so tests can assert their order.
 */
#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/KeyCaps.h"
#include "OrlinUI/LoginItem.h"
#include "OrlinUI/OrlinPanel.h"
#include "OrlinUI/PanelActionRow.h"
#include "OrlinUI/PanelHeader.h"
#include "OrlinUI/PanelShortcutKeys.h"
#include "OrlinUI/PlatformColors.h"
#include "OrlinUI/Rows.h"
#include "OrlinUI/SampleUpdateNotifier.h"
#include "OrlinUI/ToggleSwitch.h"
#include "OrlinUI/UpdateCard.h"
#include "Platform/Login/AutostartLoginItems.h"
#include "Platform/Login/FakeLoginItemService.h"
#include "Platform/Quit/QuitRequest.h"

#include "KitFixture.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace vimble {
namespace {

// One brand shared by every test; its colour is what the suggested fill is compared with.
const OrlinBrand brand(QStringLiteral("Vimble"), QColor::fromRgbF(0.408f, 0.251f, 0.91f),
                       OrlinBrand::Connection::offline, QColor(132, 96, 245));

// Sets the scheme before showing, so the first paint already uses it; WA_DontShowOnScreen lets
// show() run layout and show events with no window on screen. Rendering with DrawChildren alone
// skips the window background, so unpainted pixels stay transparent. Converting away from
// premultiplied ARGB makes pixelColor return plain channel values for expectNear.
QImage renderOf(QWidget& widget, QSize size, ColorScheme scheme = ColorScheme::light) {
    Environment::setColorScheme(&widget, scheme);
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.resize(size);
    widget.show();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Linear search by name, where the first match wins. A missing name records a non-fatal failure
// and returns an empty rect, so the caller goes on and fails on that rect.
QRectF part(const LayoutParts& view, const QString& name) {
    for (const LayoutPart& p : view.layoutParts()) {
        if (p.name == name) {
            return p.rect;
        }
    }
    ADD_FAILURE() << "no part " << name.toStdString();
    return {};
}

// Colours agree when each channel is within 3 of 255 and the alpha within 3.
void expectNear(const QColor& actual, const QColor& expected, const char* what) {
    // When the expected alpha is 0, the colour channels are ignored and only alpha is compared.
    // For example, expecting transparent and reading alpha 2 with any colour passes.
    const bool near = std::abs(actual.alpha() - expected.alpha()) <= 3 &&
                      (expected.alpha() == 0 || (std::abs(actual.red() - expected.red()) <= 3 &&
                                                 std::abs(actual.green() - expected.green()) <= 3 &&
                                                 std::abs(actual.blue() - expected.blue()) <= 3));
    EXPECT_TRUE(near) << what << ": " << actual.name(QColor::HexArgb).toStdString() << " expected "
                      << expected.name(QColor::HexArgb).toStdString();
}

// Takes the colour by value and returns the changed copy, leaving the caller's colour as it was.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// What the row's fill shows, by the state it is built in.
struct FillCase {
    const char* name;
    // Three states: nullopt leaves the row's hovered option unset, while true and false set it.
    std::optional<bool> hovered;
    bool suggested;
    bool disabled;
    // Whether the row gets a perform action; without one the row is inert.
    bool perform;
    enum class Fill { hover, suggested, clear } expected;
};

class PanelRowFillTest : public test::KitTest, public testing::WithParamInterface<FillCase> {};

TEST_P(PanelRowFillTest, FillsThePartsItShould) {
    const FillCase& c = GetParam();
    PanelActionRow::Options options;
    options.hovered = c.hovered;
    options.isSuggested = c.suggested;
    options.isDisabled = c.disabled;
    // Each row carries shortcut keys, so its action area ends left of them.
    PanelActionRow row(QStringLiteral("Capture area"), QStringLiteral("viewfinder"), brand, options,
                       c.perform ? PanelActionRow::Perform([] {}) : nullptr,
                       new PanelShortcutKeys({"Ctrl", "4"}, std::nullopt, brand, false, false));
    // The row is rendered at the height it asks for at 336 wide.
    const QImage image = renderOf(row, QSize(336, row.heightForWidth(336)));
    const QRectF action = part(row, QStringLiteral("action"));
    // Inside the action area, right of the title.
    const QColor probe =
        image.pixelColor(QPoint(int(action.right()) - 6, int(action.center().y())));
    QColor expected;
    switch (c.expected) {
    case FillCase::Fill::hover:
        // Hover is the scheme's primary colour at 0.08, in light since renderOf defaults to it.
        expected = withAlpha(PlatformColors::primary().in(ColorScheme::light), 0.08);
        break;
    case FillCase::Fill::suggested:
        expected = withAlpha(brand.color(), PanelActionRow::suggestedOpacity);
        break;
    case FillCase::Fill::clear:
        expected = Qt::transparent;
        break;
    }
    expectNear(probe, expected, "fill");
    // fill() is checked only on rows with an action; inert rows are checked by pixel alone.
    if (c.perform) {
        expectNear(row.fill(), expected, "fill()");
    }
}

// The precedence these cases pin down: disabled or inert clears all fill; otherwise hovered true
// beats the suggestion, and a suggestion shows when hover is unset or false.
const FillCase fillCases[] = {
    {"plain", std::nullopt, false, false, true, FillCase::Fill::clear},
    {"suggested", std::nullopt, true, false, true, FillCase::Fill::suggested},
    {"hover beats suggestion", true, true, false, true, FillCase::Fill::hover},
    {"hovered false keeps the suggestion", false, true, false, true, FillCase::Fill::suggested},
    {"disabled and hovered", true, false, true, true, FillCase::Fill::clear},
    {"disabled and suggested", std::nullopt, true, true, true, FillCase::Fill::clear},
    {"inert and hovered", true, false, false, false, FillCase::Fill::clear},
    {"inert and suggested", std::nullopt, true, false, false, FillCase::Fill::clear},
};

INSTANTIATE_TEST_SUITE_P(Cases, PanelRowFillTest, testing::ValuesIn(fillCases), test::caseName);

class PanelRowTest : public test::KitTest {};

TEST_F(PanelRowTest, PerformsOnClickUnlessDisabledOrInert) {
    int performed = 0;
    PanelActionRow row(
        QStringLiteral("Capture area"), QStringLiteral("viewfinder"), brand, {},
        [&] { ++performed; }, nullptr);
    // Rendering shows and lays out the row, so the click lands on a visible button.
    renderOf(row, QSize(336, 36));
    ASSERT_NE(row.actionButton(), nullptr);
    QTest::mouseClick(row.actionButton(), Qt::LeftButton);
    EXPECT_EQ(performed, 1);

    PanelActionRow::Options disabled;
    disabled.isDisabled = true;
    PanelActionRow off(
        QStringLiteral("Capture area"), QStringLiteral("viewfinder"), brand, disabled,
        [&] { ++performed; }, nullptr);
    renderOf(off, QSize(336, 36));
    QTest::mouseClick(off.actionButton(), Qt::LeftButton);
    // Still 1: the disabled row's button does not perform.
    EXPECT_EQ(performed, 1);

    PanelActionRow inert(QStringLiteral("Capture area"), QStringLiteral("viewfinder"), brand, {},
                         nullptr, nullptr);
    // An inert row has no button, yet its action part still spans the full 36-point height.
    EXPECT_EQ(inert.actionButton(), nullptr);
    EXPECT_EQ(part(inert, QStringLiteral("action")).height(), 36);
}

TEST_F(PanelRowTest, ReportsPartsOnlyOnceAssignedAndOnlyOnChange) {
    PanelActionRow row(
        QStringLiteral("Capture area"), QStringLiteral("viewfinder"), brand, {}, [] {},
        new PanelShortcutKeys({"Ctrl", "4"}, std::nullopt, brand, false, false));
    renderOf(row, QSize(336, 36));
    // Resized before any callback is set, so this change is reported to no one.
    row.resize(300, 36);
    QList<std::pair<PanelActionRowPart, QRectF>> reports;
    row.setOnLayout([&](PanelActionRowPart p, const QRectF& rect) { reports.append({p, rect}); });
    // Assigning the callback reports all four parts at once with their current frames.
    EXPECT_EQ(reports.size(), 4);
    reports.clear();
    row.resize(300, 36);
    // Same size again, so no frame changed and nothing is reported.
    EXPECT_TRUE(reports.isEmpty());
    // Forty points wider than 300, so only parts whose frames change are reported.
    row.resize(340, 36);
    // The keys move right and the action grows; icon and text keep their frames, the text
    // grows with the action.
    QList<PanelActionRowPart> changed;
    for (const auto& [p, rect] : reports) {
        changed.append(p);
        // Each reported rect must match the part of the same name that layoutParts gives now.
        EXPECT_EQ(rect, part(row, rawValue(p)));
    }
    EXPECT_TRUE(changed.contains(PanelActionRowPart::action));
    EXPECT_TRUE(changed.contains(PanelActionRowPart::shortcut));
    EXPECT_FALSE(changed.contains(PanelActionRowPart::icon));
}

TEST_F(PanelRowTest, ALongTitleWrapsToTwoLinesAndTheKeysKeepTheirWidth) {
    auto* keys = new PanelShortcutKeys({"Ctrl", "Shift", "4"}, std::nullopt, brand, false, false);
    // Measured before the row takes the keys, so the check below shows the row does not shrink
    // them.
    const int keysWidth = keys->sizeHint().width();
    PanelActionRow row(
        QString(QStringLiteral("Capture a very long area name ")).repeated(6),
        QStringLiteral("viewfinder"), brand, {}, [] {}, keys);
    const int height = row.heightForWidth(336);
    renderOf(row, QSize(336, height));
    EXPECT_EQ(part(row, QStringLiteral("shortcut")).width(), keysWidth);
    const qreal line = QFontMetricsF(row.font()).height();
    // The window of 1.5 to 2.5 line heights accepts exactly two lines without depending on
    // leading.
    EXPECT_GT(part(row, QStringLiteral("text")).height(), line * 1.5);
    EXPECT_LT(part(row, QStringLiteral("text")).height(), line * 2.5);
}

TEST_F(PanelRowTest, KeysTooWideForTheTitlesLongestWordCloseUp) {
    // Four modifiers in Linux words: at full width they leave the title no room for a word.
    const QStringList four{"Ctrl", "Alt", "Shift", "Super", "Space"};
    auto* keys = new PanelShortcutKeys(four, std::nullopt, brand, false, false);
    const QSize full = keys->sizeHint();
    const QSize compact = keys->minimumSizeHint();
    // The test needs the compact width to be smaller than the full one.
    ASSERT_LT(compact.width(), full.width());
    PanelActionRow row(
        QStringLiteral("Capture screen"), QStringLiteral("viewfinder"), brand, {}, [] {}, keys);
    // At 320 the row gives the keys their compact width, so the title still fits its longest word,
    // checked next.
    renderOf(row, QSize(320, row.heightForWidth(320)));
    EXPECT_EQ(part(row, QStringLiteral("shortcut")).width(), compact.width());
    const qreal word = QFontMetricsF(row.font()).horizontalAdvance(QStringLiteral("Capture"));
    EXPECT_GE(part(row, QStringLiteral("text")).width(), word);
    // The caps themselves are laid out close, inside the keys' box.
    const auto* caps = keys->findChild<KeyCaps*>();
    ASSERT_NE(caps, nullptr);
    EXPECT_TRUE(caps->isCompact());
    const QList<LayoutPart> capParts = caps->layoutParts();
    ASSERT_EQ(capParts.size(), four.size());
    // Compacting keeps every cap within 0 and the caps widget's width.
    EXPECT_GE(capParts.first().rect.left(), 0);
    EXPECT_LE(capParts.last().rect.right(), caps->width());

    // With room to spare the same keys keep their full form.
    auto* roomy = new PanelShortcutKeys(four, std::nullopt, brand, false, false);
    PanelActionRow wide(
        QStringLiteral("Capture screen"), QStringLiteral("viewfinder"), brand, {}, [] {}, roomy);
    // At 600 there is room, so the keys keep their full width and the caps are not compacted.
    renderOf(wide, QSize(600, wide.heightForWidth(600)));
    EXPECT_EQ(part(wide, QStringLiteral("shortcut")).width(), full.width());
    EXPECT_FALSE(roomy->findChild<KeyCaps*>()->isCompact());
}

class ShortcutKeysTest : public test::KitTest {};

TEST_F(ShortcutKeysTest, ConflictBeatsEditingAndPlaceholderBeatsCaps) {
    PanelShortcutKeys both({"Ctrl", "4"}, std::nullopt, brand, true, true, false, std::nullopt);
    // With both flags set, the warning symbol wins over the pencil.
    EXPECT_EQ(both.stateSymbol(), QStringLiteral("exclamationmark.circle"));
    const QImage marked = renderOf(both, both.sizeHint());
    const QColor warning = BrandPalette::warning(ColorScheme::light);
    EXPECT_EQ(both.tint(), warning);
    // The border is the tint; inside it the tint at 0.12.
    expectNear(marked.pixelColor(QPoint(both.width() / 2, 0)), warning, "border");
    expectNear(marked.pixelColor(QPoint(both.width() - 3, both.height() / 2)),
               withAlpha(warning, 0.12), "fill");

    PanelShortcutKeys editing({"Ctrl", "4"}, std::nullopt, brand, true, false, false, std::nullopt);
    EXPECT_EQ(editing.stateSymbol(), QStringLiteral("pencil"));
    renderOf(editing, editing.sizeHint());
    // The editing tint is the brand accent for the light scheme.
    EXPECT_EQ(editing.tint(), brand.accent(ColorScheme::light));

    PanelShortcutKeys plain({"Ctrl", "4"}, std::nullopt, brand, false, false);
    const QImage clear = renderOf(plain, plain.sizeHint());
    EXPECT_EQ(plain.stateSymbol(), std::nullopt);
    // With no state there is no symbol and no border, so the top row stays transparent.
    expectNear(clear.pixelColor(QPoint(plain.width() / 2, 0)), Qt::transparent, "unmarked");

    PanelShortcutKeys placeholder({"Ctrl", "4"}, QStringLiteral("Record Shortcut"), brand, false,
                                  false);
    renderOf(placeholder, placeholder.sizeHint());
    // A placeholder replaces the caps: it is the one layout part and the accessible name.
    EXPECT_EQ(placeholder.accessibleName(), QStringLiteral("Record Shortcut"));
    EXPECT_EQ(placeholder.layoutParts().size(), 1);
    EXPECT_EQ(placeholder.layoutParts().first().name, QStringLiteral("placeholder"));
    // Without a placeholder the name is the key labels joined by a space.
    EXPECT_EQ(plain.accessibleName(), QStringLiteral("Ctrl 4"));

    PanelShortcutKeys empty({}, std::nullopt, brand, false, false);
    // Even with no keys the box keeps a 36-point height, and its name is empty.
    EXPECT_EQ(empty.sizeHint().height(), 36);
    EXPECT_EQ(empty.accessibleName(), QString());
}

TEST_F(ShortcutKeysTest, TheEditorStartsEditingUnlessDisabled) {
    int edits = 0;
    // The first string becomes the accessible name and the third the tooltip; the callback counts
    // edits.
    const PanelShortcutKeys::Editor editor{QStringLiteral("Capture area"), QStringLiteral("hint"),
                                           QStringLiteral("Change shortcut"), [&] { ++edits; }};
    PanelShortcutKeys keys({"Ctrl", "4"}, std::nullopt, brand, false, false, false, editor);
    renderOf(keys, keys.sizeHint());
    EXPECT_EQ(keys.accessibleName(), QStringLiteral("Capture area"));
    EXPECT_EQ(keys.toolTip(), QStringLiteral("Change shortcut"));
    // A mouse click runs the editor callback once.
    QTest::mouseClick(&keys, Qt::LeftButton);
    EXPECT_EQ(edits, 1);
    // One button: named by the action, valued by its keys or the placeholder, pressed to edit.
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&keys);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::Button);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Capture area"));
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("Ctrl 4"));
    // The accessible press action runs the same callback, bringing edits to 2.
    element->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(edits, 2);
    // With no keys, the accessible value falls back to the placeholder text.
    PanelShortcutKeys none({}, QStringLiteral("No shortcut"), brand, false, false, false, editor);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&none)->text(QAccessible::Value),
              QStringLiteral("No shortcut"));

    PanelShortcutKeys disabled({"Ctrl", "4"}, std::nullopt, brand, false, false, true, editor);
    renderOf(disabled, disabled.sizeHint());
    QTest::mouseClick(&disabled, Qt::LeftButton);
    // Still 2: while disabled, a click starts no edit.
    EXPECT_EQ(edits, 2);

    PanelShortcutKeys shown({"Ctrl", "4"}, std::nullopt, brand, false, true);
    // This case draws through a half-opacity effect and takes no keyboard focus; a null cast
    // result stops the test before it reads the opacity.
    const auto* dim = qobject_cast<QGraphicsOpacityEffect*>(shown.graphicsEffect());
    ASSERT_NE(dim, nullptr);
    EXPECT_DOUBLE_EQ(dim->opacity(), 0.5);
    EXPECT_EQ(shown.focusPolicy(), Qt::NoFocus);
}

struct DotCase {
    const char* name;
    PanelStatus status;
    QColor light;
    QColor dark;
};

class PanelDotTest : public test::KitTest, public testing::WithParamInterface<DotCase> {};

TEST_P(PanelDotTest, ColoursEachStatusPerScheme) {
    const DotCase& c = GetParam();
    expectNear(PanelStatuses::color(c.status, ColorScheme::light), c.light, "light");
    expectNear(PanelStatuses::color(c.status, ColorScheme::dark), c.dark, "dark");
}

// Working in light and attention in light are fixed colours, and the rest come from platform
// colours; off is primary at 0.7 in both schemes.
const DotCase dotCases[] = {
    {"working", PanelStatus::working, QColor::fromRgbF(0.09f, 0.44f, 0.18f),
     QColor::fromRgbF(0.19f, 0.82f, 0.35f)},
    {"off", PanelStatus::off, withAlpha(PlatformColors::primary().in(ColorScheme::light), 0.7),
     withAlpha(PlatformColors::primary().in(ColorScheme::dark), 0.7)},
    {"attention", PanelStatus::attention, QColor(184, 80, 0),
     PlatformColors::orange().in(ColorScheme::dark)},
    {"recording", PanelStatus::recording, PlatformColors::red().in(ColorScheme::light),
     PlatformColors::red().in(ColorScheme::dark)},
};

INSTANTIATE_TEST_SUITE_P(Cases, PanelDotTest, testing::ValuesIn(dotCases), test::caseName);

// A login item service that writes down each read.
class LoggingLoginService : public FakeLoginItemService {
public:
    explicit LoggingLoginService(QStringList& log)
        : m_log(log) {}
    LoginItemStatus status() const override {
        m_log << QStringLiteral("refresh");
        return FakeLoginItemService::status();
    }

private:
    // log is declared before login in PanelTest, so it is destroyed after the service that refers
    // to it.
    QStringList& m_log;
};

// checkIfDue only logs "check"; setAside clears the offer and emits availableChanged.
class LoggingNotifier : public UpdateNotifier {
public:
    explicit LoggingNotifier(QStringList& log)
        : m_log(log) {}
    const std::optional<AvailableUpdate>& available() const override { return offer; }
    void checkIfDue() override { m_log << QStringLiteral("check"); }
    void setAside() override {
        offer.reset();
        emit availableChanged();
    }
    // Public so a test can set an offer directly and then emit availableChanged itself.
    std::optional<AvailableUpdate> offer;

private:
    QStringList& m_log;
};

class PanelTest : public test::KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // The log is cleared after the item is built, so reads made during construction do not
        // show in any test's log.
        login = std::make_unique<LoginItem>(std::make_shared<LoggingLoginService>(log));
        log.clear();
    }
    // Clears the quit handler so a test's lambda, which captures its locals, is not kept past the
    // test.
    void TearDown() override { QuitRequest::setHandler({}); }

    OrlinPanel::Options options(QStringList arguments = {}) {
        OrlinPanel::Options o;
        o.privacy = QStringLiteral("Captures stay on this computer.");
        o.privacySymbol = QStringLiteral("hand.raised");
        o.showGuide = [this] { log << QStringLiteral("guide"); };
        // Points at the fixture-owned item, which is destroyed after any panel since window is
        // declared after login.
        o.loginItem = login.get();
        o.launchArguments = arguments;
        return o;
    }

    // The panel in a window of its own, shown and active.
    OrlinPanel* open(OrlinPanel::Options o, OrlinPanel::Dot dot = PanelStatus::working) {
        // Replaces any earlier window, destroying its panel, so a test may open several panels in
        // turn.
        window = std::make_unique<QWidget>();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* panel = new OrlinPanel(brand, QStringLiteral("Capture keys are on"), dot, true,
                                     std::move(o), nullptr);
        layout->addWidget(panel);
        // The notifier is set on the window before show, so the first appearance already reaches
        // it.
        Environment::setUpdateNotifier(window.get(), &notifier);
        window->show();
        // Activating the window and focusing the panel let the key shortcuts in the tests reach
        // it.
        QApplication::setActiveWindow(window.get());
        panel->setFocus();
        return panel;
    }

    QStringList log;
    std::unique_ptr<LoginItem> login;
    LoggingNotifier notifier{log};
    std::unique_ptr<QWidget> window;
};

TEST_F(PanelTest, EachShowingRefreshesTheLoginItemThenAsksForACheck) {
    open(options());
    window->hide();
    window->show();
    // Each showing reads the login item first and then asks for a check; hiding and showing again
    // adds a second pair.
    EXPECT_EQ(log, (QStringList{"refresh", "check", "refresh", "check"}));

    log.clear();
    OrlinPanel::Options noRefresh = options();
    noRefresh.refreshLoginItemOnAppear = false;
    open(noRefresh);
    // With refreshing off only the check is logged.
    EXPECT_EQ(log, QStringList{"check"});
}

TEST_F(PanelTest, ShortcutsActOnlyForWhatThePanelHas) {
    int quits = 0;
    QuitRequest::setHandler([&] { ++quits; });
    OrlinPanel* panel = open(options());
    // Without showPreferences, Ctrl+comma does nothing; only Ctrl+Q reaches the quit handler.
    QTest::keyClick(panel, Qt::Key_Comma, Qt::ControlModifier);
    QTest::keyClick(panel, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);

    OrlinPanel::Options withPreferences = options();
    withPreferences.showPreferences = [this] { log << QStringLiteral("preferences"); };
    panel = open(withPreferences);
    log.clear();
    QTest::keyClick(panel, Qt::Key_Comma, Qt::ControlModifier);
    // Once showPreferences is given, Ctrl+comma calls it.
    EXPECT_EQ(log, QStringList{"preferences"});
    // The footer keeps its order: Preferences, Getting Started, Quit.
    QStringList titles;
    for (PanelFooterButton* button : panel->footer().buttons()) {
        titles << button->title();
    }
    EXPECT_EQ(titles, (QStringList{"Preferences", "Getting Started", "Quit"}));
    // The last footer button is Quit, so clicking it calls the handler a second time.
    panel->footer().buttons().last()->click();
    EXPECT_EQ(quits, 2);
}

TEST_F(PanelTest, PreferencesReportsFocusAlsoWhenThePanelCloses) {
    QList<bool> reports;
    OrlinPanel::Options o = options();
    o.showPreferences = [] {};
    o.preferencesFocusChanged = [&](bool focused) { reports << focused; };
    OrlinPanel* panel = open(o);
    // Opening the panel with focus on it reports nothing yet.
    EXPECT_TRUE(reports.isEmpty());
    PanelFooterButton* preferences = panel->footer().buttons().first();
    preferences->setFocus(Qt::TabFocusReason);
    panel->footer().buttons().last()->setFocus(Qt::TabFocusReason);
    preferences->setFocus(Qt::BacktabFocusReason);
    window->hide();
    // Focus entering Preferences reports true, focus moving to Quit reports false, coming back
    // reports true, and hiding the window reports false.
    EXPECT_EQ(reports, (QList<bool>{true, false, true, false}));
}

TEST_F(PanelTest, TheCardFollowsTheNotifiersOffer) {
    OrlinPanel* panel = open(options());
    EXPECT_EQ(panel->updateCard(), nullptr);
    notifier.offer = AvailableUpdate{QStringLiteral("1.3.0"), QUrl("https://example.org/x.deb")};
    // Setting offer sends no signal by itself, so the test emits availableChanged.
    emit notifier.availableChanged();
    ASSERT_NE(panel->updateCard(), nullptr);
    EXPECT_EQ(panel->updateCard()->title(), QStringLiteral("Version 1.3.0 is here"));
    // Not now leaves the notifier's offer empty; setAside is the only member that resets it.
    panel->updateCard()->notNowButton()->click();
    EXPECT_EQ(panel->updateCard(), nullptr);
    EXPECT_EQ(notifier.offer, std::nullopt);
}

struct ArgumentCase {
    const char* name;
    QStringList arguments;
    bool sample;
};

class PanelSampleTest : public PanelTest, public testing::WithParamInterface<ArgumentCase> {};

TEST_P(PanelSampleTest, OnlyTheExactArgumentShowsTheSample) {
    const ArgumentCase& c = GetParam();
    // The arguments stand in for the launch command line, the first being the program name.
    OrlinPanel* panel = open(options(c.arguments));
    if (!c.sample) {
        EXPECT_EQ(panel->updateCard(), nullptr);
        EXPECT_EQ(log, (QStringList{"refresh", "check"}));
        return;
    }
    // With the sample shown the log has no "check": the notifier is not asked while the sample
    // card stands.
    EXPECT_EQ(log, QStringList{"refresh"});
    ASSERT_NE(panel->updateCard(), nullptr);
    // The sample card carries its own update, version 1.1 with a download path of /downloads/.
    EXPECT_EQ(panel->updateCard()->update().version, QStringLiteral("1.1"));
    EXPECT_EQ(panel->updateCard()->update().download.path(), QStringLiteral("/downloads/"));
    QUrl opened;
    panel->updateCard()->notNowButton()->click();
    EXPECT_EQ(panel->updateCard(), nullptr);
}

// Only the exact flag counts; a value suffix, other letter case or a longer name each leave the
// sample off.
const ArgumentCase argumentCases[] = {
    {"exact", {"vimble", "--snapshot-update"}, true},
    {"with a value", {"vimble", "--snapshot-update=1"}, false},
    {"other case", {"vimble", "--Snapshot-Update"}, false},
    {"prefix only", {"vimble", "--snapshot-updates"}, false},
    {"none", {"vimble"}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PanelSampleTest, testing::ValuesIn(argumentCases), test::caseName);

TEST_F(PanelTest, AFixedDotColourDrawsNoBrandBackground) {
    OrlinPanel* branded = open(options());
    const QImage withBrand = branded->grab().toImage();
    // Opening this panel destroys the first one's window; withBrand was grabbed before that.
    OrlinPanel* plain = open(options(), QColor(Qt::red));
    EXPECT_EQ(plain->dotColor(), QColor(Qt::red));
    const QImage without = plain->grab().toImage();
    // The top-left corner is brand-tinted only with a status dot.
    EXPECT_EQ(without.pixelColor(2, 2), PlatformColors::window().in(ColorScheme::light));
    EXPECT_NE(withBrand.pixelColor(2, 2), without.pixelColor(2, 2));
}

TEST_F(PanelTest, TheVersionLineFallsBackToAQuestionMark) {
    // An empty version shows a question mark inside the parentheses.
    EXPECT_EQ(PanelFooter::versionLine(QString()), QStringLiteral("Orlin (?)"));
    EXPECT_EQ(PanelFooter::versionLine(QStringLiteral("1.3.0")), QStringLiteral("Orlin (1.3.0)"));
}

TEST_F(PanelTest, TheHeaderSwitchFlipsOnlyWhenEnabled) {
    OrlinPanel::Options o = options();
    o.isSwitchEnabled = false;
    OrlinPanel* panel = open(o);
    QList<bool> flips;
    QObject::connect(panel, &OrlinPanel::switchToggled, [&](bool on) { flips << on; });
    // The click lands at (2, 2), near the frame's corner, while the switch is disabled, so no flip
    // is reported.
    QTest::mouseClick(&panel->header().toggle(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(flips.isEmpty());
    // The switch starts on, so its tooltip offers Turn off; after the flip to false it offers Turn
    // on.
    EXPECT_EQ(panel->header().toggle().toolTip(), QStringLiteral("Turn off"));

    panel = open(options());
    QObject::connect(panel, &OrlinPanel::switchToggled, [&](bool on) { flips << on; });
    // Anywhere in the 44-point frame, though the track is smaller.
    EXPECT_EQ(panel->header().toggle().size(), QSize(44, 44));
    QTest::mouseClick(&panel->header().toggle(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(flips, QList<bool>{false});
    EXPECT_EQ(panel->header().toggle().toolTip(), QStringLiteral("Turn on"));
}

class LoginItemTest : public test::KitTest {};

// Captures the interface kit category's entries.
QStringList* g_entries = nullptr;
// Keeps only critical messages in the kit's category, and only while g_entries points at a list;
// all other messages are dropped, not passed on.
void captureLogin(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_entries != nullptr && QByteArray(context.category) == "app.orlin.vimble.ui" &&
        type == QtCriticalMsg) {
        *g_entries << message;
    }
}

TEST_F(LoginItemTest, AFailedChangeLogsOnceAndShowsTheRealState) {
    auto service = std::make_shared<FakeLoginItemService>();
    service->failWith = QStringLiteral("the disk is full");
    LoginItem item(service);
    QStringList entries;
    g_entries = &entries;
    // The handler is installed only around setEnabled, then the previous one is restored and
    // g_entries cleared, so only that call's messages are captured.
    const QtMessageHandler previous = qInstallMessageHandler(captureLogin);
    item.setEnabled(true);
    qInstallMessageHandler(previous);
    g_entries = nullptr;
    // Exactly one critical entry, carrying the service's failure text.
    EXPECT_EQ(entries, QStringList{"login item change failed: the disk is full"});
    // enabled() shows the real state, still off, not the requested one.
    EXPECT_FALSE(item.enabled());
}

TEST_F(LoginItemTest, AnAutostartFolderThatIsAFileLogsOnceAndStaysOff) {
    // A plain file stands where the autostart directory should be, so writing the entry there
    // fails.
    const QString root = QString::fromStdString(test::makeTempDir("login").string());
    QFile file(root + "/autostart");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    LoginItem item(std::make_shared<AutostartLoginItems>(AutostartLoginItems::Setup{
        root + "/autostart", "app.orlin.vimble.desktop", "Vimble", "/usr/bin/vimble"}));
    QStringList entries;
    g_entries = &entries;
    const QtMessageHandler previous = qInstallMessageHandler(captureLogin);
    item.setEnabled(true);
    qInstallMessageHandler(previous);
    g_entries = nullptr;
    ASSERT_EQ(entries.size(), 1);
    // Only the prefix is checked, since the rest comes from the failed file operation.
    EXPECT_TRUE(entries.first().startsWith("login item change failed: "))
        << entries.first().toStdString();
    EXPECT_FALSE(item.enabled());
}

TEST_F(LoginItemTest, NotifiesOnlyOnChange) {
    auto service = std::make_shared<FakeLoginItemService>();
    LoginItem item(service);
    QList<bool> changes;
    QObject::connect(&item, &LoginItem::enabledChanged, [&](bool on) { changes << on; });
    item.storeEnabled(false);
    service->current = LoginItemStatus::enabled;
    // The first refresh reads enabled and reports it; the second finds no change. The list
    // therefore holds only true.
    item.refresh();
    item.refresh();
    EXPECT_EQ(changes, QList<bool>{true});
    // Awaiting approval is not on.
    service->current = LoginItemStatus::notRegistered;
    service->afterRegister = LoginItemStatus::requiresApproval;
    item.setEnabled(true);
    // Registration ran once, but it ended awaiting approval, which counts as off.
    EXPECT_FALSE(item.enabled());
    EXPECT_EQ(service->registers, 1);
}

TEST_F(LoginItemTest, TheRowsSwitchWritesThroughAndFollows) {
    auto service = std::make_shared<FakeLoginItemService>();
    LoginItem item(service);
    OpenAtLoginRow row(AdaptiveColor(brand.color()), item);
    // Every switch given the item shows the one state: a flip on one is seen on the other.
    OpenAtLoginRow other(AdaptiveColor(brand.color()), item);
    renderOf(row, QSize(336, 32));
    // The click registers through the service and checks both rows' switches.
    QTest::mouseClick(&row.toggle(), Qt::LeftButton);
    EXPECT_EQ(service->registers, 1);
    EXPECT_TRUE(row.toggle().isChecked());
    EXPECT_TRUE(other.toggle().isChecked());
    service->current = LoginItemStatus::notRegistered;
    // A change found by refresh unchecks the switch.
    item.refresh();
    EXPECT_FALSE(row.toggle().isChecked());
    // A failing registration leaves the switch off.
    service->failWith = QStringLiteral("no");
    QTest::mouseClick(&row.toggle(), Qt::LeftButton);
    // The failed registration leaves the item off, so the switch stays unchecked.
    EXPECT_FALSE(row.toggle().isChecked());
}

} // namespace
} // namespace vimble
