// render recording-bar: the options bar before a recording, offscreen, with where its parts lie.

#include "RenderScenes.h"

#include "OrlinUI/Environment.h"
#include "VimbleCapture/RecordingSelectionBar.h"
#include "VimbleCapture/RecordingSelectionOptions.h"

#include <QImage>
#include <QLayout>
#include <QPainter>

namespace vimble::devtool {
namespace {

// Rounds the rectangle to whole pixels through toRect and prints it as X,Y,W,H.
QString rectText(const QRectF& rect) {
    const QRect r = rect.toRect();
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Returns 2 on bad arguments, 1 when the PNG cannot be written, and 0 after printing the bar's
// size and parts.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto usage = [&](const QString& problem) {
        err << "render recording-bar: " << problem << '\n';
        return 2;
    };
    int width = 440;
    RecordingCaptureMode mode = RecordingCaptureMode::area;
    bool microphone = true;
    ColorScheme scheme = ColorScheme::light;
    QString path;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--width") && hasValue) {
            bool ok = false;
            width = args[++i].toInt(&ok);
            // Widths from 0 to 4096 pass; anything else, or a non-number, is a usage error.
            if (!ok || width < 0 || width > 4096) {
                return usage(QStringLiteral("bad width ") + args[i]);
            }
        } else if (arg == QLatin1String("--mode") && hasValue) {
            const auto chosen = fromRawValue<RecordingCaptureMode>(args[++i]);
            if (!chosen) {
                return usage(QStringLiteral("unknown mode ") + args[i]);
            }
            mode = *chosen;
        } else if (arg == QLatin1String("--microphone") && hasValue) {
            const QString value = args[++i];
            if (value != QLatin1String("on") && value != QLatin1String("off")) {
                return usage(QStringLiteral("expected --microphone on|off"));
            }
            microphone = value == QLatin1String("on");
        } else if (arg == QLatin1String("--scheme") && hasValue) {
            const auto chosen = colorSchemeFromRawValue(args[++i]);
            if (!chosen) {
                return usage(QStringLiteral("unknown scheme ") + args[i]);
            }
            scheme = *chosen;
        } else if (!arg.startsWith(QLatin1String("--")) && path.isEmpty() && i == args.size() - 1) {
            path = arg;
        } else {
            return usage(QStringLiteral("bad argument ") + arg);
        }
    }
    if (path.isEmpty()) {
        return usage(QStringLiteral("expected OUT.png"));
    }

    // The preview's options: clicks shown, a countdown of 3, the default microphone.
    auto options =
        std::make_shared<RecordingSelectionOptions>(microphone, true, 3, QString(), mode);
    QWidget root;
    root.setAttribute(Qt::WA_DontShowOnScreen);
    root.setAttribute(Qt::WA_TranslucentBackground);
    Environment::setColorScheme(&root, scheme);
    auto* bar = new RecordingSelectionBar(options, width, {}, &root);
    bar->ensurePolished();
    bar->layout()->activate();
    // The width is what the bar took from its layout; the height is its preferred height, but at
    // least 1.
    const QSize size(bar->width(), std::max(bar->preferredHeight(), 1));
    // Kept at least 1 by 1 so that the image below is never empty.
    root.resize(size.expandedTo(QSize(1, 1)));
    bar->setGeometry(QRect(QPoint(), size));
    root.show();
    // Activated again because the geometry changed after the first pass.
    bar->layout()->activate();

    // Painted onto a transparent premultiplied image, then converted to straight ARGB for the PNG.
    QImage image(root.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        root.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG")) {
        err << "render recording-bar: cannot write " << path << '\n';
        return 1;
    }
    out << "recording-bar " << size.width() << 'x' << size.height() << '\n';
    // Prints each part the bar reports, rounded, one line per part after the size line.
    for (const LayoutPart& part : bar->layoutParts()) {
        out << part.name << ' ' << rectText(part.rect) << '\n';
    }
    return 0;
}

// Pairs the name recording-bar with run; the render command looks scenes up by that name.
const RenderScene scene{QStringLiteral("recording-bar"), run};

} // namespace
} // namespace vimble::devtool
