/*
 * Tests PreferencesView, the preferences page, and the shared preferences window that presents it.
 * It covers how rows, menus and fields read from and write to a PreferencesStore, how the folder
 * and microphone menus are built, and how a busy test disables every control. The fixture wires
 * the page to in-memory defaults, a SaveLocation, a fake login service and a device list it
 * controls. It builds the view lazily so each test can prepare the store first. Pixel tests render
 * a keyboard-focused field's ring at one and two device pixels per point, and a dialog test checks
 * where the folder chooser opens.
 */
#include "VimblePreferences/PreferencesView.h"
#include "VimblePreferences/PreferencesPresenter.h"
#include "VimblePreferences/PreferencesStore.h"
#include "VimblePreferences/UserDefaultsPreferencesPersistence.h"

#include "OrlinUI/BrandPalette.h"
#include "OrlinUI/Environment.h"
#include "OrlinUI/LoginItem.h"
#include "OrlinUI/PreferencesControls.h"
#include "OrlinUI/PreferencesRows.h"
#include "OrlinUI/PreferencesWindow.h"
#include "OrlinUI/ToggleSwitch.h"
#include "Platform/Login/FakeLoginItemService.h"
#include "Platform/Storage/InMemoryUserDefaults.h"
#include "VimbleFiles/SaveLocation.h"
#include "support/NamedCase.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QTimer>

#include <QMenu>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

// A page over in-memory defaults, a fake login item and a fixed device list.
class PreferencesViewTest : public testing::Test {
protected:
    // Every device query is answered from the fixture's list, so a test can change it and refresh.
    // TearDown restores the real source for later tests.
    void SetUp() override {
        AudioInputDevices::setSource([this] { return devices; });
    }
    void TearDown() override { AudioInputDevices::setSource({}); }

    PreferencesView& view() {
        // Built on first use so tests can set the store, the busy flag or the devices before the
        // page reads them.
        if (!m_view) {
            PreferencesViewOptions options;
            // The folder chooser returns whatever the test put in chosen; nullopt means no folder
            // was picked.
            options.chooseFolder = [this](QWidget*, const QUrl&) { return chosen; };
            m_view = std::make_unique<PreferencesView>(
                store,
                PreferencesBusyTest{[this] { return busy; },
                                    [this](QObject*, std::function<void()> changed) {
                                        // The page hands over its busy-change callback; tests call
                                        // busyChanged() to tell it the busy state was updated.
                                        busyChanged = std::move(changed);
                                    }},
                login, options);
        }
        return *m_view;
    }

    // Fills a field and presses Return (testlib types ASCII only).
    static void enter(QLineEdit& field, const QString& text) {
        field.setFocus();
        field.setText(text);
        QTest::keyClick(&field, Qt::Key_Return);
    }

    QStringList microphoneItems() {
        QMenu* menu = view().microphoneMenu().menu();
        // Emitting aboutToShow makes the menu rebuild its items as it would before opening.
        // Separators read as "-" and checked items gain a "* " mark.
        emit menu->aboutToShow();
        QStringList items;
        for (QAction* action : menu->actions()) {
            items << (action->isSeparator()
                          ? QStringLiteral("-")
                          : (action->isChecked() ? QStringLiteral("* ") : QString()) +
                                action->text());
        }
        return items;
    }

    InMemoryUserDefaults defaults;
    QList<AudioInputDevice> devices;
    // Declared before persistence and store, since the store takes its address and members are
    // built in declaration order.
    SaveLocation location{defaults,
                          QUrl::fromLocalFile(QString::fromStdString(
                              (testHome() / "Pictures" / "Screenshots").string())),
                          nullptr};
    UserDefaultsPreferencesPersistence persistence{defaults};
    PreferencesStore store{persistence, &location};
    std::shared_ptr<FakeLoginItemService> loginService = std::make_shared<FakeLoginItemService>();
    LoginItem login{loginService};
    std::optional<QUrl> chosen;
    bool busy = false;
    std::function<void()> busyChanged;
    std::unique_ptr<PreferencesView> m_view;
};

TEST_F(PreferencesViewTest, NumberingRowsFollowNumbered) {
    store.setNumbered(false);
    for (QWidget* row : view().numberingRows()) {
        EXPECT_TRUE(row->isHidden());
    }
    // The naming menu's second action turns numbering on; with it off, the menu describes itself
    // as Date and time.
    view().namingMenu().menu()->actions().at(1)->trigger();
    EXPECT_TRUE(store.numbered());
    for (QWidget* row : view().numberingRows()) {
        EXPECT_FALSE(row->isHidden());
    }
    store.setNumbered(false);
    // Turning numbering off again hides the rows at once, without rebuilding the page.
    EXPECT_TRUE(view().numberingRows().first()->isHidden());
    EXPECT_EQ(view().namingMenu().accessibleDescription(), QStringLiteral("Date and time"));
}

TEST_F(PreferencesViewTest, ResetFromTwoUpStoresOne) {
    store.setNextNumber(1);
    // The reset button shows only while the next number is above one.
    EXPECT_TRUE(view().resetButton().isHidden());
    store.setNextNumber(2);
    EXPECT_FALSE(view().resetButton().isHidden());
    view().resetButton().click();
    EXPECT_EQ(store.nextNumber(), 1u);
    EXPECT_EQ(defaults.string(PreferencesStore::nextNumberKey), QStringLiteral("1"));
    EXPECT_TRUE(view().resetButton().isHidden());
    EXPECT_EQ(view().numberField().text(), QStringLiteral("1"));
}

struct NumberCase {
    const char* name;
    const char* typed;
    std::uint64_t stored;
};

class NumberEntry : public PreferencesViewTest, public testing::WithParamInterface<NumberCase> {};

TEST_P(NumberEntry, StoresOnlyDigitsThatFitAndShowsTheStoredValueAgain) {
    store.setNextNumber(7);
    enter(view().numberField(), QString::fromUtf8(GetParam().typed));
    EXPECT_EQ(store.nextNumber(), GetParam().stored);
    EXPECT_EQ(view().numberField().text(), QString::number(GetParam().stored));
}

// Text that is not a plain decimal fitting 64 bits is rejected, leaving 7 stored and the field
// showing 7 again. Zero is stored as one.
const NumberCase kNumbers[] = {
    {"forty two", "42", 42},
    {"zero becomes one", "0", 1},
    {"largest", "18446744073709551615", 18446744073709551615u},
    {"empty", "", 7},
    {"letters", "abc", 7},
    {"negative", "-3", 7},
    {"one past the largest", "18446744073709551616", 7},
    {"other digits", "\u0664\u0662", 7},
    {"grouped", "1,000", 7},
};

INSTANTIATE_TEST_SUITE_P(Cases, NumberEntry, testing::ValuesIn(kNumbers), caseName);

TEST_F(PreferencesViewTest, NoteNamesTheNextFile) {
    store.setNumbered(true);
    EXPECT_EQ(view().nextFileNote().text(), QStringLiteral("Next file: 00001.webp"));
    EXPECT_EQ(view().prefixField().placeholderText(), QStringLiteral("No prefix"));
    // keyClicks types character by character, and each edit reaches the store without Return.
    QTest::keyClicks(&view().prefixField(), QStringLiteral("Shot"));
    // The format menu lists WEBP, JPEG, PNG, so the third action selects png.
    view().formatMenu().menu()->actions().at(2)->trigger();
    enter(view().numberField(), QStringLiteral("42"));
    EXPECT_EQ(view().nextFileNote().text(), QStringLiteral("Next file: Shot 00042.png"));
    EXPECT_EQ(defaults.string(PreferencesStore::formatKey), QStringLiteral("png"));
}

TEST_F(PreferencesViewTest, PrefixIsStoredAsTypedAndTheNoteShowsItsCleanForm) {
    store.setNumbered(true);
    QTest::keyClicks(&view().prefixField(), QStringLiteral("../../x"));
    EXPECT_EQ(store.prefix(), QStringLiteral("../../x"));
    EXPECT_EQ(defaults.string(PreferencesStore::prefixKey), QStringLiteral("../../x"));
    // The raw prefix is stored untouched; only the preview drops the path parts.
    EXPECT_EQ(view().nextFileNote().text(), QStringLiteral("Next file: x 00001.webp"));
}

TEST_F(PreferencesViewTest, FolderMenuOffersTheWayBackOnlyFromAChosenFolder) {
    const auto items = [&] {
        QStringList texts;
        for (QAction* action : view().folderMenu()->menu()->actions()) {
            texts << action->text();
        }
        return texts;
    };
    EXPECT_EQ(items(), (QStringList{QStringLiteral("Show in Files"), QStringLiteral("Change…")}));
    EXPECT_EQ(view().folderMenu()->label(), QStringLiteral("Screenshots"));

    // A name with an ampersand and markup checks that the label and tooltip show it literally.
    const auto folder = makeTempDir("chosen") / "R&D <b>captures<i>";
    std::filesystem::create_directories(folder);
    chosen = QUrl::fromLocalFile(QString::fromStdString(folder.string()));
    // Change… is the second action and takes its folder from chosen. A chosen folder adds a third
    // action leading back to the default.
    view().folderMenu()->menu()->actions().at(1)->trigger();
    EXPECT_FALSE(location.isDefault());
    EXPECT_EQ(items().size(), 3);
    EXPECT_EQ(items().last(), QStringLiteral("Back to Pictures › Screenshots"));
    EXPECT_EQ(view().folderMenu()->label(), location.displayName());
    // The tooltip carries the path HTML-escaped, so markup in the folder name shows as text.
    EXPECT_TRUE(view().folderMenu()->toolTip().contains(
        QString::fromStdString(folder.string()).toHtmlEscaped()))
        << "the path shows as it is";

    view().folderMenu()->menu()->actions().at(2)->trigger();
    EXPECT_TRUE(location.isDefault());
    EXPECT_EQ(items().size(), 2);
    EXPECT_EQ(view().folderMenu()->label(), QStringLiteral("Screenshots"));
}

TEST_F(PreferencesViewTest, LongFolderNamesAreCutInTheMiddle) {
    const auto folder =
        makeTempDir("a folder with a name far too long to stand in the row beside its title");
    location.useChosenFolder(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
    const QString shown = view().folderMenu()->shownLabel();
    // U+2026 is the ellipsis. The start of the name survives, and the shown label fits within 300
    // pixels.
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("a folder")));
    EXPECT_LE(QFontMetrics(view().folderMenu()->font()).horizontalAdvance(shown), 300);
}

struct MicrophoneCase {
    const char* name;
    bool microphone;
    const char* selectedID;
    const char* label;
    QStringList items;
};

class MicrophoneMenu : public PreferencesViewTest,
                       public testing::WithParamInterface<MicrophoneCase> {};

TEST_P(MicrophoneMenu, MarksExactlyOneItemAndLabelsIt) {
    devices = {{QStringLiteral("usb"), QStringLiteral("USB Mic")},
               {QStringLiteral("rd"), QStringLiteral("R&D Mic")}};
    store.setMicrophone(GetParam().microphone);
    store.setSelectedMicrophoneID(QString::fromUtf8(GetParam().selectedID));
    EXPECT_EQ(microphoneItems(), GetParam().items);
    EXPECT_EQ(view().microphoneMenu().label(), QString::fromUtf8(GetParam().label));
    EXPECT_EQ(view().microphoneMenu().accessibleName(), QStringLiteral("Microphone"));
    EXPECT_EQ(store.selectedMicrophoneID(), QString::fromUtf8(GetParam().selectedID));
}

// Menu texts double the ampersand because a single one marks a keyboard mnemonic in action text.
// The order is No microphone, a separator, System default, then the devices. A selected id no
// longer in the list marks System default but stays stored.
const MicrophoneCase kMicrophones[] = {
    {"off marks only no microphone",
     false,
     "usb",
     "No microphone",
     {"* No microphone", "-", "System default", "USB Mic", "R&&D Mic"}},
    {"empty id is the system default",
     true,
     "",
     "System default",
     {"No microphone", "-", "* System default", "USB Mic", "R&&D Mic"}},
    {"connected device",
     true,
     "rd",
     "R&D Mic",
     {"No microphone", "-", "System default", "USB Mic", "* R&&D Mic"}},
    {"gone device keeps its id",
     true,
     "unplugged",
     "System default",
     {"No microphone", "-", "* System default", "USB Mic", "R&&D Mic"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MicrophoneMenu, testing::ValuesIn(kMicrophones), caseName);

TEST_F(PreferencesViewTest, ChoosingADeviceWhileOffWritesItsIdThenTurnsTheMicrophoneOn) {
    devices = {{QStringLiteral("usb"), QStringLiteral("USB Mic")}};
    store.setMicrophone(false);
    QStringList order;
    QObject::connect(&store, &PreferencesStore::selectedMicrophoneIDChanged,
                     [&] { order << QStringLiteral("id"); });
    QObject::connect(&store, &PreferencesStore::microphoneChanged,
                     [&] { order << QStringLiteral("on"); });
    // Fills the menu so the fourth action, USB Mic, exists before it is triggered.
    microphoneItems();
    view().microphoneMenu().menu()->actions().at(3)->trigger();
    // The id is written before the microphone is turned on, so listeners of microphoneChanged
    // already see the new device.
    EXPECT_EQ(order, (QStringList{QStringLiteral("id"), QStringLiteral("on")}));
    EXPECT_TRUE(store.microphone());
    EXPECT_EQ(store.selectedMicrophoneID(), QStringLiteral("usb"));
    EXPECT_EQ(view().microphoneMenu().label(), QStringLiteral("USB Mic"));

    // Unplugged while the window is open: the next read shows the default, the id stays.
    devices.clear();
    // refreshDevices rereads the source; the label falls back while the stored id is left alone.
    view().refreshDevices();
    EXPECT_EQ(view().microphoneMenu().label(), QStringLiteral("System default"));
    EXPECT_EQ(store.selectedMicrophoneID(), QStringLiteral("usb"));
}

TEST_F(PreferencesViewTest, ChoiceMenusOfferExactlyTheirOptions) {
    const auto texts = [](ChoiceMenu& menu) {
        QStringList list;
        for (QAction* action : menu.menu()->actions()) {
            list << action->text();
        }
        return list;
    };
    EXPECT_EQ(texts(view().formatMenu()),
              (QStringList{QStringLiteral("WEBP"), QStringLiteral("JPEG"), QStringLiteral("PNG")}));
    EXPECT_EQ(texts(view().countdownMenu()),
              (QStringList{QStringLiteral("None"), QStringLiteral("3 seconds"),
                           QStringLiteral("5 seconds"), QStringLiteral("10 seconds")}));
    // The fourth countdown action is 10 seconds.
    view().countdownMenu().menu()->actions().at(3)->trigger();
    EXPECT_EQ(store.countdown(), 10);
    view().showClicksRow().toggle().click();
    EXPECT_FALSE(store.showClicks());
}

TEST_F(PreferencesViewTest, BusyDisablesEveryControlUntilTheChangeIsSignalled) {
    busy = true;
    // Building the page while busy checks that the controls start disabled, not only after a
    // change.
    view();
    const QList<QWidget*> controls{&view().formatMenu(), &view().prefixField(),
                                   &view().microphoneMenu(), &view().showClicksRow().toggle(),
                                   view().folderMenu()};
    // The login switch is the first ToggleSwitch in the first group.
    auto* loginSwitch = view().groups().first()->findChild<ToggleSwitch*>();
    ASSERT_NE(loginSwitch, nullptr);
    for (QWidget* control : controls + QList<QWidget*>{loginSwitch}) {
        EXPECT_FALSE(control->isEnabled()) << control->accessibleName().toStdString();
    }
    // A click on the disabled switch must not reach the login service.
    loginSwitch->click();
    EXPECT_EQ(loginService->registers, 0);

    busy = false;
    ASSERT_TRUE(busyChanged);
    // Calling the handed-over callback makes the page read busy again and enable every control.
    busyChanged();
    for (QWidget* control : controls + QList<QWidget*>{loginSwitch}) {
        EXPECT_TRUE(control->isEnabled()) << control->accessibleName().toStdString();
    }
}

TEST_F(PreferencesViewTest, PresentingTwiceGivesOneWindowAndRefreshesTheLoginSwitch) {
    // A null change registration is enough here, since busy never changes.
    const PreferencesBusyTest idle{[] { return false; }, nullptr};
    PreferencesPresenter::present(store, idle, login);
    QWidget* window = PreferencesWindow::shared().window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    const auto views = window->findChildren<PreferencesView*>();
    EXPECT_EQ(views.size(), 1);
    // The shared window opens at a fixed width of 560.
    EXPECT_EQ(window->width(), 560);

    loginService->current = LoginItemStatus::enabled;
    // Presenting again reuses the window and its single page but rereads the login status, so the
    // switch shows the now enabled item.
    PreferencesPresenter::present(store, idle, login);
    EXPECT_EQ(PreferencesWindow::shared().window(), window);
    EXPECT_EQ(window->findChildren<PreferencesView*>(), views);
    EXPECT_TRUE(login.enabled());
    EXPECT_TRUE(views.first()->groups().first()->findChild<ToggleSwitch*>()->isChecked());
    PreferencesWindow::close();
    EXPECT_FALSE(window->isVisible());
}

struct FieldRingCase {
    const char* name;
    PreferencesField& (PreferencesView::*field)() const;
    ColorScheme scheme;
    int scale;
};

class FieldRing : public PreferencesViewTest, public testing::WithParamInterface<FieldRingCase> {
protected:
    // The window as a screen of that many device pixels a point draws it.
    static QImage draw(QWidget& window, int scale) {
        // The image is in device pixels while render paints in points, so each point covers scale
        // pixels.
        QImage image(window.size() * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        window.render(&image);
        return image;
    }
};

// Tabbed to in a window made as the preferences window is, a field shows the kit's whole ring: a
// one-point line of the ring colour four points outside each side, nothing just beyond it or
// just inside it, no square corners.
TEST_P(FieldRing, IsWholeOnEverySideOnceTabbedTo) {
    const FieldRingCase& c = GetParam();
    store.setNumbered(true);
    // A window of its own: the shared one keeps the page of an earlier case and its store.
    FixedWindow host({.closesWithCommandW = true, .anchorsTop = true, .scrollsContent = true});
    host.show(
        QStringLiteral("Preferences"), PreferencesWindow::width, [] {},
        [this](const FixedWindowSizeReport&) -> QWidget* {
            return new PreferencesView(store, {[] { return false; }, nullptr}, login);
        });
    QWidget* window = host.window();
    ASSERT_NE(window, nullptr);
    Environment::setColorScheme(window, c.scheme);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* page = window->findChild<PreferencesView*>();
    ASSERT_NE(page, nullptr);
    PreferencesField& field = (page->*c.field)();
    field.setFocus();
    ASSERT_TRUE(field.hasFocus());
    // Drawn while the field has focus set by code, which the checks expect to show no ring, so
    // this is the reference the ring is measured against.
    const QImage plain = draw(*window, c.scale);
    // Shift-Tab away and Tab back gives the field keyboard focus, which is what draws the ring.
    QTest::keyClick(&field, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_FALSE(field.hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(field.hasFocus());
    const QImage ringed = draw(*window, c.scale);

    // In device pixels: the field, and the first pixel outside the middle of each side.
    const int s = c.scale;
    // The field's box in device pixels: its top-left mapped into the window, and its size, both
    // scaled.
    const QRect box(field.mapTo(window, QPoint(0, 0)) * s, field.size() * s);
    const struct {
        const char* name;
        QPoint edge;
        QPoint out;
    } sides[] = {
        {"top", {box.center().x(), box.top() - 1}, {0, -1}},
        {"bottom", {box.center().x(), box.bottom() + 1}, {0, 1}},
        {"left", {box.left() - 1, box.center().y()}, {-1, 0}},
        {"right", {box.right() + 1, box.center().y()}, {1, 0}},
    };
    const QColor ring = BrandPalette::ring().in(c.scheme);
    // Composites the ring colour at its own alpha over a reference pixel, the colour a one-point
    // ring line should produce there.
    const auto over = [&](const QColor& under) {
        const float a = ring.alphaF();
        return QColor::fromRgbF(ring.redF() * a + under.redF() * (1 - a),
                                ring.greenF() * a + under.greenF() * (1 - a),
                                ring.blueF() * a + under.blueF() * (1 - a));
    };
    // The sides of a capsule are arcs: their antialiased edge leaves a few levels either way.
    const auto distance = [](const QColor& a, const QColor& b) {
        return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                         std::abs(a.blue() - b.blue())});
    };
    const auto shown = [&](QPoint at) {
        return ringed.pixelColor(at).name().toStdString() + " over " +
               plain.pixelColor(at).name().toStdString();
    };
    for (const auto& side : sides) {
        // The line is the fourth point out; the pixels on either side of it stay as they were.
        for (int k = 3 * s; k < 4 * s; ++k) {
            // k counts from the first outside pixel. At scale 2, the fourth point out spans k = 6
            // and 7; at scale 1 it is k = 3 alone.
            const QPoint at = side.edge + side.out * k;
            EXPECT_LE(distance(ringed.pixelColor(at), over(plain.pixelColor(at))), 12)
                << side.name << " line, " << k << " px out: " << shown(at);
        }
        // The pixels just inside and just beyond the line, k = 3s − 1 and 4s, must stay within 8
        // levels of the reference.
        for (const int k : {3 * s - 1, 4 * s}) {
            const QPoint at = side.edge + side.out * k;
            EXPECT_LE(distance(ringed.pixelColor(at), plain.pixelColor(at)), 8)
                << side.name << ", " << k << " px out: " << shown(at);
        }
    }
    // The ring follows the field's capsule: the corners of its frame stay clear.
    const QRect frame = box.adjusted(-4 * s, -4 * s, 4 * s, 4 * s);
    // At four points out on both axes, the frame's corners lie outside a capsule-shaped ring.
    for (const QPoint corner :
         {frame.topLeft(), frame.topRight(), frame.bottomLeft(), frame.bottomRight()}) {
        EXPECT_LE(distance(ringed.pixelColor(corner), plain.pixelColor(corner)), 8)
            << "corner " << corner.x() << "," << corner.y() << ": " << shown(corner);
    }
}

const FieldRingCase fieldRings[] = {
    {"file prefix light", &PreferencesView::prefixField, ColorScheme::light, 1},
    {"file prefix dark", &PreferencesView::prefixField, ColorScheme::dark, 1},
    {"next number light", &PreferencesView::numberField, ColorScheme::light, 1},
    {"next number dark", &PreferencesView::numberField, ColorScheme::dark, 1},
    {"file prefix light at 2x", &PreferencesView::prefixField, ColorScheme::light, 2},
    {"file prefix dark at 2x", &PreferencesView::prefixField, ColorScheme::dark, 2},
    {"next number light at 2x", &PreferencesView::numberField, ColorScheme::light, 2},
    {"next number dark at 2x", &PreferencesView::numberField, ColorScheme::dark, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, FieldRing, testing::ValuesIn(fieldRings), caseName);

struct DialogStartCase {
    const char* name;
    // Below a fresh folder: the folders that exist, and the save folder handed to the dialog.
    std::vector<const char*> existing;
    const char* saveFolder;
    const char* shownAt;
};

class FolderDialogStart : public testing::TestWithParam<DialogStartCase> {};

// The dialog opens where the user's captures are, not in the process's working folder.
TEST_P(FolderDialogStart, OpensAtTheSaveFolderOrTheNearestFolderAboveItThatExists) {
    const DialogStartCase& c = GetParam();
    const std::filesystem::path root = makeTempDir("chooser");
    for (const char* folder : c.existing) {
        std::filesystem::create_directories(root / folder);
    }
    // Moving the working folder to an empty temporary one shows the dialog does not fall back to
    // it.
    const std::filesystem::path working = makeTempDir("working");
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(working.string()));
    QString shown;
    QTimer poll;
    // Every 10 ms the timer looks for the modal file dialog, records the folder it opened at, and
    // rejects it, so the call returns no folder.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            shown = dialog->directory().absolutePath();
            dialog->reject();
        }
    });
    poll.start(10);
    const auto chosen = PreferencesView::chooseFolderWithDialog(
        nullptr, QUrl::fromLocalFile(QString::fromStdString((root / c.saveFolder).string()) +
                                     QLatin1Char('/')));
    QDir::setCurrent(previous);
    EXPECT_EQ(chosen, std::nullopt);
    // cleanPath removes the trailing "/." of the last case, where nothing exists below root and
    // the dialog opens at root itself.
    EXPECT_EQ(shown.toStdString(),
              QDir::cleanPath(QString::fromStdString((root / c.shownAt).string())).toStdString());
}

// Missing folders are skipped upward: with only Pictures present, the dialog opens there.
const DialogStartCase dialogStarts[] = {
    {"an existing folder",
     {"Pictures/Screenshots"},
     "Pictures/Screenshots",
     "Pictures/Screenshots"},
    {"the default before the first capture", {"Pictures"}, "Pictures/Screenshots", "Pictures"},
    {"a folder with none of its own above", {}, "Pictures/Screenshots", "."},
};

INSTANTIATE_TEST_SUITE_P(Cases, FolderDialogStart, testing::ValuesIn(dialogStarts), caseName);

} // namespace
} // namespace vimble::test
