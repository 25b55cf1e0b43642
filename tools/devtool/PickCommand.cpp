// pick area|window: the area or window selection as the session opens it, with the capture that
// follows under --capture. pick recording: see PickRecording.cpp.

#include "DevCommand.h"
#include "PickSupport.h"

#include "CaptureInfrastructure/CaptureFileStore.h"
#include "Platform/Async/BlockingWait.h"
#include "Platform/HotKeys/HotKeyDispatching.h"
#include "Platform/X11/X11HotKeys.h"
#include "Platform/X11/XcbConnection.h"
#include "VimbleCapture/AreaPicker.h"
#include "VimbleCapture/CaptureService.h"
#include "VimbleCapture/ScreenAccess.h"
#include "VimbleCapture/SelectionPanel.h"
#include "VimbleCapture/WindowPicker.h"
#include "VimbleCapture/X11SelectionDesktop.h"

#include <QFileInfo>
#include <QLocale>
#include <QTimer>
#include <QWindow>

namespace vimble::devtool {
namespace {

// Uses the shortest text that reads back to the same value, e.g. 1.5 gives "1.5" and 2.0 gives
// "2".
QString number(double value) {
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

// Checks area first, then window, and otherwise treats the target as a display. For example, an
// area on display 1 at 10,20 of size 300.5 by 200 gives "area 1 10,20,300.5,200".
QString describeTarget(const std::optional<CaptureTarget>& target) {
    if (!target) {
        return QStringLiteral("none");
    }
    if (const auto* area = target->asArea()) {
        return QStringLiteral("area %1 %2,%3,%4,%5")
            .arg(area->displayId)
            .arg(number(area->rect.x()), number(area->rect.y()), number(area->rect.width()),
                 number(area->rect.height()));
    }
    if (const auto* window = target->asWindow()) {
        return QStringLiteral("window %1 %2")
            .arg(window->windowId)
            .arg(window->shadow ? QStringLiteral("shadow") : QStringLiteral("noshadow"));
    }
    return QStringLiteral("display %1").arg(target->asDisplay()->displayId);
}

// After the picker emits ready, polls every 10 ms until each selection panel's window is exposed.
// It then prints "ready" only if the picker is still open, runs then, and flushes.
void announceWhenShown(AreaPicker& picker, QTextStream& err, std::function<void()> then) {
    auto* poll = new QTimer(&picker);
    poll->setInterval(10);
    // Returning early leaves the timer running, so the next tick checks the panels again.
    QObject::connect(poll, &QTimer::timeout, &picker, [&picker, &err, poll, then] {
        for (SelectionPanel* panel : picker.panels()) {
            if (panel->windowHandle() == nullptr || !panel->windowHandle()->isExposed()) {
                return;
            }
        }
        // Deleted later rather than at once because this slot is running inside the timer's own
        // timeout.
        poll->deleteLater();
        if (picker.isOpen()) {
            // The input-focus request is a round trip to the X server; waiting for its reply means
            // every earlier request has been handled before "ready" is printed.
            if (const auto connection = XcbConnection::fromApplication()) {
                xcb_connection_t* c = connection->get();
                XcbReply<xcb_get_input_focus_reply_t> sync(
                    xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            }
            err << "ready\n";
            if (then) {
                then();
            }
            err.flush();
        }
    });
    // Polling starts only when ready is emitted. The timer is a child of the picker, so it is
    // destroyed with the picker.
    QObject::connect(&picker, &AreaPicker::ready, poll, qOverload<>(&QTimer::start));
}

} // namespace vimble::devtool

namespace vimble::devtool::pick_command {
namespace {

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString kind = args.value(0);
    // recording passes its remaining arguments to runPickRecording and none of the checks below
    // apply.
    if (kind == QLatin1String("recording")) {
        return runPickRecording(args.mid(1), out, err);
    }
    bool capture = false;
    QString folder;
    bool ok = kind == QLatin1String("area") || kind == QLatin1String("window");
    // The loop stops at the first argument it does not accept. --folder is made absolute against
    // the working directory.
    for (int i = 1; ok && i < args.size(); ++i) {
        if (args[i] == QLatin1String("--capture")) {
            capture = true;
        } else if (args[i] == QLatin1String("--folder") && i + 1 < args.size()) {
            folder = QFileInfo(args[++i]).absoluteFilePath();
        } else {
            ok = false;
        }
    }
    // Equality rejects both --capture without --folder and --folder without --capture, e.g. "pick
    // area --capture" gets the usage line.
    if (!ok || capture == folder.isEmpty()) {
        err << "usage: " << commands().at(QStringLiteral("pick")).usage << '\n';
        return 2;
    }

    // Without an X connection for keys, the pickers get dispatching that is not connected, so they
    // can still be built.
    const auto keysConnection = XcbConnection::open();
    std::unique_ptr<HotKeyDispatching> hotKeys;
    if (keysConnection) {
        hotKeys = std::make_unique<X11HotKeys>(*keysConnection);
    } else {
        hotKeys = std::make_unique<DisconnectedHotKeys>();
    }
    ScreenAccess access(ScreenAccess::liveOperations());
    std::unique_ptr<CaptureService> service;
    // The capture service exists only under --capture and is prepared before selection; otherwise
    // the pickers get a null service.
    if (capture) {
        service = CaptureService::live(access);
        service->prepare();
    }
    X11SelectionDesktop desktop;
    WindowPicker windowPicker(desktop, *hotKeys, service.get());
    AreaPicker areaPicker(desktop, *hotKeys, service.get());
    std::optional<CaptureTarget> target;
    if (kind == QLatin1String("window")) {
        // Window picking announces readiness through the window picker's selector, which is an
        // AreaPicker.
        announceWhenShown(windowPicker.selector(), err);
        target = waitBlocking(windowPicker.select());
    } else {
        announceWhenShown(areaPicker, err);
        target = waitBlocking(areaPicker.chooseArea());
    }
    out << describeTarget(target) << '\n';
    out.flush();
    // With no capture, or when selection ends without a target (printed as "none"), any prepared
    // service is discarded and the exit code is 0.
    if (!capture || !target) {
        if (service) {
            service->discardPreparation();
        }
        return 0;
    }

    // A capture failure prints its raw value on out and exits 1.
    const auto captured = waitBlocking(service->capture(*target));
    if (!captured) {
        out << rawValue(captured.error()) << '\n';
        return 1;
    }
    // The display's pixel scale is passed to the save along with the image, which is saved as PNG
    // in the folder with a timestamp name.
    const double scale = service->pixelScale(*target);
    CaptureFileStore store(QUrl::fromLocalFile(folder), ExportNaming::timestamp());
    const QImage& image = captured.value();
    const auto saved = waitBlocking(store.saveImage(image, ImageFormat::png, true, scale));
    if (!saved) {
        err << "pick: " << describe(saved.error()) << '\n';
        return 1;
    }
    // Prints e.g. "name.png 1920x1080 scale 2".
    out << saved.value().fileName() << ' ' << image.width() << 'x' << image.height() << " scale "
        << number(scale) << '\n';
    return 0;
}

const Registration registration{
    QStringLiteral("pick"),
    {QStringLiteral("pick area|window [--capture --folder DIR] | pick recording "
                    "[--mode area|screen] [--microphone on|off] "
                    "[--mic-id ID] [--countdown N] [--clicks on|off] "
                    "[--mic-status authorized|denied|notDetermined]"),
     run}};
// Marks pick as needing widgets; .second is true only when the name was newly inserted.
const bool isWidgets = widgetCommands().insert(QStringLiteral("pick")).second;

} // namespace
} // namespace vimble::devtool::pick_command
