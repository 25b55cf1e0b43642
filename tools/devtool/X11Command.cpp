// x11 screens | windows | grab | hotkey: the X11 platform layer against the current display.

#include "DevCommand.h"

#include "CaptureInfrastructure/ImageExporter.h"
#include "Platform/X11/X11Grabber.h"
#include "Platform/X11/X11HotKeys.h"
#include "Platform/X11/X11Screens.h"
#include "Platform/X11/X11Windows.h"
#include "Platform/X11/XcbConnection.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QThread>
#include <QTimer>

namespace vimble::devtool::x11_command {
namespace {

// Formats a rectangle as "x,y,w,h", the same shape parseRect reads back; QRect(10, 20, 300, 200)
// becomes "10,20,300,200".
QString rectText(const QRect& r) {
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Accepts exactly four comma-separated integers with a positive width and height, so "0,0,0,10"
// and "1,2,3" both give nullopt; x and y may be negative.
std::optional<QRect> parseRect(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) {
        return std::nullopt;
    }
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok) {
            return std::nullopt;
        }
    }
    if (values[2] <= 0 || values[3] <= 0) {
        return std::nullopt;
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

// Writes one line per screen: its id, geometry, available geometry, scale, and "primary" or "-".
int screens(XcbConnection& connection, QTextStream& out) {
    const X11Screens screens(connection);
    for (const X11Screen& screen : screens.screens()) {
        out << screen.displayId << ' ' << rectText(screen.geometry) << ' '
            << rectText(screen.availableGeometry) << ' ' << screen.scale << ' '
            << (screen.primary ? "primary" : "-") << '\n';
    }
    return 0;
}

// A title is outside text: control characters would break the one line per window.
QString escaped(const QString& title) {
    QString text;
    text.reserve(title.size());
    // The backslash is doubled first, so every escape in the output is unambiguous: a title "a\b"
    // followed by a newline prints as "a\\b\n".
    for (const QChar c : title) {
        switch (c.unicode()) {
        case '\\':
            text += QLatin1String("\\\\");
            continue;
        case '\n':
            text += QLatin1String("\\n");
            continue;
        case '\r':
            text += QLatin1String("\\r");
            continue;
        case '\t':
            text += QLatin1String("\\t");
            continue;
        default:
            break;
        }
        const bool lineBreak = c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        if (c.category() == QChar::Other_Control || lineBreak) {
            text += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            text += c;
        }
    }
    return text;
}

// The escaped title comes last on each line, so spaces inside a title cannot shift the id, frame,
// pid, layer or alpha fields before it; alpha keeps three significant digits.
int windows(XcbConnection& connection, QTextStream& out) {
    for (const X11Window& window : X11Windows(connection).windows()) {
        out << window.id << ' ' << rectText(window.frame) << ' ' << window.pid << ' '
            << window.layer << ' ' << QString::number(window.alpha, 'g', 3) << ' '
            << escaped(window.title) << '\n';
    }
    return 0;
}

// The arguments are either OUT alone or an option, its value and OUT, so the output path is always
// the last one. Status 2 is a usage error, which run answers with the usage line; status 1 means
// nothing was captured or written.
int grab(XcbConnection& connection, const QStringList& args, QTextStream& err) {
    if (args.size() != 1 && args.size() != 3) {
        return 2;
    }
    const QString output = args.last();
    X11Grabber grabber(connection);
    QImage image;
    if (args.size() == 1) {
        // With no option, it grabs the whole root screen from the origin.
        image = grabber.grabRect(QRect(0, 0, connection.screen()->width_in_pixels,
                                       connection.screen()->height_in_pixels));
    } else if (args[0] == QLatin1String("--rect")) {
        const auto rect = parseRect(args[1]);
        if (!rect) {
            return 2;
        }
        image = grabber.grabRect(*rect);
    } else if (args[0] == QLatin1String("--screen")) {
        bool ok = false;
        const uint id = args[1].toUInt(&ok);
        if (!ok) {
            return 2;
        }
        // An id that matches no screen leaves the image null, which is reported as "nothing to
        // capture"; if two screens share an id, the last one wins.
        for (const X11Screen& screen : X11Screens(connection).screens()) {
            if (screen.displayId == id) {
                image = grabber.grabRect(screen.geometry);
            }
        }
    } else if (args[0] == QLatin1String("--window")) {
        bool ok = false;
        // Base 0 accepts a window id in hex such as 0x3a00007 as well as in decimal.
        const uint id = args[1].toUInt(&ok, 0);
        if (!ok) {
            return 2;
        }
        // Redirecting a window makes it repaint what was hidden; give it a moment.
        QThread::msleep(200);
        image = grabber.grabWindow(id);
    } else {
        return 2;
    }
    if (image.isNull()) {
        err << "x11 grab: nothing to capture\n";
        return 1;
    }
    // Through the capture encoder, so that the shell sees the size and speed captures get.
    const auto png = ImageExporter::encode(image, ImageFormat::png);
    if (!png) {
        err << "x11 grab: " << rawValue(png.error()) << '\n';
        return 1;
    }
    // QSaveFile replaces OUT only on commit, so a failed write leaves any existing file untouched.
    QSaveFile file(output);
    if (!file.open(QIODevice::WriteOnly) || file.write(png.value()) != png.value().size() ||
        !file.commit()) {
        err << "x11 grab: cannot write " << output << '\n';
        return 1;
    }
    return 0;
}

int hotkey(XcbConnection& connection, const QStringList& args, QTextStream& out, QTextStream& err) {
    std::optional<uint> key;
    std::optional<uint> mods;
    double timeoutS = 10;
    // Arguments are read in option/value pairs. An unknown option leaves ok false and returns 2. A
    // trailing unpaired argument is skipped here and rejected by the even-count check below.
    for (int i = 0; i + 1 < args.size(); i += 2) {
        bool ok = false;
        if (args[i] == QLatin1String("--key")) {
            key = args[i + 1].toUInt(&ok, 10);
        } else if (args[i] == QLatin1String("--mods")) {
            mods = args[i + 1].toUInt(&ok, 16);
        } else if (args[i] == QLatin1String("--timeout")) {
            timeoutS = args[i + 1].toDouble(&ok);
            ok = ok && timeoutS > 0;
        }
        if (!ok) {
            return 2;
        }
    }
    // --key and --mods are both required; --mods is hex, so "--mods 4c" is 0x4c.
    if (!key || !mods || args.size() % 2 != 0) {
        return 2;
    }
    // The handler below must use the same owner the key was registered under.
    constexpr std::uint32_t owner = 1;
    X11HotKeys hotKeys(connection);
    switch (hotKeys.registerKey(owner, 1, HotKey{*key, *mods})) {
    case HotKeyRegistration::registered:
        out << "registered\n";
        break;
    case HotKeyRegistration::conflict:
        out << "conflict\n";
        return 1;
    case HotKeyRegistration::unmapped:
        err << "x11 hotkey: key " << *key << " has no place on this keyboard\n";
        return 1;
    }
    // Flushing puts "registered" on the shell's screen before the event loop blocks.
    out.flush();
    hotKeys.setHandler(owner, [&out](std::uint32_t, bool pressed) {
        out << (pressed ? "pressed" : "released") << '\n';
        out.flush();
    });
    // The timeout is in seconds, so 2.5 becomes 2500 ms. Presses and releases print until then,
    // and the command returns 0 whatever was pressed.
    QTimer::singleShot(static_cast<int>(timeoutS * 1000), QCoreApplication::instance(),
                       &QCoreApplication::quit);
    QCoreApplication::exec();
    return 0;
}

// The display is opened before the subcommand is checked, so without a display even a wrong
// subcommand ends with status 1. screens and windows given extra arguments keep status 2 and print
// usage.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString sub = args.value(0);
    const QStringList rest = args.mid(1);
    auto connection = XcbConnection::open();
    if (!connection) {
        err << "x11: cannot open the display\n";
        return 1;
    }
    int status = 2;
    if (sub == QLatin1String("screens") && rest.isEmpty()) {
        status = screens(*connection, out);
    } else if (sub == QLatin1String("windows") && rest.isEmpty()) {
        status = windows(*connection, out);
    } else if (sub == QLatin1String("grab")) {
        status = grab(*connection, rest, err);
    } else if (sub == QLatin1String("hotkey")) {
        status = hotkey(*connection, rest, out, err);
    }
    if (status == 2) {
        err << "usage: " << commands().at(QStringLiteral("x11")).usage << '\n';
    }
    return status;
}

// Adds "x11" to commands(), where run looks its usage line up again.
const Registration registration{
    QStringLiteral("x11"),
    {QStringLiteral("x11 screens | windows | grab [--screen ID | --rect X,Y,W,H | --window ID] "
                    "OUT.png | hotkey --key CODE --mods MASK [--timeout S]  (MASK hex)"),
     run}};

} // namespace
} // namespace vimble::devtool::x11_command
