// pick recording: the recording selection as the session opens it, options built from this
// machine's preferences and the action's mode, each overridable; --mic-status puts a microphone
// authorisation of our choosing in place of the desktop's.

#include "DevCommand.h"
#include "PickSupport.h"

#include "Platform/Async/BlockingWait.h"
#include "Platform/HotKeys/HotKeyDispatching.h"
#include "Platform/Storage/FileUserDefaults.h"
#include "Platform/X11/X11HotKeys.h"
#include "Platform/X11/XcbConnection.h"
#include "VimbleCapture/AreaPicker.h"
#include "VimbleCapture/RecordingSelectionBar.h"
#include "VimbleCapture/RecordingSelectionOptions.h"
#include "VimbleCapture/SelectionPanel.h"
#include "VimbleCapture/SelectionSurface.h"
#include "VimbleCapture/X11SelectionDesktop.h"
#include "VimblePlatform/FakeMicrophoneAccess.h"
#include "VimblePreferences/PreferencesStore.h"
#include "VimblePreferences/UserDefaultsPreferencesPersistence.h"

#include <QWindow>

namespace vimble::devtool {
namespace {

// Prints the same two words that parseOnOff accepts, so each printed option value could be passed
// back as an argument.
QString onOff(bool value) {
    return value ? QStringLiteral("on") : QStringLiteral("off");
}

// The match is exact and case-sensitive: "on" gives true and "off" gives false. Anything else,
// including "On" or an empty value, gives nullopt, and the argument loop turns that into a usage
// error.
std::optional<bool> parseOnOff(const QString& text) {
    if (text == QLatin1String("on")) {
        return true;
    }
    if (text == QLatin1String("off")) {
        return false;
    }
    return std::nullopt;
}

// Joins the four numbers with commas and no spaces. For example, a 200x100 rect at (10,20) prints
// as "10,20,200,100".
QString rectText(const QRect& rect) {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// A widget's frame in root pixels.
QRect rootPixels(const QWidget& widget, const QRect& local) {
    // mapToGlobal returns logical pixels, so the origin and the size are both multiplied by the
    // device pixel ratio and rounded. For example, at ratio 2 a local rect (5,5,10,10) in a widget
    // whose global origin is (100,50) maps to origin (105,55), and the result is (210,110,20,20).
    const double ratio = widget.devicePixelRatioF();
    const QPoint origin = widget.mapToGlobal(local.topLeft());
    return {QPoint(qRound(origin.x() * ratio), qRound(origin.y() * ratio)),
            QSize(qRound(local.width() * ratio), qRound(local.height() * ratio))};
}

// `bar X,Y,W,H`, then where a driver finds each part of it.
void announceBar(const AreaPicker& picker, QTextStream& err) {
    // Only surfaces that have a recording bar print anything. Part rects are in bar-local
    // coordinates, so they go through the same conversion after rounding from QRectF. Everything
    // goes to err, so out holds only the outcome and the options.
    for (SelectionSurface* surface : picker.surfaces()) {
        if (const RecordingSelectionBar* bar = surface->recordingBar()) {
            err << "bar " << rectText(rootPixels(*bar, bar->rect())) << '\n';
            for (const LayoutPart& part : bar->layoutParts()) {
                err << "part " << part.name << ' ' << rectText(rootPixels(*bar, part.rect.toRect()))
                    << '\n';
            }
        }
    }
}

// The cancelled case breaks out of the switch to the shared return after it. A kind not listed in
// the switch therefore also prints as "cancelled".
QString describe(const RecordingSelectionOutcome& outcome) {
    switch (outcome.kind()) {
    case RecordingSelectionOutcome::Kind::target:
        return describeTarget(outcome.target());
    case RecordingSelectionOutcome::Kind::needsMicrophonePermission:
        return QStringLiteral("needsMicrophonePermission");
    case RecordingSelectionOutcome::Kind::cancelled:
        break;
    }
    return QStringLiteral("cancelled");
}

} // namespace

// Returns 2 for any argument error and 1 when the user defaults cannot be opened. Otherwise it
// returns 0, whether the selection produced a target, a permission request or a cancel; the line
// on out tells these apart.
int runPickRecording(const QStringList& args, QTextStream& out, QTextStream& err) {
    // Each of these stays empty unless its flag is given. An empty one means the stored preference
    // is used below, or area mode for the mode.
    std::optional<RecordingCaptureMode> mode;
    std::optional<bool> microphone;
    std::optional<bool> clicks;
    std::optional<QString> microphoneID;
    std::optional<qint64> countdown;
    std::optional<MicrophoneAuthorization> status;
    bool ok = true;
    // Each pass consumes a flag and its value. Once ok is false the loop stops, so the first bad
    // pair decides the error.
    for (qsizetype i = 0; ok && i < args.size(); ++i) {
        const QString& arg = args[i];
        // A flag with nothing after it is a usage error, for example "--mode" given as the last
        // argument.
        if (i + 1 >= args.size()) {
            ok = false;
            break;
        }
        // The pre-increment moves past the value, so the next pass starts at the next flag. If a
        // flag is repeated, the later value wins.
        const QString value = args[++i];
        if (arg == QLatin1String("--mode")) {
            mode = fromRawValue<RecordingCaptureMode>(value);
            ok = mode.has_value();
        } else if (arg == QLatin1String("--microphone")) {
            microphone = parseOnOff(value);
            ok = microphone.has_value();
        } else if (arg == QLatin1String("--clicks")) {
            clicks = parseOnOff(value);
            ok = clicks.has_value();
        } else if (arg == QLatin1String("--mic-id")) {
            microphoneID = value;
        } else if (arg == QLatin1String("--countdown")) {
            // toLongLong clears ok when the value is not an integer. Negative numbers pass this
            // check.
            countdown = value.toLongLong(&ok);
        } else if (arg == QLatin1String("--mic-status")) {
            status = fromRawValue<MicrophoneAuthorization>(value);
            // Only these three states are accepted. An unparsed value is nullopt, which compares
            // unequal to all three, so it also fails.
            ok = status == MicrophoneAuthorization::authorized ||
                 status == MicrophoneAuthorization::denied ||
                 status == MicrophoneAuthorization::notDetermined;
        } else {
            ok = false;
        }
    }
    if (!ok) {
        // The usage text is the one registered for the "pick" command.
        err << "usage: " << commands().at(QStringLiteral("pick")).usage << '\n';
        return 2;
    }

    // As the session builds them: the preferences, then the action's mode.
    auto defaults = FileUserDefaults::open(QString::fromLatin1(kAppDefaultsDomain));
    if (!defaults) {
        err << "pick: cannot open the user defaults\n";
        return 1;
    }
    UserDefaultsPreferencesPersistence persistence(*defaults);
    // With nullptr there is no save location. The store is only read here, to fill in the
    // defaults.
    const PreferencesStore preferences(persistence, nullptr);
    // Each option is the flag's value if given, otherwise the preference. The options are printed
    // again after the picker finishes, so the last line shows them as they stand after the
    // selection.
    auto options = std::make_shared<RecordingSelectionOptions>(
        microphone.value_or(preferences.microphone()), clicks.value_or(preferences.showClicks()),
        countdown.value_or(preferences.countdown()),
        microphoneID.value_or(preferences.selectedMicrophoneID()),
        mode.value_or(RecordingCaptureMode::area));

    const auto keysConnection = XcbConnection::open();
    std::unique_ptr<HotKeyDispatching> hotKeys;
    // Without an X connection the picker still runs, using hot keys that are not connected.
    if (keysConnection) {
        hotKeys = std::make_unique<X11HotKeys>(*keysConnection);
    } else {
        hotKeys = std::make_unique<DisconnectedHotKeys>();
    }
    // Both accessors are built. Only when --mic-status is given does the picker see the fake,
    // holding the requested state.
    MicrophoneAccess live;
    FakeMicrophoneAccess fake;
    fake.current = status.value_or(MicrophoneAuthorization::authorized);
    // The cast to the base reference gives both branches of the conditional one common type.
    MicrophoneAccessProviding& access =
        status ? static_cast<MicrophoneAccessProviding&>(fake) : live;

    X11SelectionDesktop desktop;
    AreaPicker picker(desktop, *hotKeys);
    // The callback prints "settings opened" on err; the gate's third member is left at its
    // default.
    picker.setMicrophoneGate({&access, [&err] { err << "settings opened\n"; }, {}});
    // This is registered before chooseRecording, so "ready" and the bar geometry are printed as
    // soon as the panels are shown.
    announceWhenShown(picker, err, [&picker, &err] { announceBar(picker, err); });
    // waitBlocking runs until the picker delivers an outcome.
    const RecordingSelectionOutcome outcome = waitBlocking(picker.chooseRecording(options));
    out << describe(outcome) << '\n';
    out << "options microphone=" << onOff(options->microphone())
        << " clicks=" << onOff(options->showClicks()) << " countdown=" << options->countdown()
        << " mic=" << options->selectedMicrophoneID()
        << " mode=" << rawValue(options->captureMode()) << '\n';
    return 0;
}

} // namespace vimble::devtool
