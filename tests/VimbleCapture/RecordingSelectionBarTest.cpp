// The recording options bar over fake input devices: the microphone list and its rule, the
// countdown, the mode and the primary button, control widths and the drag areas.

#include "VimbleCapture/RecordingSelectionBar.h"

#include "OrlinUI/Environment.h"
#include "OrlinUI/ToggleSwitch.h"
#include "VimbleCapture/RecordingMicrophoneControl.h"
#include "VimbleCapture/RecordingModeControl.h"
#include "VimbleCapture/RecordingOptionsDragHandle.h"
#include "VimbleCapture/RecordingSelectionOptions.h"
#include "VimblePlatform/AudioInputDevices.h"
#include "support/NamedCase.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>

#include <cmath>
#include <map>

#include <gtest/gtest.h>

namespace vimble::test {
namespace {

const AudioInputDevice kUsb{QStringLiteral("alsa_input.usb"), QStringLiteral("USB Microphone")};
const AudioInputDevice kBuiltIn{QStringLiteral("alsa_input.pci"), QStringLiteral("Built-in")};

// The installed source captures this and returns the current devices, so a test changes the sound
// server's answer by assigning devices; the destructor clears the source so nothing calls into the
// destroyed fixture.
class BarTest : public testing::Test {
protected:
    BarTest() {
        AudioInputDevices::setSource([this] { return devices; });
    }
    ~BarTest() override { AudioInputDevices::setSource({}); }

    // Each call replaces the options and the bar, destroying any earlier bar; the callbacks record
    // every reported move, every chosen mode and each cancel.
    RecordingSelectionBar& makeBar(bool microphone, const QString& id,
                                   RecordingCaptureMode mode = RecordingCaptureMode::area,
                                   int width = 440, qint64 countdown = 3) {
        options =
            std::make_shared<RecordingSelectionOptions>(microphone, true, countdown, id, mode);
        bar = std::make_unique<RecordingSelectionBar>(
            options, width,
            RecordingSelectionBar::Callbacks{
                [this](double dx, double dy) { moves.emplace_back(dx, dy); },
                [this](RecordingCaptureMode chosen) { continued.push_back(chosen); },
                [this] { ++cancels; }});
        bar->resize(bar->width(), bar->preferredHeight());
        bar->show();
        return *bar;
    }

    QStringList items() const {
        QStringList titles;
        QComboBox* list = bar->microphoneControl();
        for (int i = 0; i < list->count(); ++i) {
            titles << list->itemText(i);
        }
        return titles;
    }

    // Picks an item as the user does: the list reports the activation.
    static void pick(QComboBox* list, int index) {
        // setCurrentIndex does not emit activated, which fires only on user interaction, so the
        // signal is raised by hand.
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    static void mouse(QWidget* target, QEvent::Type type, QPointF at) {
        // A move carries no button of its own; press and move report the left button held and
        // release reports none, as a real drag does.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease
                                          ? Qt::MouseButtons()
                                          : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    QList<AudioInputDevice> devices{kUsb, kBuiltIn};
    std::shared_ptr<RecordingSelectionOptions> options;
    std::unique_ptr<RecordingSelectionBar> bar;
    std::vector<std::pair<double, double>> moves;
    std::vector<RecordingCaptureMode> continued;
    int cancels = 0;
};

struct ShownCase {
    const char* name;
    bool microphone;
    QString id;
    QList<AudioInputDevice> devices;
    QString selected;
    QString note;
};

class MicrophoneShownTest : public BarTest, public testing::WithParamInterface<ShownCase> {};

// Shows what the options imply, with the tooltip equal to the shown text, and leaves both the
// microphone flag and the stored id as they were.
TEST_P(MicrophoneShownTest, ShowsTheOptionsChoiceAndKeepsTheId) {
    const ShownCase& c = GetParam();
    devices = c.devices;
    makeBar(c.microphone, c.id);
    RecordingMicrophoneControl* list = bar->microphoneControl();
    EXPECT_EQ(list->currentText(), c.selected);
    EXPECT_EQ(list->toolTip(), c.selected);
    EXPECT_EQ(bar->note()->text(), c.note);
    EXPECT_EQ(options->selectedMicrophoneID(), c.id);
    EXPECT_EQ(options->microphone(), c.microphone);
}

const QString kOn = QStringLiteral("The selected microphone will be recorded.");
const QString kOff = QStringLiteral("The recording will have no audio.");

// Off shows No microphone though an id is stored; an empty id and an id not among the devices both
// show System default, while the options keep the gone id.
const ShownCase kShown[] = {
    {"off", false, QStringLiteral("alsa_input.usb"), {kUsb}, QStringLiteral("No microphone"), kOff},
    {"on with the default", true, QString(), {kUsb}, QStringLiteral("System default"), kOn},
    {"on with a present device",
     true,
     QStringLiteral("alsa_input.pci"),
     {kUsb, kBuiltIn},
     QStringLiteral("Built-in"),
     kOn},
    {"on with a device that is gone",
     true,
     QStringLiteral("alsa_input.gone"),
     {kUsb},
     QStringLiteral("System default"),
     kOn},
};
INSTANTIATE_TEST_SUITE_P(Cases, MicrophoneShownTest, testing::ValuesIn(kShown), caseName);

// The two fixed choices come first and are all the list holds with no devices; devices follow from
// index 2.
TEST_F(BarTest, WithoutDevicesTheListHoldsExactlyTheTwoChoices) {
    devices.clear();
    makeBar(true, QString());
    EXPECT_EQ(items(),
              (QStringList{QStringLiteral("No microphone"), QStringLiteral("System default")}));
}

TEST_F(BarTest, AMarkupLikeDeviceNameIsShownAsText) {
    devices = {{QStringLiteral("odd"), QStringLiteral("<b>Desk</b> mic")}};
    makeBar(true, QStringLiteral("odd"));
    EXPECT_EQ(bar->microphoneControl()->currentText(), QStringLiteral("<b>Desk</b> mic"));
    // The item shows the raw name, but the tooltip carries it escaped as &lt;b&gt;, so the markup
    // is shown as text rather than read as bold.
    EXPECT_TRUE(bar->microphoneControl()->toolTip().contains(QStringLiteral("&lt;b&gt;Desk")));
}

struct RebuildCase {
    const char* name;
    QList<AudioInputDevice> next;
    bool rebuilds;
};

class MicrophoneRebuildTest : public BarTest, public testing::WithParamInterface<RebuildCase> {};

TEST_P(MicrophoneRebuildTest, RebuildsOnlyWhenTheDevicesChanged) {
    makeBar(true, QString());
    RecordingMicrophoneControl* list = bar->microphoneControl();
    QSignalSpy inserted(list->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(list->model(), &QAbstractItemModel::rowsRemoved);
    devices = GetParam().next;
    // The sound server's answer arrives later than the list asks: the list follows the news.
    emit AudioInputDevices::changes().changed();
    // An equal list leaves the model untouched; any difference, even a new name for the same id,
    // removes or inserts rows.
    EXPECT_EQ(inserted.count() + removed.count() > 0, GetParam().rebuilds);
    // Two fixed items plus one per device, e.g. 5 after one is added to two.
    EXPECT_EQ(list->count(), 2 + devices.size());
}

const RebuildCase kRebuilds[] = {
    {"same devices", {kUsb, kBuiltIn}, false},
    {"one added", {kUsb, kBuiltIn, {QStringLiteral("bt"), QStringLiteral("Headset")}}, true},
    {"one removed", {kUsb}, true},
    {"one renamed", {kUsb, {kBuiltIn.id, QStringLiteral("Built-in Audio")}}, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, MicrophoneRebuildTest, testing::ValuesIn(kRebuilds), caseName);

struct PickCase {
    const char* name;
    bool startsOn;
    bool hook;
    int index; // 0 none, 1 system, 2.. devices
    bool microphoneAfter;
    QString idAfter;
    int hookCalls;
};

class MicrophonePickTest : public BarTest, public testing::WithParamInterface<PickCase> {};

// With the hook set, picking System default or a device stores the id but leaves the microphone
// off and calls the hook once; without it the pick turns the microphone on. Picking No microphone
// turns it off, keeps the stored id and does not call the hook.
TEST_P(MicrophonePickTest, GoesIntoTheOptions) {
    const PickCase& c = GetParam();
    makeBar(c.startsOn, QStringLiteral("alsa_input.usb"));
    int calls = 0;
    if (c.hook) {
        options->setOnMicrophoneEnable([&calls] { ++calls; });
    }
    pick(bar->microphoneControl(), c.index);
    EXPECT_EQ(options->microphone(), c.microphoneAfter);
    EXPECT_EQ(options->selectedMicrophoneID(), c.idAfter);
    EXPECT_EQ(calls, c.hookCalls);
    // The list shows the options, not merely what was picked.
    EXPECT_EQ(bar->microphoneControl()->currentText(),
              !c.microphoneAfter    ? QStringLiteral("No microphone")
              : c.idAfter.isEmpty() ? QStringLiteral("System default")
                                    : QStringLiteral("USB Microphone"));
}

// Index 3 is the built-in device: 0 none, 1 system, 2 the USB device, 3 the built-in one.
const PickCase kPicks[] = {
    {"system default with a hook", false, true, 1, false, QString(), 1},
    {"system default without a hook", false, false, 1, true, QString(), 0},
    {"a device with a hook", false, true, 3, false, kBuiltIn.id, 1},
    {"no microphone with a hook", true, true, 0, false, QStringLiteral("alsa_input.usb"), 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, MicrophonePickTest, testing::ValuesIn(kPicks), caseName);

// 7 seconds is not an offered value, so nothing is selected (index -1) and the placeholder shows
// the value while the options keep 7.
TEST_F(BarTest, TheCountdownListKeepsAnOfferedValueAndShowsAnotherAsItIs) {
    makeBar(false, QString(), RecordingCaptureMode::area, 440, 7);
    QComboBox* list = bar->countdownList();
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(list->placeholderText(), QStringLiteral("7 seconds"));
    EXPECT_EQ(options->countdown(), 7);

    QSignalSpy changed(options.get(), &RecordingSelectionOptions::countdownChanged);
    pick(list, list->findText(QStringLiteral("10 seconds")));
    EXPECT_EQ(options->countdown(), 10);
    pick(list, list->findText(QStringLiteral("10 seconds")));
    // Picking 10 again changes nothing, so countdownChanged fired only for the first pick.
    EXPECT_EQ(changed.count(), 1);
    pick(list, list->findText(QStringLiteral("Off")));
    // Off sets a countdown of 0.
    EXPECT_EQ(options->countdown(), 0);
}

// The switch and showClicks are bound both ways: a click updates the options and setting the
// options updates the switch.
TEST_F(BarTest, TheSwitchAndTheOptionsFollowEachOther) {
    makeBar(false, QString());
    ToggleSwitch* clicks = bar->clicksSwitch();
    EXPECT_TRUE(clicks->isChecked());
    clicks->click();
    EXPECT_FALSE(options->showClicks());
    options->setShowClicks(true);
    EXPECT_TRUE(clicks->isChecked());
}

// Screen mode labels the primary button Record entire screen with record.circle, area mode Select
// area with arrow.right; clicking it passes the current mode to the continue callback.
TEST_F(BarTest, ThePrimaryButtonFollowsTheModeAndContinuesWithIt) {
    makeBar(false, QString(), RecordingCaptureMode::screen);
    RecordingSelectionBar::Button* primary = bar->continueButton();
    EXPECT_EQ(primary->text(), QStringLiteral("Record entire screen"));
    EXPECT_EQ(primary->symbol(), QStringLiteral("record.circle"));

    bar->modeControl()->segment(RecordingCaptureMode::area)->click();
    EXPECT_EQ(options->captureMode(), RecordingCaptureMode::area);
    EXPECT_EQ(primary->text(), QStringLiteral("Select area"));
    EXPECT_EQ(primary->symbol(), QStringLiteral("arrow.right"));

    primary->click();
    EXPECT_EQ(continued, std::vector{RecordingCaptureMode::area});
    bar->cancelButton()->click();
    EXPECT_EQ(cancels, 1);
}

TEST_F(BarTest, ReturnContinuesOnceAndEscapeCancelsWhileTheFocusIsInside) {
    makeBar(false, QString(), RecordingCaptureMode::screen);
    // The last argument marks the press as an auto-repeat, as when Return is held, and such a
    // press does not continue.
    QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(bar.get(), &held);
    EXPECT_TRUE(continued.empty());
    // Keypad Enter counts as Return.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::sendEvent(bar.get(), &enter);
    EXPECT_EQ(continued, std::vector{RecordingCaptureMode::screen});
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(bar.get(), &escape);
    EXPECT_EQ(cancels, 1);
}

TEST_F(BarTest, ControlsTakeTheWidthLessThePaddingAndNeverLessThanNothing) {
    makeBar(true, QString(), RecordingCaptureMode::area, 440);
    EXPECT_EQ(bar->width(), 440);
    // 440 less 48 of padding leaves 392 for each control.
    EXPECT_EQ(bar->modeControl()->width(), 392);
    EXPECT_EQ(bar->microphoneControl()->width(), 392);
    EXPECT_GE(bar->microphoneControl()->height(), RecordingMicrophoneControl::minimumHeight);

    makeBar(true, QString(), RecordingCaptureMode::area, 40);
    // At 40, less than the 48 of padding, the width clamps to 0 instead of going negative.
    EXPECT_EQ(bar->modeControl()->width(), 0);
    EXPECT_EQ(bar->microphoneControl()->width(), 0);
}

TEST_F(BarTest, DraggingEitherAreaReportsThePointersMovementAndNothingWithoutAPress) {
    makeBar(false, QString());
    for (QWidget* area :
         {static_cast<QWidget*>(bar->grip()), static_cast<QWidget*>(bar->header())}) {
        moves.clear();
        mouse(area, QEvent::MouseMove, {20, 10});
        EXPECT_TRUE(moves.empty());
        mouse(area, QEvent::MouseButtonPress, {20, 10});
        mouse(area, QEvent::MouseMove, {30, 5});
        mouse(area, QEvent::MouseMove, {31, 7});
        mouse(area, QEvent::MouseButtonRelease, {31, 7});
        mouse(area, QEvent::MouseMove, {40, 20});
        // Each move reports the change since the previous event while pressed: (20, 10) to (30, 5)
        // is (10, -5), then to (31, 7) is (1, 2); the moves before the press and after the release
        // report nothing.
        EXPECT_EQ(moves, (std::vector<std::pair<double, double>>{{10, -5}, {1, 2}}));
    }
    // The grip spans the whole width at the top; only the grip draws the grip mark, though the
    // header drags too.
    EXPECT_EQ(bar->grip()->geometry(), QRect(0, 0, 440, RecordingSelectionBar::gripHeight));
    EXPECT_TRUE(bar->grip()->drawsGrip());
    EXPECT_FALSE(bar->header()->drawsGrip());
}

// The WCAG contrast ratio of two opaque colours.
double contrast(const QColor& a, const QColor& b) {
    // Each sRGB channel is linearised, then weighted into relative luminance; the ratio runs from
    // 1 for equal colours to 21 for black on white, (1 + 0.05) / (0 + 0.05).
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const auto luminance = [&](const QColor& c) {
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// In a part of a picture: its most common colour (the background), and the contrast of the
// pixel that stands out most against it (the ink of the text).
double inkContrast(const QImage& picture, const QRect& part) {
    // The loops run inclusive, since QRect's bottom and right are the last row and column.
    std::map<QRgb, int> counts;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) {
            ++counts[picture.pixel(x, y)];
        }
    }
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, count] : counts) {
        // Strict > keeps the first colour reached on a tie, and std::map visits colours in
        // ascending QRgb order, so the lowest value wins.
        if (count > most) {
            most = count;
            background = colour;
        }
    }
    // Starting at 1, the ratio of a colour with itself, a part of one colour reports 1.
    double best = 1;
    for (const auto& [colour, count] : counts) {
        best = std::max(best, contrast(QColor(colour), QColor(background)));
    }
    return best;
}

struct LookCase {
    const char* name;
    ColorScheme scheme;
    TextSize size;
    RecordingCaptureMode mode;
};

// The bar as its host shows it: in a window of the scheme and text size, over a backdrop, the
// worst for the scheme (the card is translucent). It is built first and then put in the window
// with the part that holds it, as the hosts do.
class BarLookTest : public BarTest, public testing::WithParamInterface<LookCase> {
protected:
    // The backdrop is the opposite of the scheme, white behind dark and black behind light; the
    // window owns holder and bar through parenting, so both go with it.
    RecordingSelectionBar& showBar() {
        const LookCase& look = GetParam();
        window.setFixedSize(520, 900);
        QPalette backdrop = window.palette();
        backdrop.setColor(QPalette::Window,
                          look.scheme == ColorScheme::dark ? Qt::white : Qt::black);
        window.setPalette(backdrop);
        window.setAutoFillBackground(true);
        Environment::setColorScheme(&window, look.scheme);
        Environment::setTextSize(&window, look.size);
        options = std::make_shared<RecordingSelectionOptions>(true, true, 3, QString(), look.mode);
        auto* holder = new QWidget;
        // Empty callbacks: these tests never press anything.
        auto* shown = new RecordingSelectionBar(options, 440, {}, holder);
        holder->setParent(&window);
        holder->setGeometry(40, 20, 440, 860);
        holder->show();
        shown->resize(shown->width(), shown->preferredHeight());
        window.show();
        return *shown;
    }

    QWidget window;
};

TEST_P(BarLookTest, EveryButtonShowsItsWholeTitle) {
    RecordingSelectionBar& shown = showBar();
    for (RecordingSelectionBar::Button* button : {shown.cancelButton(), shown.continueButton()}) {
        // shownText matching text means the title was not elided at the button's width.
        EXPECT_EQ(button->shownText(), button->text()) << "width " << button->width();
    }
}

TEST_P(BarLookTest, LabelsAndListsReadAgainstTheirBackground) {
    RecordingSelectionBar& shown = showBar();
    // The grab is in device pixels, so widget positions and sizes are scaled by the picture's
    // device pixel ratio before cropping.
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = picture.devicePixelRatio();
    for (QLabel* label : shown.findChildren<QLabel*>()) {
        // Hidden and empty labels are left out: they put no ink in the picture.
        if (label->text().isEmpty() || !label->isVisible()) {
            continue;
        }
        const QRect part(label->mapTo(&window, QPoint(0, 0)) * scale, label->size() * scale);
        // 4.5 is the WCAG AA minimum for normal text.
        EXPECT_GE(inkContrast(picture, part), 4.5) << label->text().toStdString();
    }
    // The lists' pop-ups draw from their palettes.
    for (QComboBox* list :
         {static_cast<QComboBox*>(shown.microphoneControl()), shown.countdownList()}) {
        const QPalette colours = list->view()->palette();
        EXPECT_GE(contrast(colours.color(QPalette::Text), colours.color(QPalette::Base)), 4.5);
        // Lightness below 128 counts as a dark base, which must match a dark scheme.
        EXPECT_EQ(colours.color(QPalette::Base).lightness() < 128,
                  GetParam().scheme == ColorScheme::dark)
            << "the pop-up follows the scheme";
    }
}

// Cases cover both schemes, both capture modes and two text sizes.
const LookCase kLooks[] = {
    {"light", ColorScheme::light, TextSize::large, RecordingCaptureMode::area},
    {"dark", ColorScheme::dark, TextSize::large, RecordingCaptureMode::area},
    {"dark_whole_screen", ColorScheme::dark, TextSize::large, RecordingCaptureMode::screen},
    {"light_large_text", ColorScheme::light, TextSize::accessibility3,
     RecordingCaptureMode::screen},
    {"dark_large_text", ColorScheme::dark, TextSize::accessibility3, RecordingCaptureMode::area},
};
INSTANTIATE_TEST_SUITE_P(Cases, BarLookTest, testing::ValuesIn(kLooks), caseName);

} // namespace
} // namespace vimble::test
