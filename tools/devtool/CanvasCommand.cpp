// canvas IMAGE [--scale S] [--size WxH]: one annotation surface in a window, driven by commands
// read from stdin, one a line.

#include "DevCommand.h"
#include "FileTypes.h"

#include "CaptureInfrastructure/AnnotationRasterizer.h"
#include "CaptureInfrastructure/ImageExporter.h"
#include "Platform/Storage/InMemoryUserDefaults.h"
#include "Platform/X11/XcbConnection.h"
#include "VimbleEditor/AnnotationEditorModel.h"
#include "VimbleEditor/AnnotationSurface.h"

#include <QApplication>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QUrl>
#include <QWindow>

#include <unistd.h>

namespace vimble::devtool::canvas_command {
namespace {

// One JSON value as compact text: strings escaped and numbers written as Qt writes them.
QString json(const QJsonValue& value) {
    // QJsonDocument takes only an array or an object, so the value is wrapped in a one-element
    // array and the brackets are cut off: 1.5 gives "[1.5]", then "1.5".
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// A point such as (3, 4.5) prints as [3,4.5].
QString point(QPointF p) {
    return QStringLiteral("[%1,%2]").arg(json(p.x()), json(p.y()));
}

// A mark in the annotate command's format, with both ends and the arrow head always given.
QString markJson(const AnnotationMark& mark) {
    // Keys always come in this order. Text and number appear only when set, while arrowHead always
    // appears, although annotate's reader ignores it.
    QString out = QStringLiteral("{\"tool\":%1,\"color\":%2,\"start\":%3,\"end\":%4")
                      .arg(json(rawValue(mark.tool)), json(rawValue(mark.color)), point(mark.start),
                           point(mark.end));
    if (!mark.text.isEmpty()) {
        out += QStringLiteral(",\"text\":") + json(mark.text);
    }
    if (mark.number) {
        out += QStringLiteral(",\"number\":") + QString::number(*mark.number);
    }
    return out + QStringLiteral(",\"arrowHead\":") + json(rawValue(mark.arrowHead)) + u'}';
}

// The whole document on one line, such as {"marks":[...],"crop":null,"undo":2}, where undo is the
// undo stack's length.
QString dump(const AnnotationEditorModel& model) {
    QStringList marks;
    for (const AnnotationMark& mark : model.document().marks()) {
        marks << markJson(mark);
    }
    QString crop = QStringLiteral("null");
    if (const auto& rect = model.document().cropRect()) {
        crop =
            QStringLiteral("[%1,%2,%3,%4]")
                .arg(json(rect->x()), json(rect->y()), json(rect->width()), json(rect->height()));
    }
    // The first arg fills %1 and %2 and the second fills %3.
    return QStringLiteral("{\"marks\":[%1],\"crop\":%2,\"undo\":%3}")
        .arg(marks.join(u','), crop)
        .arg(model.document().undoStack().size());
}

// What a save writes: the marks drawn at the capture's scale, then the crop cut out.
bool render(const AnnotationEditorModel& model, const QString& path) {
    // The extension is checked before drawing, so an unsupported OUT costs no render.
    const std::optional<ImageFormat> format = imageFormatForPath(path);
    if (!format) {
        return false;
    }
    const auto drawn =
        AnnotationRasterizer::render(model.image(), model.document().marks(),
                                     model.artifact().pixelScale(), *model.pixelationCache());
    if (!drawn.hasValue()) {
        return false;
    }
    QImage image = drawn.value();
    if (const auto& crop = model.document().cropRect()) {
        // toAlignedRect rounds outwards to whole pixels: a crop of (10.4, 5.6, 20×10) cuts (10, 5,
        // 21×11).
        image = image.copy(crop->toAlignedRect());
    }
    const auto bytes = ImageExporter::encode(image, *format);
    QSaveFile saved(path);
    // QSaveFile keeps an existing file unless every step, commit included, succeeds.
    return bytes && saved.open(QIODevice::WriteOnly) &&
           saved.write(bytes.value()) == bytes.value().size() && saved.commit();
}

// Runs one command line; false for a line that is not a command.
bool perform(const QString& line, AnnotationEditorModel& model, QTextStream& out) {
    // Runs of spaces count as one, so "tool  arrow" is two words; no command takes an argument
    // that contains spaces.
    const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
    const QString verb = words.value(0);
    const QString argument = words.value(1);
    // Only these four verbs stand alone; a bare "tool" or "render" is not a command.
    if (words.size() == 1) {
        if (verb == QLatin1String("delete")) {
            model.deleteSelection();
        } else if (verb == QLatin1String("undo")) {
            model.undo();
        } else if (verb == QLatin1String("dump")) {
            out << dump(model) << '\n';
        } else if (verb == QLatin1String("quit")) {
            QCoreApplication::quit();
        } else {
            return false;
        }
        return true;
    }
    // Three or more words never make a command.
    if (words.size() != 2) {
        return false;
    }
    if (verb == QLatin1String("tool")) {
        const auto tool = fromRawValue<AnnotationTool>(argument);
        if (!tool) {
            return false;
        }
        model.setTool(*tool);
    } else if (verb == QLatin1String("color")) {
        const auto colour = fromRawValue<AnnotationColor>(argument);
        if (!colour) {
            return false;
        }
        model.setColor(*colour);
    } else if (verb == QLatin1String("arrow")) {
        const auto head = fromRawValue<ArrowHead>(argument);
        if (!head) {
            return false;
        }
        model.setArrowHead(*head);
    } else if (verb == QLatin1String("crop") && argument == QLatin1String("begin")) {
        model.beginCrop();
    } else if (verb == QLatin1String("crop") && argument == QLatin1String("apply")) {
        model.applyCrop();
    } else if (verb == QLatin1String("crop") && argument == QLatin1String("cancel")) {
        model.cancelCrop();
    } else if (verb == QLatin1String("select") && argument == QLatin1String("none")) {
        model.setSelection(std::nullopt);
    } else if (verb == QLatin1String("render")) {
        // A failed render still counts as a command: its own error line is printed, and the caller
        // adds no second one.
        if (!render(model, argument)) {
            out << "error: cannot render " << argument << '\n';
        }
    } else {
        return false;
    }
    return true;
}

// "1200x900" gives 1200×900. "1200", "1x2x3", "0x900" and "20000x10" are rejected; each side must
// be between 1 and 16384.
std::optional<QSize> sizeOf(const QString& text) {
    const QStringList parts = text.split(u'x');
    bool wide = false;
    bool high = false;
    const QSize size(parts.value(0).toInt(&wide), parts.value(1).toInt(&high));
    if (parts.size() != 2 || !wide || !high || size.width() < 1 || size.height() < 1 ||
        size.width() > 16384 || size.height() > 16384) {
        return std::nullopt;
    }
    return size;
}

int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto usage = [&] {
        err << "usage: canvas IMAGE [--scale S] [--size WxH]\n";
        return 2;
    };
    QString imagePath;
    double scale = 1;
    // The window's size unless --size gives another.
    QSize size(1000, 800);
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--scale") && i + 1 < args.size()) {
            bool ok = false;
            scale = args[++i].toDouble(&ok);
            if (!ok) {
                return usage();
            }
        } else if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
            const auto parsed = sizeOf(args[++i]);
            if (!parsed) {
                return usage();
            }
            size = *parsed;
        } else if (imagePath.isEmpty() && !args[i].startsWith(u'-')) {
            imagePath = args[i];
        } else {
            return usage();
        }
    }
    if (imagePath.isEmpty()) {
        return usage();
    }
    QImageReader reader(imagePath);
    // The image is turned as its orientation tag says before it is shown.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        err << "canvas: cannot read " << imagePath << ": " << reader.errorString() << '\n';
        return 1;
    }

    // The user's own defaults stay untouched.
    InMemoryUserDefaults defaults;
    // The artifact's content type follows the image's extension, or png when the extension is not
    // one imageFormatForPath knows.
    AnnotationEditorModel model(
        image,
        CaptureArtifact(
            ArtifactID::generate(), QUrl::fromLocalFile(imagePath),
            ArtifactContentType::image(imageFormatForPath(imagePath).value_or(ImageFormat::png)), 1,
            scale),
        defaults);
    AnnotationSurface surface(model);
    surface.setWindowTitle(QStringLiteral("canvas"));
    surface.resize(size);
    surface.show();
    surface.activateWindow();
    // This wait has no bound: the window must be exposed before anything follows.
    while (!surface.windowHandle() || !surface.windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    // Pointer input is reliable once the window manager has made the window active; a session
    // without one never does, so the wait is bounded (about 200 rounds of the event loop).
    for (int round = 0; round < 200 && !surface.isActiveWindow(); ++round) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    // A driving process waits for this line before it sends input.
    out << "ready\n";
    out.flush();

    // Pointer input sent before a command line must act before it: an X round trip brings every
    // earlier event into Qt's queue, and processing the queue runs it.
    const std::unique_ptr<XcbConnection> x11 = XcbConnection::fromApplication();
    // The focus reply is fetched only for the round trip it forces and is then discarded; without
    // an X connection, only the queued events are processed.
    const auto catchUpWithInput = [&x11] {
        if (x11) {
            const XcbReply<xcb_get_input_focus_reply_t> reply(
                xcb_get_input_focus_reply(x11->get(), xcb_get_input_focus(x11->get()), nullptr));
        }
        QCoreApplication::processEvents();
    };
    // Keeps the bytes after the last newline between reads, so a command split over two reads runs
    // once, whole.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &input, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input or a read error ends the program.
        if (got <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        // Catching up with pointer input runs the event loop: lines that arrive meanwhile wait
        // for this batch, else a later command could answer before an earlier one has run.
        input.setEnabled(false);
        pending.append(buffer, got);
        qsizetype end = 0;
        // Complete lines run in order and a partial tail waits: "tool arrow\ndu" runs "tool arrow"
        // and keeps "du".
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            catchUpWithInput();
            // Blank lines are skipped without a reply; a line that is not a command is echoed back
            // after "error:".
            if (!line.isEmpty() && !perform(line, model, out)) {
                out << "error: " << line << '\n';
            }
            // Flushing after each line lets a reader waiting for a reply see it at once.
            out.flush();
        }
        // Re-enabled only after every complete line has run, so the next read joins any partial
        // tail still held in pending.
        input.setEnabled(true);
    });
    // Returns once a "quit" command or the end of input calls quit().
    return QApplication::exec();
}

const Registration registration{QStringLiteral("canvas"),
                                {QStringLiteral("canvas IMAGE [--scale S] [--size WxH]"), run}};
// Adds "canvas" to widgetCommands() during static initialisation; the bool keeps only whether the
// name was new.
const bool usesWidgets = widgetCommands().insert(QStringLiteral("canvas")).second;

} // namespace
} // namespace vimble::devtool::canvas_command
