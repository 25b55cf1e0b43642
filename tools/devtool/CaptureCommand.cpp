// capture screen|area|window: one still capture through the capture service, saved through the
// capture file store.

#include "DevCommand.h"

#include "CaptureInfrastructure/CaptureFileStore.h"
#include "Platform/Async/BlockingWait.h"
#include "Platform/X11/XcbConnection.h"
#include "VimbleCapture/CaptureService.h"
#include "VimbleCapture/ScreenAccess.h"
#include "VimblePlatform/CaptureNotice.h"
#include "VimblePlatform/ScreenLookup.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QWindow>

#include <cmath>

namespace vimble::devtool::capture_command {
namespace {

// Filled by parse. Which of displayId, rect and windowId must be set depends on kind, and parse
// checks that at its end. prefix and start come as a pair, and run uses timestamp naming when
// start is unset.
struct CaptureArgs {
    QString kind;
    std::optional<std::uint32_t> displayId;
    std::optional<QRectF> rect;
    std::optional<std::uint32_t> windowId;
    bool shadow = true;
    QString folder;
    ImageFormat format = ImageFormat::png;
    std::optional<QString> prefix;
    std::optional<std::uint64_t> start;
    bool prepared = false;
    std::optional<QString> notice;
};

// Takes "X,Y,W,H" with exactly four comma-separated parts, each of which must parse as a double.
// For example "10,20,300,200" gives QRectF(10, 20, 300, 200), while "10,20,300" or "a,0,1,1" gives
// nullopt.
std::optional<QRectF> parseRect(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toDouble(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    // Nonsense sizes reach the service, which refuses them itself.
    return QRectF(values[0], values[1], values[2], values[3]);
}

// Takes the list by value so takeFirst can consume it. A missing kind becomes an empty string,
// which fails the kind check like any unknown word.
std::optional<CaptureArgs> parse(QStringList args) {
    CaptureArgs parsed;
    parsed.kind = args.isEmpty() ? QString() : args.takeFirst();
    if (parsed.kind != QLatin1String("screen") && parsed.kind != QLatin1String("area") &&
        parsed.kind != QLatin1String("window")) {
        return std::nullopt;
    }
    // Options run in any order. The two flags take no value; every other option consumes the next
    // argument as its value.
    while (!args.isEmpty()) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--no-shadow")) {
            parsed.shadow = false;
            continue;
        }
        if (option == QLatin1String("--prepared")) {
            parsed.prepared = true;
            continue;
        }
        // An option that needs a value but comes last on the line makes the whole parse fail.
        if (args.isEmpty()) {
            return std::nullopt;
        }
        const QString value = args.takeFirst();
        // Starts true so that options whose value cannot fail (folder, prefix, notice) pass the
        // check below.
        bool ok = true;
        if (option == QLatin1String("--display")) {
            parsed.displayId = value.toUInt(&ok);
        } else if (option == QLatin1String("--rect")) {
            parsed.rect = parseRect(value);
            ok = parsed.rect.has_value();
        } else if (option == QLatin1String("--window")) {
            // Base 0 accepts C-style prefixes, so "0x2a" and "42" give the same window ID.
            parsed.windowId = value.toUInt(&ok, 0);
        } else if (option == QLatin1String("--folder")) {
            // Made absolute against the current directory at parse time.
            parsed.folder = QFileInfo(value).absoluteFilePath();
        } else if (option == QLatin1String("--format")) {
            // An unknown format sets ok to false and the parse fails; the png fallback is only a
            // placeholder for the optional.
            const auto format = fromRawValue<ImageFormat>(value);
            ok = format.has_value();
            parsed.format = format.value_or(ImageFormat::png);
        } else if (option == QLatin1String("--prefix")) {
            parsed.prefix = value;
        } else if (option == QLatin1String("--start")) {
            parsed.start = value.toULongLong(&ok);
        } else if (option == QLatin1String("--notice")) {
            parsed.notice = value;
        } else {
            return std::nullopt;
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    const bool isArea = parsed.kind == QLatin1String("area");
    const bool isWindow = parsed.kind == QLatin1String("window");
    // Cross-checks the options against the kind. A folder is always required. --rect is allowed
    // only for area and required there, and --window likewise only for window. window forbids
    // --display and area requires it. --no-shadow is only for window, and --prefix and --start
    // must come together. screen alone may omit --display. For example, "area --rect 0,0,10,10
    // --folder x" fails because it has no --display.
    if (parsed.folder.isEmpty() || isArea != parsed.rect.has_value() ||
        isWindow != parsed.windowId.has_value() || (isWindow && parsed.displayId) ||
        (isArea && !parsed.displayId) || (!isWindow && !parsed.shadow) ||
        parsed.prefix.has_value() != parsed.start.has_value()) {
        return std::nullopt;
    }
    return parsed;
}

// Until the notice is on screen with its content drawn: exposed, painted, and the server has
// handled what Qt sent.
bool showNotice(const QString& text) {
    CaptureNotice::show(text);
    QDialog* dialog = CaptureNotice::window();
    bool painted = false;
    // Sets the shared flag once any Paint event reaches the dialog. It returns false, so events
    // still go on to the dialog.
    struct PaintWatch : QObject {
        bool& painted;
        explicit PaintWatch(bool& flag)
            : painted(flag) {}
        bool eventFilter(QObject*, QEvent* event) override {
            painted = painted || event->type() == QEvent::Paint;
            return false;
        }
    } watch(painted);
    dialog->installEventFilter(&watch);
    QElapsedTimer timer;
    timer.start();
    // Polls the event loop in slices of at most 20 ms until the dialog has both painted and been
    // exposed, and gives up after 30 seconds.
    while (!(painted && dialog->windowHandle() && dialog->windowHandle()->isExposed())) {
        if (timer.elapsed() > 30000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    dialog->removeEventFilter(&watch);
    // One last pass handles what the paint itself queued before the server round trip.
    QCoreApplication::processEvents();
    // A blocking GetInputFocus round trip: its reply comes only after the X server has processed
    // every earlier request on this connection. Without an X connection this step is skipped.
    if (const auto connection = XcbConnection::fromApplication()) {
        xcb_connection_t* c = connection->get();
        XcbReply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    return true;
}

// Uses up to 15 significant digits with no trailing zeros, so 2.0 prints "2" and 1.25 prints
// "1.25".
QString scaleText(double scale) {
    return QString::number(scale, 'g', 15);
}

// Exit codes are 2 for bad usage, 1 for any failure and 0 on success. Success prints "FILE WxH
// scale S" to out.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto parsed = parse(args);
    if (!parsed) {
        err << "usage: " << commands().at(QStringLiteral("capture")).usage << '\n';
        return 2;
    }
    // Made first, as the application makes it at start: its redirection then holds what lies
    // under the notice from before the notice maps.
    ScreenAccess access(ScreenAccess::liveOperations());
    const auto service = CaptureService::live(access);
    // The notice appears only with --notice. It is shown after the service exists and before the
    // target is chosen and captured.
    if (parsed->notice && !showNotice(*parsed->notice)) {
        err << "capture: the notice never showed\n";
        return 1;
    }

    std::optional<CaptureTarget> target;
    if (parsed->kind == QLatin1String("window")) {
        target = CaptureTarget::window(*parsed->windowId, parsed->shadow);
    } else {
        // screen without --display falls back to the screen under the mouse; area always has one
        // by parse. If neither gives a display, the failure's raw value goes to out and the exit
        // code is 1.
        const auto display = parsed->displayId ? parsed->displayId : displayId(screenUnderMouse());
        if (!display) {
            out << rawValue(CaptureFailure::displayUnavailable) << '\n';
            return 1;
        }
        target = parsed->rect ? CaptureTarget::area(*display, *parsed->rect)
                              : CaptureTarget::display(*display);
    }

    // prepare runs only with --prepared, and always before the capture.
    if (parsed->prepared) {
        service->prepare();
    }
    // Blocks until the asynchronous capture finishes. A failure prints its raw value to out, not
    // err.
    const auto captured = waitBlocking(service->capture(*target));
    if (!captured) {
        out << rawValue(captured.error()) << '\n';
        return 1;
    }
    // The same scale is passed to the file store and printed on the result line.
    const double scale = service->pixelScale(*target);
    // parse guarantees that prefix is present whenever start is, so dereferencing it here is
    // covered. The counter starts at start under the sanitized prefix.
    const ExportNaming naming =
        parsed->start ? ExportNaming::counter(ExportNamePolicy::sanitizedPrefix(*parsed->prefix),
                                              *parsed->start)
                      : ExportNaming::timestamp();
    CaptureFileStore store(QUrl::fromLocalFile(parsed->folder), naming);
    const QImage& image = captured.value();
    const auto saved = waitBlocking(store.saveImage(image, parsed->format, true, scale));
    if (!saved) {
        err << "capture: " << describe(saved.error()) << '\n';
        return 1;
    }
    out << saved.value().fileName() << ' ' << image.width() << 'x' << image.height() << " scale "
        << scaleText(scale) << '\n';
    return 0;
}

// Runs at static initialisation and adds the command to commands(). run's usage message reads this
// same entry back.
const Registration registration{
    QStringLiteral("capture"),
    {QStringLiteral(
         "capture screen [--display ID] | area --display ID --rect X,Y,W,H | window --window ID "
         "[--no-shadow]  --folder DIR [--format F] [--prefix P --start N] [--prepared] "
         "[--notice TEXT]"),
     run}};
// Marks the command as a widget command so it runs under a QApplication, which the notice dialog
// needs.
const bool isWidgets = widgetCommands().insert(QStringLiteral("capture")).second;

} // namespace
} // namespace vimble::devtool::capture_command
